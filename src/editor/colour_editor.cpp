#include "colour_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "colour_clamps.h"
#include "colour_files.h"
#include "configuration.h"
#include "cp866_literal.h"
#include "display.h"
#include "handoff_state.h"
#include "image_file.h"
#include "input.h"
#include "message_row.h"
#include "pick_loop.h"
#include "pixel_window.h"
#include "swatch_panels.h"
#include "view_render.h"
#include "view_state.h"

namespace {

constexpr const char* CONFIGURATION_FILE = "tavro.cfg";
constexpr const char* NEW_ETALON_FILE = "tavronew.etl";

// Result codes of the pick loop that the editor acts on.
constexpr int32_t PICK_ENTER = 13, PICK_ESC = 27, PICK_SPACE = 32, PICK_PLUS = 43, PICK_MINUS = 45,
                  PICK_CAPITAL_F = 70;
constexpr int32_t PICK_F10 = 68, PICK_INS = 82, PICK_DEL = 83;

// The image view, one column to its right and the strip below it: a press
// there picks the category of the pixel under it.
constexpr int32_t IMAGE_AREA_LAST_COLUMN = 200;
constexpr int32_t IMAGE_AREA_LAST_ROW = 198;

// The categoriser's result and the etalons stay from one editor call to the
// next: what a file does not supply keeps its earlier value.
CategorySet categoriser_result;
EtalonSet etalon_set;

// What show_editor_message prints once the legend is back, on one row of
// the 40 columns of the 256-colour screen.
constexpr size_t MESSAGE_COLUMNS = 40;
std::string pending_message;

enum class ActivePanel { categories = 0, etalons = 1 };

struct Editor {
    std::string image_path;
    int16_t category_count = 0;  // NC
    int16_t etalon_count = 0;    // NE, never above NC
    PanelLayout layout;
    SwatchRegisters registers;
    std::array<RgbColour, CATEGORY_TABLE_SIZE> edited{};  // what the category swatches show
    std::array<SwatchCell, ETALON_TABLE_SIZE> etalon_cells{};
    std::array<SwatchCell, CATEGORY_TABLE_SIZE> category_cells{};
    ActivePanel active = ActivePanel::categories;
    int16_t selected_category = 0;
    int16_t selected_etalon = 0;
    RgbColour current_colour{};
    std::array<uint8_t, PALETTE_BLOCK_SIZE> palette_bytes{};
    // The latest write of each file failed.
    bool image_palette_failed = false;
    bool etalon_file_failed = false;

