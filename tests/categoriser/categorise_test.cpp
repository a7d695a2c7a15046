#include "brute_force.h"
#include "categorise.h"
#include "result_file.h"
#include "test_palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

// The count is ignored: callers pass weights separately, so one colour can stand for several
// merged entries.
static OklabColour oklab_of(const TestColour& c)
{
    return srgb_to_oklab({double(c.red), double(c.green), double(c.blue)});
}

// The colour of the weighted Oklab centroid, computed here from scratch.
static SrgbColour centroid_colour(const std::vector<std::pair<TestColour, double>>& weighted)
{
    double mass = 0;
    OklabColour sum;
    for (const auto& [colour, weight] : weighted) {
        const OklabColour lab = oklab_of(colour);
        mass += weight;
        sum = {sum.l + weight * lab.l, sum.a + weight * lab.a, sum.b + weight * lab.b};
    }
    // The mean is taken in Oklab and converted only at the end. Averaging the sRGB values would
    // give a different colour, because the conversion is not linear.
    return oklab_to_srgb({sum.l / mass, sum.a / mass, sum.b / mass});
}

// The tolerance covers floating-point rounding in the trip through Oklab and back, far below one
// display level.
static void expect_colour(const SrgbColour& actual, const SrgbColour& expected, const std::string& what)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-6) << what;
    EXPECT_NEAR(actual.green, expected.green, 1e-6) << what;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-6) << what;
}

// Sums the histogram counts that landed in each category. The sums are 64-bit because single
// counts may already reach 2147483647.
static std::vector<int64_t> category_weights(const HistogramInput& input, const Categorisation& result)
{
    std::vector<int64_t> weight(static_cast<size_t>(result.count), 0);
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        weight[static_cast<size_t>(result.category[i] - 1)] += input.entries[i].count;
    }
    return weight;
}

// Expected answers are small enough to derive by hand. In the case with K = 4 the counts are red
// 5, blue 9, olive 7 and grey 1, so falling count numbers them blue 1, olive 2, red 3, grey 4, and
// indices 0..3 read 3, 1, 2, 4.
TEST(Categorise, ExactAnswersForTheSimpleCases)
{
    const TestColour red{252, 0, 0, 0};
    const TestColour blue{0, 0, 252, 0};
    const TestColour olive{128, 128, 0, 0};
    const struct {
        const char* what;
        HistogramInput input;
        std::vector<SrgbColour> colours; // of categories 1, 2, ...
        std::array<int, 4> first_categories; // of palette indices 0..3
        int rest_category;                   // of indices 4..255
    } cases[] = {
        // All counts 0: every distinct colour weighs 1, however often it is in the palette,
        // so the one category lies half-way between red and blue in Oklab.
        {"all counts 0, K = 1", palette_of({red}, 1, blue), {centroid_colour({{red, 1}, {blue, 1}})}, {1, 1, 1, 1}, 1},
        // Equal weights: numbered by the first colour in R, G, B order, blue before red.
        {"all counts 0, K = 80", palette_of({red}, 80, blue), {{0, 0, 252}, {252, 0, 0}}, {2, 1, 1, 1}, 1},
        // One colour with a count: one category, its colour exactly, for every index.
        {"single non-zero count",
         palette_of({{10, 200, 30, 0}, {100, 150, 200, 5}, red, blue}, 16, olive),
         {{100, 150, 200}},
         {1, 1, 1, 1},
         1},
        // No more weighted colours than K: each its own category, by falling count; the
        // zero-count filler goes to the nearest one.
        {"K at least the colours",
         palette_of({{red.red, 0, 0, 5}, {0, 0, 252, 9}, {128, 128, 0, 7}, {240, 240, 240, 1}}, 4, {0, 0, 240, 0}),
         {{0, 0, 252}, {128, 128, 0}, {252, 0, 0}, {240, 240, 240}},
         {3, 1, 2, 4},
         1},
        // K = 1: the weighted centroid, duplicated entries' counts added (red 3 + 1).
        {"K = 1 with duplicates",
         palette_of({{252, 0, 0, 3}, {0, 0, 252, 2}, {252, 0, 0, 1}, {128, 128, 0, 4}}, 1, olive),
         {centroid_colour({{red, 4}, {blue, 2}, {olive, 4}})},
         {1, 1, 1, 1},
         1},
    };
    for (const auto& c : cases) {
        const Categorisation result = categorise_palette(c.input);
        // Must stop the test on a mismatch, since the loop below indexes the result's colours by
        // the expected number of categories.
        ASSERT_EQ(result.count, static_cast<int>(c.colours.size())) << c.what;
        for (size_t k = 0; k < c.colours.size(); ++k) {
            expect_colour(result.colour[k], c.colours[k], std::string(c.what) + ", category " + std::to_string(k + 1));
        }
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(result.category[i], c.first_categories[i]) << c.what << ", index " << i;
        }
        // Indices from 4 on hold the filler colour, so they share one expected category. ASSERT
        // stops at the first wrong one instead of reporting up to 252 times.
        for (size_t i = 4; i < PALETTE_SIZE; ++i) {
            ASSERT_EQ(result.category[i], c.rest_category) << c.what << ", index " << i;
        }
    }
}

