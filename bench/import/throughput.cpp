// The importer's colours on a large scan held nowhere whole:
//   import_throughput [--dither] TILE.png [WIDTH HEIGHT]   (12000 x 9000 by default)
// The scan is TILE.png repeated, each pixel given fresh noise of its own, made a strip at
// a time as a decoder would hand it over. Prints the time of the census, the palette
// choice and the mapping (the making of the strips not counted) and the memory the
// colour structures added to the process at their peak.
#include "png_rgb.h"
#include "project_random.h"
#include "scan_colours.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The field has to include its colon, as in "VmRSS:", because the number is read from right behind
// it. atol skips the blanks there and stops at the unit, leaving kilobytes. The result is -1 where
// no line begins with the field or the status file does not open.
long status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// A pixel depends only on its place in the whole scan, never on how the strips are cut. That is
// why the mapping pass can make the strips again and meet the very pixels the census counted.
void make_strip(const RgbImage& tile, int width, int y0, int rows, std::vector<uint8_t>& strip)
{
    strip.resize(size_t(width) * size_t(rows) * 3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* t = &tile.rgb[(size_t((y0 + y) % tile.height) * size_t(tile.width) + size_t(x % tile.width)) * 3];
            const uint64_t h = project_hash(uint64_t(y0 + y) << 32 | uint64_t(x));
            uint8_t* out = &strip[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // Each channel takes two bits from its own byte of the hash, 0 to 3, less 1: noise
            // from -1 to +2. The clamp keeps 255 + 2 at 255 and 0 - 1 at 0 where the cast alone
            // would wrap.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::clamp(int(t[c]) + int(h >> (c * 8) & 3) - 1, 0, 255));
        }
}

} // namespace

int main(int argc, char** argv)
{
    const bool dither = argc > 1 && std::string(argv[1]) == "--dither";
    if (dither) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: import_throughput [--dither] TILE.png [WIDTH HEIGHT]\n");
        return 2;
    }
    try {
        const RgbImage tile = read_png_rgb(argv[1]);
        const int width = argc == 4 ? std::atoi(argv[2]) : 12000;
        const int height = argc == 4 ? std::atoi(argv[3]) : 9000;
        constexpr int STRIP = 64;
        std::vector<uint8_t> strip;
        std::vector<uint8_t> indices(size_t(width) * STRIP);
        // A full strip is made before the baseline is read, so its memory, like that of the tile
        // and the indices, is already resident and is not charged to the colour structures.
        make_strip(tile, width, 0, STRIP, strip);
        const long base_kb = status_kb("VmRSS:");
        using Clock = std::chrono::steady_clock;
        auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        Clock::duration census_time{}, map_time{};
        ColourCensus census;
        for (int y = 0; y < height; y += STRIP) {
            // The last strip may be shorter: 9000 rows are 140 strips of 64 and one of 40.
            const int rows = std::min(STRIP, height - y);
            make_strip(tile, width, y, rows, strip);
            const auto t = Clock::now();
            census.add_rows(strip, width);
            census_time += Clock::now() - t;
        }
        const auto t0 = Clock::now();
        const ImportPalette palette = choose_palette(census, 256);
        const auto choose_time = Clock::now() - t0;
        RowMapper mapper(palette, width, dither);
        uint64_t checksum = 0;
        for (int y = 0; y < height; y += STRIP) {
            const int rows = std::min(STRIP, height - y);
            make_strip(tile, width, y, rows, strip);
            const auto t = Clock::now();
            mapper.map_rows(strip, std::span(indices).first(size_t(width) * size_t(rows)));
            map_time += Clock::now() - t;
            // A sample of every 997th index, folded in order, lets two runs be compared for equal
            // output at little cost. It stands outside the timed span.
            for (size_t i = 0; i < size_t(width) * size_t(rows); i += 997)
                checksum = checksum * 31 + indices[i];
        }
        const double mp = double(width) * height / 1e6;
        std::printf("%d x %d (%.0f MP), %d colours%s: census %.2f s (%.0f MP/s), palette %.2f s, mapping %.2f s "
                    "(%.0f MP/s); colour structures at their peak %.1f MB; checksum %llu\n",
                    width, height, mp, palette.count, dither ? ", dithered" : "", seconds(census_time), mp / seconds(census_time),
                    seconds(choose_time), seconds(map_time), mp / seconds(map_time),
                    double(status_kb("VmHWM:") - base_kb) / 1024, static_cast<unsigned long long>(checksum));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_throughput: %s\n", e.what());
        return 1;
    }
    return 0;
}
