#pragma once
// Where the colour editor's two swatch panels lie, which colour registers
// they borrow, and the palette that the category colours make.
#include <array>
#include <cstdint>

#include "colour_files.h"
#include "handoff_state.h"
#include "pick_loop.h"

// Both panels start one cell right of this column and one cell below the
// top of the screen.
inline constexpr int16_t PANEL_LEFT = 215;
// Palette order positions 0..15, the most common colours of the fragment,
// keep their image colours: the swatches borrow registers from 16 on.
inline constexpr int16_t FIRST_SWATCH_POSITION = 16;

struct PanelLayout {
    int16_t cell_size = 15;
    int16_t columns = 5;  // swatches a row, the same in both panels
};

// Starts from 5 columns of 15 pixels and, until the rows that fit below
// the top hold all the swatches, adds a column while the panels stay left
// of column 320, otherwise makes the cells a pixel smaller.
PanelLayout lay_out_panels(int16_t etalon_count, int16_t category_count);

int16_t panel_rows(int16_t count, int16_t columns);
SwatchCell etalon_cell(int16_t k, const PanelLayout& layout);
// Below the etalon panel, after one empty row of cells.
SwatchCell category_cell(int16_t k, int16_t etalon_count, const PanelLayout& layout);
// The cell's last column and last row do not count.
bool cell_hit(const SwatchCell& cell, int16_t cell_size, int32_t x, int32_t y);

struct SwatchRegisters {
    std::array<int16_t, ETALON_TABLE_SIZE> etalons{};
    std::array<int16_t, CATEGORY_TABLE_SIZE> categories{};
    int16_t highlight_position = 0;  // its palette index frames the selection
    int16_t reload_threshold = 0;    // positions past it follow their category's colour
};

// Etalon k borrows the register at palette order position 16 + k, category
// k the one at 16 + NE + k. Of the two positions after the swatches the
// second frames the selection; the third is the reload threshold.
SwatchRegisters assign_swatch_registers(const PaletteOrder& order, int16_t etalon_count, int16_t category_count);

// The category whose colour palette index `index` shows: its own, or the
// last one for a number above the count. -1 when there is no category.
int16_t shown_category(const CategorySet& categories, size_t index);

// 256 entries of R, G, B (0..255): each palette index in the colour of the
// category it shows. An index without any category keeps its bytes.
void build_palette_bytes(const CategorySet& categories, std::array<uint8_t, PALETTE_BLOCK_SIZE>& bytes);

// Gives `value` to the category's swatch register and to the registers of
// the palette indices of that category that sit past the reload threshold.
// The indices at positions 0..15, 16 + NE + NC and the threshold itself keep
// the colour loaded on entry; the swatch and highlight registers keep
// theirs.
void load_category_colour(const SwatchRegisters& registers, const PaletteOrder& order,
                          const CategorySet& categories, int16_t category, uint32_t value);
