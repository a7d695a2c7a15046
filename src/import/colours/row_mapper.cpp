// Rows to palette indices. Without dithering every pixel takes, of the six palette colours
// nearest it in the matching space, the one nearest by CIEDE2000 (which the space only
// approximates; on the quality benchmark's scans this lowers the mean error by some 4 %),
// found once per distinct 24-bit colour and remembered (16 MB of indices and a 2 MB
// bitmap of those known); strips are mapped in parallel, and since each answer depends
// on the colour alone the threads cannot change the result. With dithering the
// error of each pixel, in the matching space, is spread to its neighbours (Floyd-Steinberg, the rows
// taken in alternate directions), carried from one strip into the next.
#include "cie_difference.h"
#include "metric_space.h"
#include "oklab.h"
#include "palette_search.h"
#include "parallel_chunks.h"
#include "scan_colours.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr size_t COLOURS = size_t{1} << 24;
constexpr size_t MAP_CHUNK = 1 << 13;     // pixels a thread takes at a time
constexpr size_t DITHER_BLOCK_PIXELS = size_t{1} << 19; // converted to Oklab ahead of the diffusion, 6 MB
constexpr size_t DITHER_CHUNK = 4096;
constexpr double ERROR_LIMIT = 0.08;      // per component: stops error running away at the gamut's edge
constexpr int FINALISTS = 6;              // the nearest in the matching space that CIEDE2000 chooses among

OklabColour lab_of(const uint8_t* pixel) { return to_metric(pixel[0], pixel[1], pixel[2]); }

} // namespace

struct RowMapper::State {
    int width = 0;
    bool dither = false;
    std::vector<OklabColour> palette_lab;
    std::vector<CieLabColour> palette_cielab;
    PaletteSearch search;
    // Plain mapping: the nearest entry per 24-bit colour, valid where its bit is set.
    std::vector<std::atomic<uint8_t>> nearest;
    std::vector<std::atomic<uint64_t>> known;
    // Dithering: the error carried into the next row, and that row's number.
    std::vector<double> carried;
    long long row = 0;

    uint8_t nearest_of(const uint8_t* pixel)
    {
        const size_t key = size_t{pixel[0]} << 16 | size_t{pixel[1]} << 8 | pixel[2];
        const uint64_t bit = uint64_t{1} << (key & 63);
        if (known[key >> 6].load(std::memory_order_acquire) & bit)
            return nearest[key].load(std::memory_order_relaxed);
        int finalists[FINALISTS];
        const int count = search.nearest_few(lab_of(pixel), FINALISTS, finalists);
        int choice = finalists[0];
        if (count > 1) {
            const CieLabColour cielab = cielab_of(pixel[0], pixel[1], pixel[2]);
            double least = cie_de2000(cielab, palette_cielab[static_cast<size_t>(choice)]);
            for (int i = 1; i < count; ++i) {
                // Most finalists lose on lightness and chroma alone: their floor spares the
                // hue's trigonometry, and a floor above the least can neither win nor tie.
                const CieLabColour& candidate = palette_cielab[static_cast<size_t>(finalists[i])];
                if (cie_de2000_floor(cielab, candidate) > least)
                    continue;
                const double d = cie_de2000(cielab, candidate);
                if (d < least || (d == least && finalists[i] < choice)) {
                    least = d;
                    choice = finalists[i];
                }
            }
        }
        const auto found = static_cast<uint8_t>(choice);
        nearest[key].store(found, std::memory_order_relaxed);
        known[key >> 6].fetch_or(bit, std::memory_order_release);
        return found;
    }

    void map_plain(const uint8_t* rgb, uint8_t* indices, size_t pixels)
    {
        for_each_chunk(pixels, MAP_CHUNK, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                indices[i] = nearest_of(rgb + i * 3);
        });
    }

    void map_dithered(const uint8_t* rgb, uint8_t* indices, size_t rows);
};

