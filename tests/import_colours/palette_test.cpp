/*
 * Builds small scans in memory, takes a palette from each through a colour census, and checks the
 * entries: how many there are, that they lie on the grid, and that they do not repeat. Other tests
 * map the scan back through its palette to see that few colours survive unchanged, or repeat the
 * work with other strip heights and thread counts and demand identical bytes. Random input comes
 * from fixed seeds, so a failure can be repeated.
 */
#include "parallel_chunks.h"
#include "scan_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Calls paint once a pixel, row by row from the top, with a pointer to that pixel's three bytes.
// Painters that draw from a random generator depend on this order for a repeatable scan.
TestScan scan_of(int width, int height, const std::function<void(int, int, uint8_t*)>& paint)
{
    TestScan scan{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paint(x, y, &scan.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]);
    return scan;
}

// Packs red, green and blue into one number for sets and comparisons: 17, 200, 99 becomes
// 0x11C863. This is not the numbering of grid_cell.
uint32_t colour_at(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

// Counts what the palette can hold at most: colours that round to the same grid cell fall together
// in the set. The members are cell numbers, so compare them with colour_at values only after
// turning them back into colours.
std::set<uint32_t> grid_colours_of(const TestScan& scan)
{
    std::set<uint32_t> cells;
    for (size_t i = 0; i < scan.rgb.size(); i += 3)
        cells.insert(uint32_t(grid_cell(scan.rgb[i], scan.rgb[i + 1], scan.rgb[i + 2])));
    return cells;
}

// The scan is made on demand, so each test paints its own copy, and the name becomes part of the
// test's name.
struct CensusCase {
    std::string name;
    std::function<TestScan()> make;
};

const CensusCase CENSUSES[] = {
    {"Random", [] { return random_scan(96, 64, 1); }},
    {"OneColour", [] { return scan_of(40, 30, [](int, int, uint8_t* p) { p[0] = 17, p[1] = 200, p[2] = 99; }); }},
    {"TwoColours", [] { return scan_of(40, 30, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x < 20 ? 0 : 255; }); }},
    {"GreyRamp", [] { return scan_of(256, 4, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(x); }); }},
    {"TopOfTheRange", [] { // 253..255 all round to the top level, 252
         return scan_of(27, 9, [](int x, int y, uint8_t* p) { p[0] = uint8_t(253 + x % 3), p[1] = uint8_t(253 + x / 9), p[2] = uint8_t(253 + y % 3); });
     }},
    {"NoiseAroundOneColour", [] {
         ProjectRandom random(5);
         // The generator is captured by reference, which holds because scan_of has finished
         // painting before the lambda returns.
         return scan_of(64, 64, [&](int, int, uint8_t* p) {
             for (int c = 0; c < 3; ++c)
                 p[c] = uint8_t(120 + random.between(-6, 6));
         });
     }},
    {"OneDominantColourAndSpecks", [] {
         ProjectRandom random(6);
         return scan_of(100, 100, [&](int, int, uint8_t* p) {
             const bool speck = random.below(100) == 0;
             for (int c = 0; c < 3; ++c)
                 p[c] = speck ? uint8_t(random.below(256)) : uint8_t(240);
         });
     }},
    {"JustOverTheLimit", [] { // 300 distinct grid colours, a few pixels each
         return scan_of(300, 2, [](int x, int, uint8_t* p) { p[0] = uint8_t(x % 64 * 4), p[1] = uint8_t(x / 64 * 40), p[2] = 8; });
     }},
    {"CornersOfTheCube", [] {
         // Bit c of x switches channel c: x = 5 is binary 101, giving red and blue 255 and green
         // 0. Eight columns cover all eight corners.
         return scan_of(8, 8, [](int x, int, uint8_t* p) {
             for (int c = 0; c < 3; ++c)
                 p[c] = x >> c & 1 ? 255 : 0;
         });
     }},
};

class PaletteShape : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

} // namespace

TEST_P(PaletteShape, IsOnTheGridDistinctAndZeroBeyondItsCount)
{
    const auto [which, colours] = GetParam();
    const TestScan scan = CENSUSES[which].make();
    const ImportPalette palette = palette_of(scan, colours);
    // Requests outside the limits are clamped, not refused, so 1000 counts as IMPORT_MAX_COLOURS.
    // The scan may still offer fewer: two colours with 17 wanted give a count of 2.
    const int wanted = std::clamp(colours, IMPORT_MIN_COLOURS, IMPORT_MAX_COLOURS);
    const int available = int(grid_colours_of(scan).size());
    EXPECT_EQ(palette.count, std::min(wanted, available));
    std::set<uint32_t> seen;
    for (int e = 0; e < palette.count; ++e) {
        const uint8_t* entry = &palette.rgb[size_t(e) * 3];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(entry[c] % 4, 0) << "entry " << e;
        EXPECT_TRUE(seen.insert(colour_at(entry)).second) << "entry " << e << " repeats an earlier one";
    }
    // The unused tail has to be zero, so that whole rgb arrays can be compared elsewhere. With a
    // count of 2 the check starts at byte 6.
    for (size_t i = size_t(palette.count) * 3; i < palette.rgb.size(); ++i)
        ASSERT_EQ(palette.rgb[i], 0) << "byte " << i;
}

