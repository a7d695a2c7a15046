// The editor's panel layout, the registers its swatches borrow, the palette
// its categories make, and which registers a colour change reloads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scripted_screen.h"
#include "swatch_panels.h"

namespace {

std::string counts(int16_t etalons, int16_t categories)
{
    return std::to_string(etalons) + " etalons, " + std::to_string(categories) + " categories";
}

// Palette order position j holds palette index 255 - j, so that a position
// and an index are never the same number.
PaletteOrder reversed_order()
{
    PaletteOrder order;
    for (size_t j = 0; j < 256; ++j)
        order.indices[j] = static_cast<uint8_t>(255 - j);
    return order;
}

// Three categories: even indices in the first, odd ones in the second;
// index 200 in the third, and index 100 with the number 80 (above the
// count), which shows the third.
CategorySet three_categories()
{
    CategorySet set;
    set.count = 3;
    set.colours[0] = {300.7f, -4.0f, 63.9f};
    set.colours[1] = {1, 2, 3};
    set.colours[2] = {4.5f, 5, 6};
    for (size_t i = 0; i < 256; ++i)
        set.category[i] = static_cast<int16_t>(i % 2);
    set.category[200] = 2;
    set.category[100] = 79;
    return set;
}

}  // namespace

TEST(PanelLayout, GrowsColumnsThenShrinksCellsUntilTheSwatchesFit)
{
    const struct {
        int16_t etalons, categories;
        int16_t cell_size, columns;
    } cases[] = {
        {0, 0, 15, 5},    {1, 0, 15, 5},   {24, 30, 15, 5},  {0, 54, 15, 5},  // (13 - 2) * 5 = 55 > 54
        {0, 55, 14, 5},   // 215 + 7 * 15 = 320 leaves no room for a column: the cell shrinks
        {0, 71, 14, 6},   {0, 72, 13, 6},  // (14 - 2) * 6 = 72 is not more than 72
        {30, 80, 11, 7},  {10, 80, 13, 7}, {20, 60, 13, 7},
    };
    for (const auto& c : cases) {
        const PanelLayout layout = lay_out_panels(c.etalons, c.categories);
        EXPECT_EQ(layout.cell_size, c.cell_size) << counts(c.etalons, c.categories);
        EXPECT_EQ(layout.columns, c.columns) << counts(c.etalons, c.categories);
    }
}

TEST(PanelLayout, CellsStartOneCellInAndTheCategoriesAfterAnEmptyRow)
{
    const PanelLayout full{11, 7};
    const struct {
        bool etalon;
        int16_t k, etalons;
        PanelLayout layout;
        int16_t top, left;
    } cases[] = {
        {true, 0, 30, full, 11, 226},      {true, 6, 30, full, 11, 292},   {true, 7, 30, full, 22, 226},
        {true, 29, 30, full, 55, 237},     {false, 0, 30, full, 77, 226},  // 5 etalon rows, one empty
        {false, 79, 30, full, 198, 248},   // only the top two rows of this one are on the screen
        {false, 0, 7, full, 33, 226},      // 7 etalons fill one row exactly
        {false, 0, 8, full, 44, 226},      {false, 0, 0, full, 22, 226},
        {false, 6, 2, PanelLayout{15, 5}, 60, 245},
    };
    for (const auto& c : cases) {
        const SwatchCell cell = c.etalon ? etalon_cell(c.k, c.layout) : category_cell(c.k, c.etalons, c.layout);
        const std::string what = (c.etalon ? "etalon " : "category ") + std::to_string(c.k);
        EXPECT_EQ(cell.top, c.top) << what;
        EXPECT_EQ(cell.left, c.left) << what;
    }
    EXPECT_EQ(panel_rows(0, 7), 0);
    EXPECT_EQ(panel_rows(14, 7), 2);
    EXPECT_EQ(panel_rows(15, 7), 3);
}

