#include "scan_helpers.h"

#include <gtest/gtest.h>

TEST(Mapping, GivesEveryColourItsNearestPaletteEntry)
{
    // A broad sample of the 2^24 colours, the greys and the cube's corners among them,
    // against a search of the whole palette, for a full palette and a small one.
    // Smaller than it could be: the long way costs a sort of the palette per pixel.
    for (const int colours : {256, 7}) {
        const ImportPalette palette = palette_of(random_scan(64, 64, 11), colours);
        TestScan sample = random_scan(127, 101, 12);
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c)
                sample.rgb[size_t(v) * 3 + size_t(c)] = uint8_t(v);
        for (int corner = 0; corner < 8; ++corner)
            for (int c = 0; c < 3; ++c)
                sample.rgb[size_t(256 + corner) * 3 + size_t(c)] = corner >> c & 1 ? 255 : 0;
        const std::vector<uint8_t> indices = map_scan(sample, palette, false, 50);
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(indices[i], brute_force_mapping(palette, &sample.rgb[i * 3]))
                << colours << " colours, pixel " << i << " colour " << int(sample.rgb[i * 3]) << " "
                << int(sample.rgb[i * 3 + 1]) << " " << int(sample.rgb[i * 3 + 2]);
    }
}

TEST(Mapping, DoesNotDitherUnlessAsked)
{
    // A smooth gradient over a small palette: without dithering each pixel takes its own
    // nearest colour, so equal pixels get equal indices and bands stay whole.
    TestScan gradient{300, 20, std::vector<uint8_t>(300 * 20 * 3)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = &gradient.rgb[(size_t(y) * 300 + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / 299), p[1] = uint8_t(100 + x / 6), p[2] = uint8_t(200 - x / 3);
        }
    const ImportPalette palette = palette_of(random_scan(32, 32, 4), 12);
    const std::vector<uint8_t> indices = map_scan(gradient, palette, false);
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], brute_force_mapping(palette, &gradient.rgb[i * 3])) << "pixel " << i;
}

TEST(Mapping, IsTheSameWhateverTheStripsWithOrWithoutDithering)
{
    const TestScan scan = random_scan(211, 45, 21);
    const ImportPalette palette = palette_of(scan, 40);
    for (const bool dither : {false, true}) {
        const std::vector<uint8_t> whole = map_scan(scan, palette, dither, 45);
        for (const int strip : {1, 2, 16})
            EXPECT_EQ(map_scan(scan, palette, dither, strip), whole) << "dither " << dither << ", strips of " << strip;
        EXPECT_EQ(map_scan(scan, palette, dither, 45), whole) << "dither " << dither << ", again";
    }
}