TEST(Categorise, DuplicatedPaletteColoursShareACategory)
{
    for (const int limit : {12, 80}) {
        HistogramInput input = random_palette(41, limit);
        // Copies of earlier entries with counts of their own, some 0.
        ProjectRandom random(42);
        for (size_t i = 128; i < PALETTE_SIZE; ++i) {
            const PaletteCount& original = input.entries[random.below(128)];
            input.entries[i] = {original.red, original.green, original.blue,
                                static_cast<int64_t>(random.below(3) * 50)};
        }
        const Categorisation result = categorise_palette(input);
        for (size_t i = 0; i < PALETTE_SIZE; ++i) {
            for (size_t j = i + 1; j < PALETTE_SIZE; ++j) {
                const PaletteCount& p = input.entries[i];
                const PaletteCount& q = input.entries[j];
                if (p.red == q.red && p.green == q.green && p.blue == q.blue) {
                    ASSERT_EQ(result.category[i], result.category[j]) << "K " << limit << ", " << i << " and " << j;
                }
            }
        }
    }
}

TEST(Categorise, GreyPaletteReachesTheBruteForceOptimum)
{
    // Ten greys far enough apart that no categories merge; K from 2 to 5, asked for exactly
    // (the greys between two heavier ones would otherwise be mixtures of them).
    const int levels[] = {0, 24, 52, 64, 100, 136, 148, 200, 228, 252};
    const int64_t counts[] = {40, 3, 17, 200, 9, 1, 66, 5, 120, 31};
    HistogramInput input;
    WeightedColours colours;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        const size_t grey = i % 10;
        // every grey four times or so, the counts spread over the copies
        input.entries[i] = {levels[grey], levels[grey], levels[grey], i < 10 ? counts[grey] : 0};
    }
    for (size_t g = 0; g < 10; ++g) {
        colours.colour.push_back(srgb_to_oklab({double(levels[g]), double(levels[g]), double(levels[g])}));
        colours.weight.push_back(static_cast<double>(counts[g]));
    }
    for (int k = 2; k <= 5; ++k) {
        input.category_limit = k;
        CategoriserSettings exactly;
        exactly.merge_distance = 0;
        const Categorisation result = categorise_palette(input, exactly);
        ASSERT_EQ(result.count, k);
        const double optimum = brute_force_optimum(colours, k);
        // The written labels, scored by the brute force's own error.
        std::vector<int> labels;
        for (size_t g = 0; g < 10; ++g) {
            labels.push_back(result.category[g] - 1);
        }
        BruteForce scorer{colours, k, labels};
        EXPECT_NEAR(scorer.error_of(labels), optimum, 1e-12 * optimum) << "K " << k;
        EXPECT_NEAR(result.error, optimum, 1e-12 * optimum) << "K " << k;
    }
}

