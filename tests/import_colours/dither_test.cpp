#include "scan_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A grey ramp and a palette of five greys far apart: a case for dithering.
TestScan grey_ramp(int width, int height)
{
    TestScan scan{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                scan.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(x * 255 / (width - 1));
    return scan;
}

ImportPalette five_greys()
{
    ImportPalette palette;
    palette.count = 5;
    for (int e = 0; e < 5; ++e)
        for (int c = 0; c < 3; ++c)
            palette.rgb[size_t(e) * 3 + size_t(c)] = uint8_t(e * 252 / 4 / 4 * 4);
    return palette;
}

// The mean over 8 x 8 blocks of how far the block's average lightness strays from the
// source's: what the eye sees of a region from a little way off.
double block_error(const TestScan& scan, const ImportPalette& palette, const std::vector<uint8_t>& indices)
{
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 8 <= scan.height; by += 8)
        for (int bx = 0; bx + 8 <= scan.width; bx += 8) {
            double source = 0, shown = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const size_t i = size_t(y) * size_t(scan.width) + size_t(x);
                    source += metric_of(&scan.rgb[i * 3]).l;
                    shown += metric_of(&palette.rgb[size_t(indices[i]) * 3]).l;
                }
            total += std::fabs(source - shown) / 64;
            ++blocks;
        }
    return total / blocks;
}

} // namespace

TEST(Dither, BringsTheLocalMeanOfAGradientCloserToTheSource)
{
    const TestScan ramp = grey_ramp(512, 64);
    const ImportPalette palette = five_greys();
    const double plain = block_error(ramp, palette, map_scan(ramp, palette, false));
    const double dithered = block_error(ramp, palette, map_scan(ramp, palette, true, 9));
    EXPECT_LT(dithered, plain / 4) << "plain " << plain << ", dithered " << dithered;
}

TEST(Dither, LeavesAnAreaOfAPaletteColourAsItIs)
{
    const ImportPalette palette = five_greys();
    TestScan flat{64, 16, std::vector<uint8_t>(64 * 16 * 3, palette.rgb[6])};
    for (const uint8_t index : map_scan(flat, palette, true))
        ASSERT_EQ(index, 2);
}
