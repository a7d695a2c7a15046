// The importer's colours run on a PNG, as the importer runs them (a census pass and a
// mapping pass, in strips), for the quality benchmark:
//   import_quantise [--colours N] [--dither] IN.png OUT.png
// OUT.png holds each pixel's palette colour as any reader of the PCX sees it. The time of
// each step goes to standard error.
#include "png_rgb.h"
#include "scan_colours.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    int colours = 256;
    bool dither = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--colours") == 0 && i + 1 < argc)
            colours = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--dither") == 0)
            dither = true;
        else
            files.emplace_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: import_quantise [--colours N] [--dither] IN.png OUT.png\n");
        return 2;
    }
    try {
        RgbImage image = read_png_rgb(files[0]);
        const size_t w = static_cast<size_t>(image.width);
        constexpr size_t STRIP = 64;
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        ColourCensus census;
        for (size_t y = 0; y < static_cast<size_t>(image.height); y += STRIP) {
            const size_t rows = std::min(STRIP, static_cast<size_t>(image.height) - y);
            census.add_rows(std::span(image.rgb).subspan(y * w * 3, rows * w * 3), image.width);
        }
        const auto t1 = Clock::now();
        const ImportPalette palette = choose_palette(census, colours);
        const auto t2 = Clock::now();
        RowMapper mapper(palette, image.width, dither);
        std::vector<uint8_t> indices(w * static_cast<size_t>(image.height));
        for (size_t y = 0; y < static_cast<size_t>(image.height); y += STRIP) {
            const size_t rows = std::min(STRIP, static_cast<size_t>(image.height) - y);
            mapper.map_rows(std::span<const uint8_t>(image.rgb).subspan(y * w * 3, rows * w * 3),
                            std::span(indices).subspan(y * w, rows * w));
        }
        const auto t3 = Clock::now();
        for (size_t i = 0; i < indices.size(); ++i)
            for (size_t c = 0; c < 3; ++c)
                image.rgb[i * 3 + c] = palette.rgb[size_t{indices[i]} * 3 + c];
        write_png_rgb(files[1], image);
        auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::fprintf(stderr, "census %.0f ms, palette %.0f ms (%d colours), mapping %.0f ms\n", ms(t1 - t0), ms(t2 - t1),
                     palette.count, ms(t3 - t2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_quantise: %s\n", e.what());
        return 1;
    }
    return 0;
}