TEST(Categorise, ZeroCountColoursLandOnTheirNearestCategory)
{
    // With K = 8 the random palettes hold more inks than categories and the search for the
    // least error answers, which leaves every colour with its nearest centre; with K = 80 the
    // inks are the categories, and a counted mixture goes to an ink it is made of, which need
    // not be the nearest centroid.
    for (const uint64_t seed : {51u, 52u, 53u}) {
        for (const int limit : {8, 80}) {
            HistogramInput input = random_palette(seed, limit);
            ProjectRandom random(seed);
            for (PaletteCount& e : input.entries) {
                if (random.below(10) < 6) {
                    e.count = 0;
                }
            }
            const Categorisation result = categorise_palette(input);
            std::vector<OklabColour> written;
            for (const SrgbColour& c : result.colour) {
                written.push_back(srgb_to_oklab(c));
            }
            for (size_t i = 0; i < PALETTE_SIZE; ++i) {
                const PaletteCount& e = input.entries[i];
                const OklabColour lab = srgb_to_oklab({double(e.red), double(e.green), double(e.blue)});
                size_t nearest = 0;
                for (size_t k = 1; k < written.size(); ++k) {
                    if (squared_distance(lab, written[k]) < squared_distance(lab, written[nearest])) {
                        nearest = k;
                    }
                }
                if (limit == 80 && e.count > 0) {
                    continue;
                }
                EXPECT_EQ(result.category[i], static_cast<int>(nearest) + 1)
                    << "seed " << seed << ", K " << limit << ", index " << i << (e.count == 0 ? " (count 0)" : "");
            }
        }
    }
}

TEST(Categorise, WrittenCategoriesLieAtLeastAJustNoticeableDifferenceApart)
{
    // A smooth ramp of 256 shades, where K = 80 would be far more categories than anyone
    // could tell apart, and random palettes.
    HistogramInput ramp;
    ramp.category_limit = 80;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        const int v = static_cast<int>(i);
        // The shades run from (0, 20, 200) at index 0 to (255, 211, 47) at index 255, with uneven
        // counts between 1 and 101.
        ramp.entries[i] = {v, (v * 3) / 4 + 20, 200 - (v * 3) / 5, static_cast<int64_t>(1 + (i * 37) % 101)};
    }
    // Staying well below the limit of 80 shows that the spacing rule, not the limit, decides the
    // number of categories.
    EXPECT_LT(categorise_palette(ramp).count, 40);
    for (const HistogramInput& input : {ramp, random_palette(81, 80), random_palette(82, 32)}) {
        const Categorisation result = categorise_palette(input);
        for (size_t p = 0; p < result.colour.size(); ++p) {
            for (size_t q = p + 1; q < result.colour.size(); ++q) {
                // The small allowance lets a pair fall short of the threshold by up to 0.0001.
                EXPECT_GE(std::sqrt(squared_distance(srgb_to_oklab(result.colour[p]), srgb_to_oklab(result.colour[q]))),
                          NEAR_DUPLICATE_DISTANCE - 1e-4)
                    << p + 1 << " and " << q + 1;
            }
        }
    }
}

TEST(Categorise, ResultDoesNotDependOnPaletteOrderOrOnTheScaleOfCounts)
{
    // K = 16: more inks than categories, the search answers; K = 80: the inks are found.
    for (const auto& [seed, limit] : {std::pair{61u, 16}, std::pair{62u, 16}, std::pair{63u, 80}, std::pair{64u, 80}}) {
        const HistogramInput input = random_palette(seed, limit);
        const Categorisation result = categorise_palette(input);

        std::array<size_t, PALETTE_SIZE> order{};
        std::iota(order.begin(), order.end(), size_t{0});
        ProjectRandom random(seed + 1000);
        for (size_t i = PALETTE_SIZE - 1; i > 0; --i) {
            std::swap(order[i], order[random.below(static_cast<uint32_t>(i + 1))]);
        }
        HistogramInput shuffled = input;
        for (size_t i = 0; i < PALETTE_SIZE; ++i) {
            shuffled.entries[order[i]] = input.entries[i];
        }
        const Categorisation from_shuffled = categorise_palette(shuffled);
        ASSERT_EQ(from_shuffled.count, result.count);
        for (size_t k = 0; k < static_cast<size_t>(result.count); ++k) {
            EXPECT_EQ(from_shuffled.colour[k].red, result.colour[k].red);
            EXPECT_EQ(from_shuffled.colour[k].green, result.colour[k].green);
            EXPECT_EQ(from_shuffled.colour[k].blue, result.colour[k].blue);
        }
        for (size_t i = 0; i < PALETTE_SIZE; ++i) {
            EXPECT_EQ(from_shuffled.category[order[i]], result.category[i]) << i;
        }

        // Not only the same text: the same numbers to the last bit.
        for (const int64_t factor : {int64_t{3}, int64_t{7}, int64_t{1000}}) {
            HistogramInput scaled = input;
            for (PaletteCount& e : scaled.entries) {
                e.count *= factor;
            }
            const Categorisation from_scaled = categorise_palette(scaled);
            ASSERT_EQ(from_scaled.count, result.count) << factor;
            EXPECT_EQ(from_scaled.category, result.category) << factor;
            for (size_t k = 0; k < static_cast<size_t>(result.count); ++k) {
                EXPECT_EQ(from_scaled.colour[k].red, result.colour[k].red) << factor;
                EXPECT_EQ(from_scaled.colour[k].green, result.colour[k].green) << factor;
                EXPECT_EQ(from_scaled.colour[k].blue, result.colour[k].blue) << factor;
            }
        }
    }
}

