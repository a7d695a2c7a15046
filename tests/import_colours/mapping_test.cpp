#include "palette_search.h"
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

TEST(PaletteSearch, FindsTheNearestAndTheFewNearestAsALookAtEveryColourDoes)
{
    // Random palettes with repeated colours among them (equal distances go to the lowest
    // index), queries inside and outside them, with and without a guess to start from.
    ProjectRandom random(41);
    for (const int size : {1, 2, 5, 64, 256}) {
        std::vector<OklabColour> colours;
        for (int i = 0; i < size; ++i) {
            if (i > 0 && random.below(5) == 0) {
                colours.push_back(colours[random.below(uint32_t(i))]);
                continue;
            }
            colours.push_back({random.real(0, 0.4), random.real(-0.3, 0.3), random.real(-0.3, 0.3)});
        }
        const PaletteSearch search(colours);
        for (int q = 0; q < 2000; ++q) {
            const OklabColour query = q % 4 == 0 ? colours[random.below(uint32_t(size))]
                                                 : OklabColour{random.real(-0.1, 0.5), random.real(-0.4, 0.4), random.real(-0.4, 0.4)};
            std::vector<std::pair<double, int>> all;
            for (int i = 0; i < size; ++i)
                all.emplace_back(squared_distance(colours[size_t(i)], query), i);
            std::sort(all.begin(), all.end());
            double d = 0;
            const int guess = int(random.below(uint32_t(size)));
            ASSERT_EQ(search.nearest(query), all[0].second) << size << " colours, query " << q;
            ASSERT_EQ(search.nearest(query, guess, d), all[0].second) << size << " colours, query " << q;
            EXPECT_EQ(d, all[0].first);
            int few[6];
            double few_distances[6];
            const int found = search.nearest_few(query, 6, few, few_distances);
            ASSERT_EQ(found, std::min(6, size));
            for (int i = 0; i < found; ++i) {
                ASSERT_EQ(few[i], all[size_t(i)].second) << size << " colours, query " << q << ", place " << i;
                ASSERT_EQ(few_distances[i], all[size_t(i)].first) << size << " colours, query " << q << ", place " << i;
            }
        }
    }
}