    size_t categories() const { return static_cast<size_t>(category_count); }
    size_t etalons() const { return static_cast<size_t>(etalon_count); }
};

void load_all_registers(const std::array<uint8_t, PALETTE_BLOCK_SIZE>& bytes)
{
    // The one table the editor obtains for itself; without it the image
    // keeps its earlier colours except where swatches borrow registers.
    const std::unique_ptr<uint32_t[]> table(new (std::nothrow) uint32_t[256]);
    if (!table)
        return;
    for (size_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint32_t>(bytes[3 * i] >> 2) | static_cast<uint32_t>(bytes[3 * i + 1] >> 2) << 8 |
                   static_cast<uint32_t>(bytes[3 * i + 2] >> 2) << 16;
    load_colour_registers(table.get());
}

void draw_swatch(int colour_register, const RgbColour& colour, const SwatchCell& cell, int16_t cell_size)
{
    set_colour_register(colour_register, register_value(colour));
    set_draw_colour(colour_register);
    draw_rectangle(3, cell.left, cell.top, cell.left + cell_size - 1, cell.top + cell_size - 1);
}

void draw_panels(const Editor& e)
{
    hide_mouse_cursor();
    for (size_t k = 0; k < e.etalons(); ++k)
        draw_swatch(e.registers.etalons[k], etalon_set.colours[k], e.etalon_cells[k], e.layout.cell_size);
    for (size_t k = 0; k < e.categories(); ++k)
        draw_swatch(e.registers.categories[k], e.edited[k], e.category_cells[k], e.layout.cell_size);
    show_mouse_cursor();
}

void enter_editor(Editor& e, const std::string& etalon_path)
{
    read_configuration(CONFIGURATION_FILE);
    // The category count is the configured one until tavro.pr1 says
    // otherwise, so a missing file leaves the configured number.
    categoriser_result.count = std::clamp<int16_t>(initial_category_count, 0, CATEGORY_TABLE_SIZE);
    read_categoriser_result(CATEGORISER_RESULT_FILE, categoriser_result);
    e.category_count = categoriser_result.count;

    // Without a category there is no colour to show: the registers keep the
    // image's colours.
    if (e.category_count >= 1) {
        build_palette_bytes(categoriser_result, e.palette_bytes);
        load_all_registers(e.palette_bytes);
    }

    const int16_t read_count = read_etalon_file(etalon_path, etalon_set.colours);
    e.etalon_count =
        static_cast<int16_t>(float_min(static_cast<float>(read_count), static_cast<float>(e.category_count)));
    etalon_set.count = e.etalon_count;
    etalon_count = e.etalon_count;

    e.layout = lay_out_panels(e.etalon_count, e.category_count);
    e.registers = assign_swatch_registers(palette_order, e.etalon_count, e.category_count);
    for (int16_t k = 0; k < e.etalon_count; ++k)
        e.etalon_cells[static_cast<size_t>(k)] = etalon_cell(k, e.layout);
    for (int16_t k = 0; k < e.category_count; ++k)
        e.category_cells[static_cast<size_t>(k)] = category_cell(k, e.etalon_count, e.layout);

    for (size_t k = 0; k < CATEGORY_TABLE_SIZE; ++k) {
        const RgbColour& colour = categoriser_result.colours[k];
        e.edited[k] = {static_cast<float>(palette_byte(colour.r)), static_cast<float>(palette_byte(colour.g)),
                       static_cast<float>(palette_byte(colour.b))};
    }

    draw_panels(e);

    // render_view reads the image through this stream while the editor pans
    // and zooms; without it the view is simply not redrawn.
    image_file.image_stream.reset(std::fopen(e.image_path.c_str(), "rb"));
    if (image_file.image_stream)
        std::fseek(image_file.image_stream.get(), saved_read_position, SEEK_SET);

    e.selected_category = 0;
    e.selected_etalon = 0;
    e.active = ActivePanel::categories;
    e.current_colour = etalon_set.colours[0];
}

// The colour of the selected etalon becomes the one to give; false when
// there is no etalon to take it from.
bool take_etalon_colour(Editor& e)
{
    if (e.etalon_count < 1)
        return false;
    e.current_colour = etalon_set.colours[static_cast<size_t>(e.selected_etalon)];
    return true;
}

// From the etalon panel: the selected category takes current_colour, on its
// swatch and in the image; then back to the category panel. From the
// category panel: on to the etalon panel. `colour_given` is false when
// current_colour holds nothing to give (no etalon).
void apply_colour(Editor& e, bool colour_given)
{
    hide_mouse_cursor();
    if (e.active == ActivePanel::etalons) {
        if (colour_given && e.selected_category < e.category_count) {
            load_category_colour(e.registers, palette_order, categoriser_result, e.selected_category,
                                 register_value(e.current_colour));
            e.edited[static_cast<size_t>(e.selected_category)] = e.current_colour;
        }
        e.active = ActivePanel::categories;
    } else {
        e.active = ActivePanel::etalons;
    }
    show_mouse_cursor();
}

void commit_categories(Editor& e)
{
    for (size_t k = 0; k < e.categories(); ++k)
        categoriser_result.colours[k] = e.edited[k];
    build_palette_bytes(categoriser_result, e.palette_bytes);
}

// The palette block first, then tavronew.etl. Without categories there is
// no palette to write, and the image keeps its own.
void save_results(Editor& e)
{
    e.image_palette_failed = e.category_count >= 1 && !write_image_palette(e.image_path, e.palette_bytes);
    e.etalon_file_failed = !write_etalon_file(NEW_ETALON_FILE, e.etalon_count, etalon_set.colours);
}

void redraw_view(int16_t kind, int16_t code)
{
    hide_mouse_cursor();
    apply_view_key(kind, code);
    render_view(view_state.origin_y, view_state.origin_x, pixel_window, image_file.row_offsets,
                image_file.read_buffer);
    show_mouse_cursor();
}

void press(Editor& e, int32_t result, ActivePanel previous_panel, int16_t previous_category,
           int16_t previous_etalon)
{
    const int32_t x = pick_column(result);
    const int32_t y = pick_row(result);

    if (x >= 0 && x <= IMAGE_AREA_LAST_COLUMN && y >= 0 && y <= IMAGE_AREA_LAST_ROW) {
        hide_mouse_cursor();
        const int p = read_pixel(x, y);
        // A number in tavro.pr1 above the count gives the pixel the last
        // category's colour (the palette is built that way), so the press
        // selects that last category: the selection stays a swatch there is.
        if (p >= 0 && e.category_count >= 1)
            e.selected_category = std::min<int16_t>(categoriser_result.category[static_cast<size_t>(p)],
                                                    static_cast<int16_t>(e.category_count - 1));
        e.active = ActivePanel::categories;
        show_mouse_cursor();
        return;
    }

    const int16_t cell_size = e.layout.cell_size;
    for (int16_t k = 0; k < e.etalon_count; ++k) {
        if (!cell_hit(e.etalon_cells[static_cast<size_t>(k)], cell_size, x, y))
            continue;
        e.active = ActivePanel::etalons;
        e.selected_etalon = k;
        if (previous_panel == ActivePanel::etalons && previous_etalon == k)
            apply_colour(e, take_etalon_colour(e));
        return;
    }
    for (int16_t k = 0; k < e.category_count; ++k) {
        if (!cell_hit(e.category_cells[static_cast<size_t>(k)], cell_size, x, y))
            continue;
        e.active = ActivePanel::categories;
        e.selected_category = k;
        if (previous_panel == ActivePanel::categories && previous_category == k)
            apply_colour(e, take_etalon_colour(e));
        return;
    }
    // Between the panels, below them, on a cell's last row or column: as
    // Enter.
    apply_colour(e, take_etalon_colour(e));
}

int32_t pick(Editor& e)
{
    if (e.active == ActivePanel::etalons)
        return pick_swatch(std::span<const int16_t>(e.registers.etalons).first(e.etalons()), e.selected_etalon,
                           std::span<RgbColour>(etalon_set.colours).first(e.etalons()),
                           std::span<const SwatchCell>(e.etalon_cells).first(e.etalons()), HIGHLIGHT_COLOUR,
                           e.registers.highlight_position, e.layout.cell_size, true);
    return pick_swatch(std::span<const int16_t>(e.registers.categories).first(e.categories()),
                       e.selected_category, std::span<RgbColour>(e.edited).first(e.categories()),
                       std::span<const SwatchCell>(e.category_cells).first(e.categories()), HIGHLIGHT_COLOUR,
                       e.registers.highlight_position, e.layout.cell_size, false);
}

void run_editor_loop(Editor& e)
{
    for (;;) {
        const ActivePanel previous_panel = e.active;
        const int16_t previous_category = e.selected_category;
        const int16_t previous_etalon = e.selected_etalon;

        const int32_t result = pick(e);
        if (is_mouse_pick(result)) {
            press(e, result, previous_panel, previous_category, previous_etalon);
            continue;
        }
        switch (result) {
        case PICK_ENTER:
            apply_colour(e, take_etalon_colour(e));
            break;
        case PICK_ESC:
            commit_categories(e);
            return;
        case PICK_SPACE: case PICK_PLUS: case PICK_MINUS:
            redraw_view(KIND_ORDINARY_KEY, static_cast<int16_t>(result));
            break;
        case PICK_CAPITAL_F:
            e.etalon_file_failed = !write_etalon_file(NEW_ETALON_FILE, e.etalon_count, etalon_set.colours);
            break;
        case PICK_F10:
            // The category colours are committed before the palette is
            // built from them and written, and the palette before the
            // etalons.
            commit_categories(e);
            save_results(e);
            return;
        case KEY_HOME: case KEY_UP: case KEY_PGUP: case KEY_LEFT: case KEY_RIGHT: case KEY_END:
        case KEY_DOWN: case KEY_PGDN: case KEY_CTRL_END: case KEY_CTRL_PGDN: case KEY_CTRL_HOME:
        case KEY_CTRL_PGUP:
            redraw_view(KIND_EXTENDED_KEY, static_cast<int16_t>(result));
            break;
        case PICK_INS:
            e.active = ActivePanel::categories;
            break;
        case PICK_DEL: {
            // The colour tavro.pr1 gave the category: the category colours
            // are committed only when the editor ends.
            const bool has_category = e.selected_category < e.category_count;
            if (has_category)
                e.current_colour = categoriser_result.colours[static_cast<size_t>(e.selected_category)];
            e.active = ActivePanel::etalons;
            apply_colour(e, has_category);
            break;
        }
        default:
            break;
        }
    }
}

void leave_editor()
{
    set_draw_colour(0);
    draw_rectangle(3, PANEL_LEFT, 0, 319, 199);
    if (image_file.image_stream) {
        const long position = std::ftell(image_file.image_stream.get());
        if (position >= 0)
            saved_read_position = static_cast<int32_t>(position);
    }
    close_image(image_file.image_stream);
}

std::string failure_message(const Editor& e)
{
    // Both names on the one row: the image's is the one shortened.
    if (e.image_palette_failed && e.etalon_file_failed) {
        const std::string last = std::string(", ") + NEW_ETALON_FILE;
        return fit_to_row(CP866("Не записаны "), e.image_path, MESSAGE_COLUMNS - last.size()) + last;
    }
    if (e.image_palette_failed)
        return fit_to_row(CP866("Не записан файл "), e.image_path, MESSAGE_COLUMNS);
    if (e.etalon_file_failed)
        return fit_to_row(CP866("Не записан файл "), NEW_ETALON_FILE, MESSAGE_COLUMNS);
    return {};
}

}  // namespace

void edit_category_colours(const std::string& image_path, const std::string& etalon_path)
{
    // The 16-colour screen has sixteen colour registers: too few to lend to
    // swatches and categories.
    if (video.mode != VGA_MODE) {
        pending_message = CP866("Цвета правятся только на экране VGA");
        return;
    }

    Editor e;
    e.image_path = image_path;
    enter_editor(e, etalon_path);
    run_editor_loop(e);
    leave_editor();
    pending_message = failure_message(e);
}

void show_editor_message()
{
    if (pending_message.empty())
        return;
    report_on_row_24(pending_message);
    pending_message.clear();
}