TEST(Categorise, CategoriesAreNumberedByFallingWeight)
{
    for (const auto& [seed, limit] : {std::pair{71u, 20}, std::pair{72u, 20}, std::pair{73u, 80}, std::pair{74u, 80}}) {
        const HistogramInput input = random_palette(seed, limit);
        const std::vector<int64_t> weights = category_weights(input, categorise_palette(input));
        EXPECT_TRUE(std::is_sorted(weights.rbegin(), weights.rend())) << "seed " << seed;
    }
}

// A limit of 80 leaves room for all three colours, so only the merging of near-identical shades
// can bring the count down to two.
TEST(Categorise, ShadesAJustNoticeableDifferenceApartBecomeOneCategory)
{
    // Two shades one display step apart (about 0.01 in Oklab) and a distinct blue: with K
    // 80 they are still one category.
    const HistogramInput input = palette_of({{200, 120, 40, 500}, {204, 120, 40, 300}, {40, 60, 200, 100}}, 80);
    const Categorisation result = categorise_palette(input);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.category[0], result.category[1]);
    EXPECT_NE(result.category[0], result.category[2]);
}

// The five paper shades total 300000 pixels and the six inks only 195, so merging an ink would
// barely raise the total error. With K = 8 the expected seven categories are one for the paper and
// one for each ink.
TEST(Categorise, SmallLegendColoursBesideALargeOneAreNotSwallowed)
{
    // Paper in many pixels with scanner shades around it, and six small legend inks.
    HistogramInput input = palette_of(
        {{240, 236, 224, 200000}, {236, 232, 220, 30000}, {244, 240, 228, 30000}, {240, 232, 224, 20000},
         {236, 236, 228, 20000}, {200, 40, 40, 40}, {40, 120, 200, 25}, {60, 160, 80, 30}, {150, 80, 160, 20},
         {240, 140, 50, 35}, {30, 70, 60, 45}},
        8, {240, 236, 224, 0});
    const Categorisation result = categorise_palette(input);
    ASSERT_EQ(result.count, 7);
    // Indices 5 to 10 are the inks and 0 to 4 the paper shades, so each ink is checked against
    // both the paper and the other inks.
    for (size_t ink = 5; ink < 11; ++ink) {
        for (size_t other = 0; other < 11; ++other) {
            if (other != ink) {
                EXPECT_NE(result.category[ink], result.category[other]) << ink << " and " << other;
            }
        }
    }
    for (size_t shade = 1; shade < 5; ++shade) {
        EXPECT_EQ(result.category[shade], result.category[0]) << shade;
    }
}

// The two heavy counts sum to 4294967294, beyond a signed 32-bit integer, so a narrow total would
// overflow.
TEST(Categorise, CountsUpToTheSigned32BitRangeAreWeighedExactly)
{
    // Two heavy colours and one light: with K = 2 the light one must join the nearer heavy
    // one, and each heavy colour keeps its own colour to print precision.
    const HistogramInput input =
        palette_of({{252, 0, 0, 2147483647}, {0, 0, 252, 2147483647}, {240, 20, 20, 1}}, 2, {252, 0, 0, 0});
    const Categorisation result = categorise_palette(input);
    ASSERT_EQ(result.count, 2);
    EXPECT_EQ(result.category[2], result.category[0]);
    EXPECT_NE(result.category[1], result.category[0]);
    // The heavy colours differ in category weight by a single count, so red is looked up through
    // its entry rather than by a fixed number. The light colour pulls the centroid by roughly one
    // part in two billion, far inside the tolerance.
    const SrgbColour red = result.colour[static_cast<size_t>(result.category[0] - 1)];
    EXPECT_NEAR(red.red, 252.0, 1e-5);
}