// Crosses the nine scans with seven requested counts, 63 tests in all. The parameter is an index
// into CENSUSES, which the last argument turns into names such as GreyRamp_17.
INSTANTIATE_TEST_SUITE_P(Censuses, PaletteShape,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(CENSUSES)),
                                            ::testing::Values(1, 2, 3, 17, 255, 256, 1000)),
                         [](const auto& test) {
                             return CENSUSES[std::get<0>(test.param)].name + "_" + std::to_string(std::get<1>(test.param));
                         });

TEST(Palette, ReproducesAScanOfFewEnoughGridColoursExactly)
{
    // K distinct grid colours and a palette of N >= K: every pixel comes back as itself.
    const struct {
        int distinct, colours;
    } cases[] = {{1, 2}, {2, 2}, {37, 40}, {200, 256}, {256, 256}};
    for (const auto& c : cases) {
        ProjectRandom random(uint64_t(c.distinct));
        std::set<uint32_t> chosen;
        // The set drops repeated draws, so the loop runs until there are exactly as many different
        // cells as asked for.
        while (int(chosen.size()) < c.distinct)
            chosen.insert(random.below(1 << 18));
        const std::vector<uint32_t> cells(chosen.begin(), chosen.end());
        const TestScan scan = scan_of(97, 31, [&](int x, int y, uint8_t* p) {
            // With 31 rows, x * 31 + y takes each value from 0 to 3006 once, so every chosen cell
            // gets pixels; 256 cells get 11 or 12 each.
            const int cell = int(cells[size_t(x * 31 + y) % cells.size()]);
            p[0] = cell_red(cell), p[1] = cell_green(cell), p[2] = cell_blue(cell);
        });
        const ImportPalette palette = palette_of(scan, c.colours);
        ASSERT_EQ(palette.count, c.distinct);
        const std::vector<uint8_t> indices = map_scan(scan, palette, false);
        // Compares colours, not indices, because the order of the palette's entries is left open.
        for (size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(colour_at(&palette.rgb[size_t(indices[i]) * 3]), colour_at(&scan.rgb[i * 3]))
                << c.distinct << " colours, pixel " << i;
    }
}

TEST(Palette, FindsEachOfAFewNoisyInksOnTheGridColourNearestItsMean)
{
    // Five inks, each spread by noise over a few grid cells: five colours must sit on them.
    const uint8_t inks[5][3] = {{200, 40, 40}, {40, 160, 60}, {32, 32, 200}, {240, 236, 220}, {20, 20, 20}};
    ProjectRandom random(9);
    const TestScan scan = scan_of(120, 100, [&](int x, int, uint8_t* p) {
        // The scan is 120 wide, so x / 24 gives each ink a vertical band of 24 columns.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::clamp(inks[x / 24][c] + random.between(-3, 3), 0, 255));
    });
    const ImportPalette palette = palette_of(scan, 5);
    ASSERT_EQ(palette.count, 5);
    std::set<uint32_t> expected, found;
    for (const auto& ink : inks) {
        // Passing the ink through its cell gives the grid's own rendering of it, the form palette
        // entries take. Sets make the comparison independent of entry order.
        const int cell = grid_cell(ink[0], ink[1], ink[2]);
        expected.insert(uint32_t{cell_red(cell)} << 16 | uint32_t{cell_green(cell)} << 8 | cell_blue(cell));
    }
    for (int e = 0; e < palette.count; ++e)
        found.insert(colour_at(&palette.rgb[size_t(e) * 3]));
    EXPECT_EQ(found, expected);
}

TEST(Palette, IsTheSameWhateverTheStripsAndHowOftenItIsChosen)
{
    const TestScan scan = random_scan(123, 77, 3);
    const ImportPalette first = palette_of(scan, 256, 7);
    // One row at a time, strips with a shorter last one (77 is five times 13 and 12 over), and the
    // whole scan at once.
    for (const int strip : {1, 13, 77}) {
        const ImportPalette again = palette_of(scan, 256, strip);
        EXPECT_EQ(again.count, first.count) << strip;
        EXPECT_EQ(again.rgb, first.rgb) << strip;
    }
    EXPECT_EQ(palette_of(scan, 9).rgb, palette_of(scan, 9).rgb);
}

TEST(Palette, OfAnEmptyCensusIsBlackAlone)
{
    // No rows are added, yet the palette must still have one entry. Comparing the whole array
    // covers that black entry and the zero tail together.
    ColourCensus census;
    const ImportPalette palette = choose_palette(census, 256);
    EXPECT_EQ(palette.count, 1);
    EXPECT_EQ(palette.rgb, (std::array<uint8_t, 768>{}));
}

TEST(Palette, AndMappingAreTheSameWhateverTheNumberOfThreads)
{
    // Enough colours and pixels that the work is split into many chunks.
    const TestScan scan = random_scan(200, 120, 31);
    std::vector<ImportPalette> palettes;
    std::vector<std::vector<uint8_t>> mappings;
    for (const unsigned threads : {1U, 3U, 16U}) {
        // A global limit, set before both passes so that choosing and mapping run under the same
        // number of threads.
        colour_worker_limit = threads;
        palettes.push_back(palette_of(scan, 256, 60));
        mappings.push_back(map_scan(scan, palettes.back(), false, 60));
    }
    // Without this the limit of 16 would stay in force for tests run later in the same process.
    colour_worker_limit = 0;
    for (size_t i = 1; i < palettes.size(); ++i) {
        EXPECT_EQ(palettes[i].rgb, palettes[0].rgb) << i;
        EXPECT_EQ(mappings[i], mappings[0]) << i;
    }
}