void RowMapper::State::map_dithered(const uint8_t* rgb, uint8_t* indices, size_t rows)
{
    const size_t w = static_cast<size_t>(width);
    const size_t rows_per_block = std::max<size_t>(1, DITHER_BLOCK_PIXELS / w);
    std::vector<float> source(std::min(rows, rows_per_block) * w * 3);
    std::vector<double> current(w * 3);
    for (size_t block = 0; block < rows; block += rows_per_block) {
        const size_t block_rows = std::min(rows_per_block, rows - block);
        for_each_chunk(block_rows * w, DITHER_CHUNK, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const OklabColour lab = lab_of(rgb + (block * w + i) * 3);
                source[i * 3] = static_cast<float>(lab.l);
                source[i * 3 + 1] = static_cast<float>(lab.a);
                source[i * 3 + 2] = static_cast<float>(lab.b);
            }
        });
        for (size_t r = 0; r < block_rows; ++r, ++row) {
            current.swap(carried);
            std::fill(carried.begin(), carried.end(), 0.0);
            const bool rightwards = row % 2 == 0;
            uint8_t* out = indices + (block + r) * w;
            int previous = -1;
            for (size_t step = 0; step < w; ++step) {
                const size_t x = rightwards ? step : w - 1 - step;
                const float* s = &source[(r * w + x) * 3];
                double* e = &current[x * 3];
                const OklabColour target{s[0] + e[0], s[1] + e[1], s[2] + e[2]};
                double unused = 0;
                const int k = search.nearest(target, previous, unused);
                previous = k;
                out[x] = static_cast<uint8_t>(k);
                const OklabColour& chosen = palette_lab[static_cast<size_t>(k)];
                const double error[3] = {std::clamp(target.l - chosen.l, -ERROR_LIMIT, ERROR_LIMIT),
                                         std::clamp(target.a - chosen.a, -ERROR_LIMIT, ERROR_LIMIT),
                                         std::clamp(target.b - chosen.b, -ERROR_LIMIT, ERROR_LIMIT)};
                const bool has_ahead = rightwards ? x + 1 < w : x > 0;
                const bool has_behind = rightwards ? x > 0 : x + 1 < w;
                const size_t ahead = rightwards ? x + 1 : x - 1;
                const size_t behind = rightwards ? x - 1 : x + 1;
                for (size_t c = 0; c < 3; ++c) {
                    if (has_ahead) {
                        current[ahead * 3 + c] += error[c] * (7.0 / 16.0);
                        carried[ahead * 3 + c] += error[c] * (1.0 / 16.0);
                    }
                    if (has_behind)
                        carried[behind * 3 + c] += error[c] * (3.0 / 16.0);
                    carried[x * 3 + c] += error[c] * (5.0 / 16.0);
                }
            }
        }
    }
}

RowMapper::RowMapper(const ImportPalette& palette, int width, bool dither) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.width = std::max(width, 1);
    s.dither = dither;
    const int count = std::clamp(palette.count, 1, IMPORT_MAX_COLOURS);
    for (int e = 0; e < count; ++e) {
        const uint8_t* entry = &palette.rgb[static_cast<size_t>(e) * 3];
        s.palette_lab.push_back(lab_of(entry));
        s.palette_cielab.push_back(cielab_of(entry[0], entry[1], entry[2]));
    }
    s.search = PaletteSearch(s.palette_lab);
    if (dither) {
        s.carried.assign(static_cast<size_t>(s.width) * 3, 0.0);
    } else {
        s.nearest = std::vector<std::atomic<uint8_t>>(COLOURS);
        s.known = std::vector<std::atomic<uint64_t>>(COLOURS / 64);
    }
}

RowMapper::~RowMapper() = default;

void RowMapper::map_rows(std::span<const uint8_t> rgb, std::span<uint8_t> indices)
{
    State& s = *state_;
    const size_t w = static_cast<size_t>(s.width);
    const size_t rows = std::min(indices.size(), rgb.size() / 3) / w;
    if (s.dither)
        s.map_dithered(rgb.data(), indices.data(), rows);
    else
        s.map_plain(rgb.data(), indices.data(), rows * w);
}