// A printed picture's palette as a scan gives it: each ink with scanner shades a display step
// around it, and the colours that mix two of them in light (halftone dots with paper
// between, blurred edges) along the segments between, each lighter than both ends. More
// colours than K = 80, so that the categoriser has to find the inks.
struct PrintedPalette {
    HistogramInput input;
    std::vector<int> ink_of; // the ink each listed colour is made of mostly (index into the inks)
    std::vector<bool> own;   // an ink or one of its shades, not a mixture
    std::vector<size_t> ink_index; // the palette index of each ink itself
    size_t listed = 0;
};

static double to_light(int component)
{
    return srgb_to_linear(static_cast<double>(component));
}

// Colour a with the share t of colour b, mixed in light, and the count given.
static TestColour mixed_in_light(const TestColour& a, const TestColour& b, double t, int64_t count)
{
    const auto mix = [t](int x, int y) {
        return static_cast<int>(std::lround(linear_to_srgb((1 - t) * to_light(x) + t * to_light(y))));
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), count};
}

// `touch(k, m)`: whether inks k and m meet on the sheet, so that their mixtures are printed.
static PrintedPalette printed_palette(const std::vector<TestColour>& inks, bool every_neighbour,
                                      const std::vector<double>& shares,
                                      const std::function<bool(size_t, size_t)>& touch = {})
{
    PrintedPalette p;
    std::vector<TestColour> colours;
    const auto add = [&](TestColour c, int ink, bool own) {
        colours.push_back(c);
        p.ink_of.push_back(ink);
        p.own.push_back(own);
    };
    for (size_t k = 0; k < inks.size(); ++k) {
        const TestColour& ink = inks[k];
        p.ink_index.push_back(colours.size());
        add(ink, static_cast<int>(k), true);
        for (int dr = -4; dr <= 4; dr += 4) {
            for (int dg = -4; dg <= 4; dg += 4) {
                for (int db = -4; db <= 4; db += 4) {
                    const int steps = (dr != 0) + (dg != 0) + (db != 0);
                    if (steps == 0 || (!every_neighbour && steps > 1)) {
                        continue;
                    }
                    add({std::clamp(ink.red + dr, 0, 252), std::clamp(ink.green + dg, 0, 252),
                         std::clamp(ink.blue + db, 0, 252), std::max<int64_t>(1, ink.count / (8 * steps))},
                        static_cast<int>(k), true);
                }
            }
        }
    }
    for (size_t k = 0; k < inks.size(); ++k) {
        for (size_t m = k + 1; m < inks.size(); ++m) {
            if (touch && !touch(k, m)) {
                continue;
            }
            for (const double t : shares) {
                const int64_t light = std::max<int64_t>(1, std::min(inks[k].count, inks[m].count) / 40);
                add(mixed_in_light(inks[k], inks[m], t, light), static_cast<int>(t < 0.5 ? k : m), false);
            }
        }
    }
    p.listed = colours.size();
    EXPECT_LE(p.listed, PALETTE_SIZE);
    p.input.category_limit = 80;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        const TestColour& c = colours[i < colours.size() ? i : 0];
        p.input.entries[i] = {c.red, c.green, c.blue, i < colours.size() ? c.count : 0};
    }
    return p;
}

static const std::vector<double> NINE_SHARES{0.1, 0.2, 0.3, 0.4, 0.45, 0.6, 0.7, 0.8, 0.9};

TEST(Categorise, MixturesGoToTheInksTheyAreMadeOf)
{
    // Paper and two inks, with their shades and the mixtures along all three segments.
    const PrintedPalette p =
        printed_palette({{244, 240, 228, 6000}, {32, 72, 168, 1500}, {208, 36, 40, 1000}}, true, NINE_SHARES);
    const Categorisation result = categorise_palette(p.input);
    ASSERT_EQ(result.count, 3);
    for (size_t i = 0; i < p.listed; ++i) {
        EXPECT_EQ(result.category[i], result.category[p.ink_index[static_cast<size_t>(p.ink_of[i])]])
            << "colour " << i << (p.own[i] ? " (a shade)" : " (a mixture)");
    }
}

TEST(Categorise, ARareDistinctInkKeepsItsCategory)
{
    // A road ink at 1 % of the pixels, far from paper, forest and water and from every
    // segment between them.
    const PrintedPalette p = printed_palette(
        {{244, 240, 228, 6000}, {120, 180, 90, 2000}, {150, 200, 232, 1800}, {212, 28, 24, 100}}, true, NINE_SHARES);
    const Categorisation result = categorise_palette(p.input);
    ASSERT_EQ(result.count, 4);
    const int road = result.category[p.ink_index[3]];
    for (size_t i = 0; i < p.listed; ++i) {
        if (p.own[i]) {
            EXPECT_EQ(result.category[i] == road, p.ink_of[i] == 3) << "colour " << i;
        }
    }
}