TEST(PanelLayout, ACellIsHitWithoutItsLastColumnAndRow)
{
    const SwatchCell cell{20, 230};
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {230, 20, true},  {240, 30, true},  {241, 25, false}, {235, 31, false},
        {229, 25, false}, {235, 19, false}, {241, 31, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell_hit(cell, 12, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(SwatchRegisters, ComeFromPaletteOrderPositionsFromSixteenOn)
{
    const PaletteOrder order = reversed_order();
    const SwatchRegisters r = assign_swatch_registers(order, 2, 3);
    EXPECT_EQ(r.etalons[0], 255 - 16);
    EXPECT_EQ(r.etalons[1], 255 - 17);
    EXPECT_EQ(r.categories[0], 255 - 18);
    EXPECT_EQ(r.categories[2], 255 - 20);
    EXPECT_EQ(r.highlight_position, 22);  // 16 + NE + NC + 1
    EXPECT_EQ(r.reload_threshold, 23);

    const SwatchRegisters full = assign_swatch_registers(order, 30, 80);
    EXPECT_EQ(full.etalons[29], 255 - 45);
    EXPECT_EQ(full.categories[0], 255 - 46);
    EXPECT_EQ(full.categories[79], 255 - 125);
    EXPECT_EQ(full.highlight_position, 127);
    EXPECT_EQ(full.reload_threshold, 128);

    // Without etalons or categories nothing is borrowed but the two after.
    const SwatchRegisters none = assign_swatch_registers(order, 0, 0);
    EXPECT_EQ(none.highlight_position, 17);
    EXPECT_EQ(none.reload_threshold, 18);
}

TEST(CategoryPalette, EveryIndexTakesItsCategoryColourTruncatedToAByte)
{
    const CategorySet set = three_categories();
    EXPECT_EQ(shown_category(set, 0), 0);
    EXPECT_EQ(shown_category(set, 1), 1);
    EXPECT_EQ(shown_category(set, 200), 2);
    EXPECT_EQ(shown_category(set, 100), 2);  // number above the count: the last category

    std::array<uint8_t, PALETTE_BLOCK_SIZE> bytes{};
    build_palette_bytes(set, bytes);
    const struct {
        size_t index;
        uint8_t r, g, b;
    } cases[] = {
        {0, 44, 252, 63},  // 300.7 -> 300 -> 44; -4 -> 252; 63.9 -> 63
        {1, 1, 2, 3},
        {200, 4, 5, 6},
        {100, 4, 5, 6},
        {255, 1, 2, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytes[3 * c.index], c.r) << c.index;
        EXPECT_EQ(bytes[3 * c.index + 1], c.g) << c.index;
        EXPECT_EQ(bytes[3 * c.index + 2], c.b) << c.index;
    }

    // Without a category there is no colour to give: the bytes stay.
    CategorySet empty = set;
    empty.count = 0;
    std::array<uint8_t, PALETTE_BLOCK_SIZE> kept;
    kept.fill(77);
    build_palette_bytes(empty, kept);
    EXPECT_EQ(shown_category(empty, 0), -1);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](uint8_t b) { return b == 77; }));
}

TEST(CategoryColourChange, ReloadsOnlyThatCategoryPastTheThreshold)
{
    start_scripted_screen("");
    const PaletteOrder order = reversed_order();
    const CategorySet set = three_categories();
    const SwatchRegisters r = assign_swatch_registers(order, 2, 3);
    constexpr uint32_t NEW_COLOUR = 0x003F0000;

    struct Case {
        const char* what;
        int16_t category;
        std::set<int> changed;
    };
    std::set<int> even_past_threshold;
    // Positions 24 and up hold the indices 231 and down.
    for (int i = 0; i <= 231; i += 2)
        if (i != 100 && i != 200)
            even_past_threshold.insert(i);
    even_past_threshold.insert(255 - 18);  // the category's own swatch
    const Case cases[] = {
        // Kept: 254 (position 1, among the first 16), 238 and 236 (swatches
        // of etalon 1 and category 1), 234 (position 21 = 16 + NE + NC),
        // 232 (position 23, the threshold); the odd 233 is the highlight.
        {"first category", 0, even_past_threshold},
        // Index 100 carries a number above the count and shows the last
        // category, so it follows it.
        {"last category", 2, {255 - 20, 100, 200}},
        {"a category past the count", 3, {}},
        {"no category", -1, {}},
    };
    // Each register starts with a value of its own, 6 bits a component.
    const auto marker = [](int i) { return static_cast<uint32_t>((i & 0x3F) | (i >> 6) << 8); };
    for (const Case& c : cases) {
        for (int i = 0; i < 256; ++i)
            set_colour_register(i, marker(i));
        load_category_colour(r, order, set, c.category, NEW_COLOUR);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(video.registers[static_cast<size_t>(i)], c.changed.count(i) ? NEW_COLOUR : marker(i))
                << c.what << ", index " << i;
    }
}
