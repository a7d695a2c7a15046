#include "swatch_panels.h"

#include <algorithm>

#include "colour_clamps.h"
#include "display.h"

namespace {

constexpr int32_t SCREEN_WIDTH = 320;
constexpr int32_t SCREEN_HEIGHT = 200;

int16_t position_register(const PaletteOrder& order, int32_t position)
{
    return order.indices[static_cast<size_t>(position)];
}

}  // namespace

PanelLayout lay_out_panels(int16_t etalon_count, int16_t category_count)
{
    const int32_t swatches = etalon_count + category_count;
    PanelLayout layout;
    // The tables hold at most 110 swatches, which stop the loop at a cell of
    // 11 pixels; the cell never shrinks below one pixel whatever the count,
    // and the columns are held by the width of the screen.
    while (layout.cell_size > 1) {
        if ((SCREEN_HEIGHT / layout.cell_size - 2) * layout.columns > swatches)
            break;
        if ((layout.columns + 2) * layout.cell_size + PANEL_LEFT < SCREEN_WIDTH)
            ++layout.columns;
        else
            --layout.cell_size;
    }
    return layout;
}

int16_t panel_rows(int16_t count, int16_t columns)
{
    return static_cast<int16_t>(count / columns + (count % columns != 0 ? 1 : 0));
}

SwatchCell etalon_cell(int16_t k, const PanelLayout& layout)
{
    const int32_t row = k / layout.columns + 1;
    const int32_t column = k % layout.columns + 1;
    return {static_cast<int16_t>(row * layout.cell_size),
            static_cast<int16_t>(PANEL_LEFT + column * layout.cell_size)};
}

SwatchCell category_cell(int16_t k, int16_t etalon_count, const PanelLayout& layout)
{
    const int32_t row = k / layout.columns + 1;
    const int32_t column = k % layout.columns + 1;
    const int32_t etalon_rows = panel_rows(etalon_count, layout.columns);
    return {static_cast<int16_t>((etalon_rows + 1 + row) * layout.cell_size),
            static_cast<int16_t>(PANEL_LEFT + column * layout.cell_size)};
}

bool cell_hit(const SwatchCell& cell, int16_t cell_size, int32_t x, int32_t y)
{
    return cell.left <= x && x < cell.left + cell_size - 1 && cell.top <= y && y < cell.top + cell_size - 1;
}

SwatchRegisters assign_swatch_registers(const PaletteOrder& order, int16_t etalon_count, int16_t category_count)
{
    // The counts are held to the tables, so every position stays below
    // 16 + 30 + 80 + 3 = 129.
    const int16_t ne = std::clamp<int16_t>(etalon_count, 0, ETALON_TABLE_SIZE);
    const int16_t nc = std::clamp<int16_t>(category_count, 0, CATEGORY_TABLE_SIZE);
    SwatchRegisters registers;
    for (int16_t k = 0; k < ne; ++k)
        registers.etalons[static_cast<size_t>(k)] = position_register(order, FIRST_SWATCH_POSITION + k);
    for (int16_t k = 0; k < nc; ++k)
        registers.categories[static_cast<size_t>(k)] = position_register(order, FIRST_SWATCH_POSITION + ne + k);
    registers.highlight_position = static_cast<int16_t>(FIRST_SWATCH_POSITION + ne + nc + 1);
    registers.reload_threshold = static_cast<int16_t>(FIRST_SWATCH_POSITION + ne + nc + 2);
    return registers;
}

int16_t shown_category(const CategorySet& categories, size_t index)
{
    if (categories.count < 1)
        return -1;
    const double k = float_min(static_cast<float>(categories.category[index]), static_cast<float>(categories.count - 1));
    // The reader keeps every number inside the table; one below 0 cannot
    // come from it, and would still not index outside.
    return k < 0 ? int16_t{0} : static_cast<int16_t>(k);
}

void build_palette_bytes(const CategorySet& categories, std::array<uint8_t, PALETTE_BLOCK_SIZE>& bytes)
{
    for (size_t i = 0; i < 256; ++i) {
        const int16_t k = shown_category(categories, i);
        if (k < 0)
            continue;
        const RgbColour& colour = categories.colours[static_cast<size_t>(k)];
        bytes[3 * i] = palette_byte(colour.r);
        bytes[3 * i + 1] = palette_byte(colour.g);
        bytes[3 * i + 2] = palette_byte(colour.b);
    }
}

void load_category_colour(const SwatchRegisters& registers, const PaletteOrder& order,
                          const CategorySet& categories, int16_t category, uint32_t value)
{
    if (category < 0 || category >= categories.count || category >= CATEGORY_TABLE_SIZE)
        return;
    set_colour_register(registers.categories[static_cast<size_t>(category)], value);
    // A palette index whose number lies above the count shows the last
    // category, as the palette block written on F10 has it, so it follows
    // that category here too.
    for (int32_t j = registers.reload_threshold + 1; j < 256; ++j) {
        const size_t index = order.indices[static_cast<size_t>(j)];
        if (shown_category(categories, index) == category)
            set_colour_register(static_cast<int>(index), value);
    }
}