// Each ink of a made palette in a category of its own, with its shades.
static void expect_every_ink_its_own_category(const PrintedPalette& p, const Categorisation& result, size_t inks)
{
    for (size_t i = 0; i < p.listed; ++i) {
        if (p.own[i]) {
            EXPECT_EQ(result.category[i], result.category[p.ink_index[static_cast<size_t>(p.ink_of[i])]]) << "colour " << i;
        }
    }
    for (size_t k = 0; k < inks; ++k) {
        for (size_t m = 0; m < k; ++m) {
            EXPECT_NE(result.category[p.ink_index[k]], result.category[p.ink_index[m]]) << "inks " << m << ", " << k;
        }
    }
}

TEST(Categorise, TheNumberOfCategoriesFollowsThePicture)
{
    // The same K = 80, a sheet of 5 inks and one of 10: as many categories as inks.
    const std::vector<TestColour> ten{{244, 240, 228, 9000}, {120, 180, 90, 2000}, {150, 200, 232, 1800},
                                      {236, 220, 140, 1500}, {212, 28, 24, 300},   {204, 168, 164, 1200},
                                      {20, 64, 176, 250},    {112, 64, 24, 200},   {12, 12, 16, 400},
                                      {104, 32, 120, 150}};
    for (const size_t inks : {size_t{5}, size_t{10}}) {
        const PrintedPalette p =
            printed_palette(std::vector<TestColour>(ten.begin(), ten.begin() + static_cast<long>(inks)), inks == 5,
                            inks == 5 ? std::vector<double>{0.2, 0.4, 0.6, 0.8} : std::vector<double>{0.25, 0.5, 0.75});
        const Categorisation result = categorise_palette(p.input);
        EXPECT_EQ(result.count, static_cast<int>(inks)) << inks << " inks";
        SCOPED_TRACE(std::to_string(inks) + " inks");
        expect_every_ink_its_own_category(p, result, inks);
    }
}

TEST(Categorise, AnInkAloneNearTheSegmentOfTwoOthersIsNoMixtureOfThem)
{
    // A map's boundary purple lies within 0.015 of the mixture in light of the river's blue
    // and the road's red, and weighs less than both; but those two never meet it on the
    // sheet: every line lies on paper, so the only mixtures are with the paper, and no colour
    // lies on the way from the purple to the blue or to the red.
    const PrintedPalette p = printed_palette(
        {{248, 248, 244, 40000}, {64, 132, 216, 300}, {228, 76, 64, 600}, {172, 112, 176, 150}}, true, NINE_SHARES,
        [](size_t k, size_t) { return k == 0; });
    const Categorisation result = categorise_palette(p.input);
    ASSERT_EQ(result.count, 4);
    expect_every_ink_its_own_category(p, result, 4);
}

TEST(Categorise, AThinLinesEdgeColoursGoToItsInkEvenWhenTheyOutweighIt)
{
    // A boundary line on a whole sheet is mostly edge: its purple with 7 % of the paper
    // outweighs the full purple, and lies, as the full purple does, near the mixture of the
    // river's blue and the road's red, which here do meet (their mixtures are printed). The
    // edge colour is nearly all purple: it goes with the purple, not with the blue or the red.
    const TestColour paper{248, 248, 244, 40000};
    const TestColour purple{164, 84, 170, 150};
    const TestColour edge = mixed_in_light(purple, paper, 0.07, 400);
    const PrintedPalette p =
        printed_palette({paper, {64, 132, 216, 3000}, {228, 76, 64, 6000}, purple, edge}, true, NINE_SHARES,
                        [](size_t k, size_t m) { return k == 0 || (k == 1 && m == 2) || (k == 3 && m == 4); });
    const Categorisation result = categorise_palette(p.input);
    EXPECT_EQ(result.count, 4);
    const int line = result.category[p.ink_index[3]];
    EXPECT_EQ(result.category[p.ink_index[4]], line);
    EXPECT_NE(result.category[p.ink_index[1]], line);
    EXPECT_NE(result.category[p.ink_index[2]], line);
}

