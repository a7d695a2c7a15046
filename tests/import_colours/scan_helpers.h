// Small scans in memory for the colour tests, and the importer's two passes over them in
// strips of a chosen height.
#pragma once

#include "cie_difference.h"
#include "colour_grid.h"
#include "metric_space.h"
#include "project_random.h"
#include "scan_colours.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

// Pixels lie row after row from the top without padding, three bytes each in the order red, green,
// blue, so rgb must hold width * height * 3 bytes.
struct TestScan {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

inline TestScan random_scan(int width, int height, uint64_t seed)
{
    TestScan scan{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    ProjectRandom random(seed);
    for (uint8_t& v : scan.rgb)
        v = static_cast<uint8_t>(random.below(256));
    return scan;
}

// Feeds the scan to one census strip by strip, then chooses from the total. The last strip takes
// what is left: 64 rows in sevens end with a strip of one. strip_rows must be positive, or the
// loop cannot advance.
inline ImportPalette palette_of(const TestScan& scan, int colours, int strip_rows = 7)
{
    ColourCensus census;
    const size_t row = size_t(scan.width) * 3;
    for (int y = 0; y < scan.height; y += strip_rows) {
        const int rows = std::min(strip_rows, scan.height - y);
        census.add_rows(std::span(scan.rgb).subspan(size_t(y) * row, size_t(rows) * row), scan.width);
    }
    return choose_palette(census, colours);
}

inline std::vector<uint8_t> map_scan(const TestScan& scan, const ImportPalette& palette, bool dither, int strip_rows = 5)
{
    // One mapper serves all strips, from the top down, so whatever it carries between rows passes
    // over the strip borders.
    RowMapper mapper(palette, scan.width, dither);
    std::vector<uint8_t> indices(size_t(scan.width) * size_t(scan.height));
    const size_t w = size_t(scan.width);
    for (int y = 0; y < scan.height; y += strip_rows) {
        const size_t rows = size_t(std::min(strip_rows, scan.height - y));
        // The source has three bytes a pixel and the result one: at width 211, row 5 starts at
        // byte 3165 and at index 1055.
        mapper.map_rows(std::span<const uint8_t>(scan.rgb).subspan(size_t(y) * w * 3, rows * w * 3),
                        std::span(indices).subspan(size_t(y) * w, rows * w));
    }
    return indices;
}

inline OklabColour metric_of(const uint8_t* rgb) { return to_metric({double(rgb[0]), double(rgb[1]), double(rgb[2])}); }

inline std::vector<OklabColour> metric_of(const ImportPalette& palette)
{
    std::vector<OklabColour> colours;
    // Stops at count, so the zero bytes beyond it do not become extra black candidates.
    for (int e = 0; e < palette.count; ++e)
        colours.push_back(metric_of(&palette.rgb[size_t(e) * 3]));
    return colours;
}

// What the plain mapping gives a colour, found the long way: all the palette sorted by
// distance in the matching space, and of the first six the one least by CIEDE2000.
inline int brute_force_mapping(const ImportPalette& palette, const uint8_t* rgb)
{
    const std::vector<OklabColour> entries = metric_of(palette);
    const OklabColour colour = metric_of(rgb);
    std::vector<std::pair<double, int>> by_distance;
    for (size_t e = 0; e < entries.size(); ++e)
        by_distance.emplace_back(squared_distance(entries[e], colour), int(e));
    // Pairs sort by distance and then by index, so of equally distant entries the lower index
    // comes first and wins a place among the six.
    std::sort(by_distance.begin(), by_distance.end());
    const CieLabColour pixel = cielab_of(rgb[0], rgb[1], rgb[2]);
    int best = -1;
    double least = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < std::min<size_t>(6, by_distance.size()); ++i) {
        const int e = by_distance[i].second;
        const uint8_t* entry = &palette.rgb[size_t(e) * 3];
        const double d = cie_de2000(pixel, cielab_of(entry[0], entry[1], entry[2]));
        // Candidates arrive by distance, not by index, so a tie needs its own rule: if entry 9 and
        // then entry 4 give the same difference, 4 wins. An empty palette leaves -1.
        if (d < least || (d == least && e < best)) {
            least = d;
            best = e;
        }
    }
    return best;
}
