// Per-pixel CIEDE2000 between a source scan and a quantised image of the same size:
//   import_delta_e SOURCE.png RESULT.png   prints "mean p95 colours"
//   import_delta_e --floor SOURCE.png      the same for every pixel given its nearest colour
//                                          (by CIEDE2000) of the 6-bit grid, 4 x level per
//                                          byte: the least any palette on the grid can do
//   import_delta_e --as-shown SOURCE.png RESULT.png
//                                          the result as tavro's 6-bit colour registers show
//                                          it: every byte taken down to a multiple of 4, as
//                                          the palette byte divided by 4 is loaded
#include "ciede2000.h"
#include "png_rgb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <vector>

namespace {

// The grid colours within two levels of the pixel's own rounding hold its nearest.
void nearest_on_grid(uint8_t* p)
{
    const CieLab lab = srgb_to_cielab(p[0], p[1], p[2]);
    int level[3];
    for (int c = 0; c < 3; ++c)
        level[c] = std::min(63, (p[c] + 2) >> 2);
    double best = 1e9;
    uint8_t found[3] = {0, 0, 0};
    for (int r = std::max(0, level[0] - 2); r <= std::min(63, level[0] + 2); ++r)
        for (int g = std::max(0, level[1] - 2); g <= std::min(63, level[1] + 2); ++g)
            for (int b = std::max(0, level[2] - 2); b <= std::min(63, level[2] + 2); ++b) {
                const auto rr = static_cast<uint8_t>(r * 4), gg = static_cast<uint8_t>(g * 4), bb = static_cast<uint8_t>(b * 4);
                const double d = ciede2000(lab, srgb_to_cielab(rr, gg, bb));
                if (d < best) {
                    best = d;
                    found[0] = rr, found[1] = gg, found[2] = bb;
                }
            }
    std::copy(found, found + 3, p);
}

} // namespace

int main(int argc, char** argv)
{
    const bool floor = argc == 3 && std::strcmp(argv[1], "--floor") == 0;
    const bool as_shown = argc == 4 && std::strcmp(argv[1], "--as-shown") == 0;
    if (as_shown) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_delta_e [--as-shown] SOURCE.png RESULT.png | --floor SOURCE.png\n");
        return 2;
    }
    try {
        const RgbImage source = read_png_rgb(argv[floor ? 2 : 1]);
        RgbImage result = source;
        if (floor) {
            std::unordered_map<uint32_t, uint32_t> done;
            for (size_t i = 0; i < result.rgb.size(); i += 3) {
                uint8_t* p = &result.rgb[i];
                const uint32_t key = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                const auto it = done.find(key);
                if (it != done.end()) {
                    p[0] = static_cast<uint8_t>(it->second >> 16), p[1] = static_cast<uint8_t>(it->second >> 8),
                    p[2] = static_cast<uint8_t>(it->second);
                    continue;
                }
                nearest_on_grid(p);
                done.emplace(key, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            }
        } else {
            result = read_png_rgb(argv[2]);
            if (result.width != source.width || result.height != source.height) {
                std::fprintf(stderr, "import_delta_e: the images differ in size\n");
                return 1;
            }
            if (as_shown)
                for (uint8_t& byte : result.rgb)
                    byte = static_cast<uint8_t>(byte & ~3u);
        }
        std::vector<CieLab> lab(1 << 24);
        std::vector<char> known(1 << 24, 0);
        auto lab_of = [&](const uint8_t* p) -> const CieLab& {
            const size_t key = size_t{p[0]} << 16 | size_t{p[1]} << 8 | p[2];
            if (!known[key]) {
                lab[key] = srgb_to_cielab(p[0], p[1], p[2]);
                known[key] = 1;
            }
            return lab[key];
        };
        const size_t pixels = source.rgb.size() / 3;
        std::vector<float> differences(pixels);
        std::unordered_map<uint32_t, char> colours;
        double sum = 0;
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* r = &result.rgb[i * 3];
            colours.emplace(uint32_t{r[0]} << 16 | uint32_t{r[1]} << 8 | r[2], 0);
            const double d = ciede2000(lab_of(&source.rgb[i * 3]), lab_of(r));
            differences[i] = static_cast<float>(d);
            sum += d;
        }
        const size_t at = pixels * 95 / 100;
        std::nth_element(differences.begin(), differences.begin() + static_cast<std::ptrdiff_t>(at), differences.end());
        std::printf("%.4f %.4f %zu\n", sum / static_cast<double>(pixels), double(differences[at]), colours.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_delta_e: %s\n", e.what());
        return 1;
    }
    return 0;
}