TEST(Categorise, AScreenRemnantGoesToItsTintWhenColoursLeadFromOneToTheOther)
{
    // A coarse screen the descreen left partly in place: beside the even tint, a pile of
    // pixels towards the colour of its dots, a sixth of the tint and 1 % of the picture,
    // 0.1 away from it on the line from the paper through the tint (the tint is that colour
    // mixed with paper). Partly descreened pixels lie all the way between: one class. The same
    // peak with nothing between it and the tint (a line ink of the tint's hue, printed on
    // paper only) keeps a category of its own.
    const TestColour paper{248, 248, 244, 40000};
    const TestColour dots{112, 188, 96, 300};
    const TestColour tint = mixed_in_light(dots, paper, 0.25, 2000);
    for (const bool trail : {true, false}) {
        const PrintedPalette p = printed_palette({paper, tint, dots}, true, NINE_SHARES,
                                                 [&](size_t k, size_t) { return trail || k == 0; });
        const Categorisation result = categorise_palette(p.input);
        if (trail) {
            EXPECT_EQ(result.count, 2);
            for (size_t i = 0; i < p.listed; ++i) {
                if (p.own[i]) {
                    EXPECT_EQ(result.category[i] == result.category[p.ink_index[0]], p.ink_of[i] == 0) << "colour " << i;
                }
            }
        } else {
            EXPECT_EQ(result.count, 3);
            expect_every_ink_its_own_category(p, result, 3);
        }
    }
}

TEST(Categorise, AFewPixelsOfACoarseScreenLeftBesideATintGoToIt)
{
    // Beyond the remnant of the test above, a coarse screen leaves single colours of a few
    // pixels: 4 of 45 000, 0.06 from the nearest colour of the tint's dots but 0.16 from the
    // tint itself, with nothing between them, too few for the density to lead anywhere. A
    // trace of the tint, not a class. (Small inks far from every other colour keep theirs:
    // `SmallLegendColoursBesideALargeOneAreNotSwallowed`.)
    const TestColour paper{248, 248, 244, 40000};
    const TestColour dots{112, 188, 96, 300};
    PrintedPalette p = printed_palette({paper, mixed_in_light(dots, paper, 0.25, 2000), dots}, true, NINE_SHARES);
    const size_t trace = p.listed;
    p.input.entries[trace] = {120, 160, 60, 4};
    const Categorisation result = categorise_palette(p.input);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.category[trace], result.category[p.ink_index[1]]);
}

TEST(Categorise, APaleTintWithAShareOfThePictureIsNoSatelliteOfThePaper)
{
    // A legend's pale field tint, 0.053 from the paper (under three bandwidths) and a
    // fourteenth of its weight, but 7 % of the picture: a swatch of its own (beside the
    // lettering's black).
    const PrintedPalette p =
        printed_palette({{248, 248, 244, 12000}, {244, 236, 204, 900}, {12, 12, 16, 600}}, true, NINE_SHARES);
    const Categorisation result = categorise_palette(p.input);
    ASSERT_EQ(result.count, 3);
    expect_every_ink_its_own_category(p, result, 3);
}

TEST(Categorise, APeakSplitOffASmallInksCloudJoinsItWhenColoursLeadFromOneToTheOther)
{
    // A legend's boundary sample: a few hundred pixels of purple whose colours the import
    // placed in two piles 0.06 apart (well over the bandwidth), with a few of its pixels on
    // the way between them: one ink. The same two piles with nothing between them are two.
    // (The second pile is bluer, well off the segment from the first to the paper: a pile
    // that is the first with a little paper is its edge colour, one ink either way.)
    const TestColour paper{248, 248, 244, 40000};
    const TestColour black{12, 12, 16, 3000};
    const TestColour deep{164, 84, 168, 200};
    const TestColour pale{168, 100, 204, 280};
    for (const bool between : {true, false}) {
        const PrintedPalette p = printed_palette({paper, black, deep, pale}, true, NINE_SHARES, [&](size_t k, size_t m) {
            return k == 0 || (between && k == 2 && m == 3);
        });
        const Categorisation result = categorise_palette(p.input);
        EXPECT_EQ(result.count, between ? 3 : 4) << (between ? "colours between" : "nothing between");
        EXPECT_EQ(result.category[p.ink_index[2]] == result.category[p.ink_index[3]], between);
    }
}
