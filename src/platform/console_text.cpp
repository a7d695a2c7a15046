/*
 * Emulates a teletype on the graphics screen and passes text to standard output in the text mode.
 * console_write() picks the route by the mode last given to console_mode_changed(); on the
 * graphics route a byte either acts as a control character or is drawn by draw_glyph(). The shared
 * Console object holds the cursor, the fonts and a grid of cells recording which bytes still stand
 * on the screen, and scrolling shifts that grid together with the pixels. console_visible_text()
 * reads the text back from the grid, not from the pixels.
 */
#include "console_text.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/cp866.h"
#include "text/psf_font.h"
#include "text_format.h"
#include "video_adapter.h"

namespace {

struct ConsoleCell {
    uint8_t byte = ' ';
    bool visible = false;
};

struct Console {
    ConsoleFont font_8x8;
    ConsoleFont font_8x14;
    bool fonts_loaded = false;
    int mode = TEXT_MODE;
    int columns = 80;
    int cell_height = 8;
    int row = 0;  // 0-based
    int column = 0;
    std::array<std::array<ConsoleCell, 80>, CONSOLE_ROWS> cells{};
};

Console console;

const ConsoleFont& current_font()
{
    return console.mode == EGA_MODE ? console.font_8x14 : console.font_8x8;
}

void draw_glyph(uint8_t byte)
{
    const int x0 = console.column * 8, y0 = console.row * console.cell_height;
    // Without fonts, or without a glyph for the byte, the cell is filled with background, yet it
    // is still recorded below as visible text.
    const uint8_t* rows = console.fonts_loaded ? glyph_rows(current_font(), cp866_to_unicode(byte)) : nullptr;
    const ConsoleFont& font = current_font();
    for (int y = 0; y < console.cell_height; ++y) {
        const uint8_t bits = rows && y < font.height ? rows[y * font.bytes_per_row] : 0;
        uint8_t* line = &video.frame[static_cast<size_t>(y0 + y) * video.width + x0];
        // The highest bit is the leftmost pixel: 0x80 lights only x = 0.
        for (int x = 0; x < 8; ++x)
            line[x] = bits >> (7 - x) & 1 ? CONSOLE_TEXT_COLOUR : CONSOLE_BACKGROUND_COLOUR;
    }
    console.cells[console.row][console.column] = {byte, true};
    video.changed = true;
}

void scroll_up()
{
    // The teletype scrolls the whole screen by one text row; the new bottom
    // row is cleared to the background.
    const size_t row_bytes = static_cast<size_t>(video.width) * console.cell_height;
    std::memmove(video.frame.data(), video.frame.data() + row_bytes, video.frame.size() - row_bytes);
    std::fill(video.frame.end() - static_cast<long>(row_bytes), video.frame.end(), CONSOLE_BACKGROUND_COLOUR);
    std::move(console.cells.begin() + 1, console.cells.end(), console.cells.begin());
    console.cells.back() = {};
    video.changed = true;
}

void new_line()
{
    console.column = 0;
    if (++console.row >= CONSOLE_ROWS) {
        scroll_up();
        console.row = CONSOLE_ROWS - 1;
    }
}

void graphics_write(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        switch (byte) {
        case '\n':  // text-mode output: a line feed also returns the carriage
            new_line();
            break;
        case '\r':
            console.column = 0;
            break;
        case '\b':
            if (console.column > 0)
                --console.column;
            break;
        case '\a':
            break;
        default:
            draw_glyph(byte);
            // The wrap comes as soon as the last column is filled, so column stays a valid index
            // for the next glyph. In an 80-column mode a line feed after exactly 80 characters
            // therefore leaves an empty row.
            if (++console.column >= console.columns)
                new_line();
        }
    }
}

}  // namespace

bool console_load_fonts(std::string& error)
{
    if (!load_console_font(console_font_path("FullCyrSlav-VGA8"), console.font_8x8, error) ||
        !load_console_font(console_font_path("Uni2-VGA14"), console.font_8x14, error))
        return false;
    // draw_glyph() would leave missing glyph rows blank and cut off extra ones, so fonts of
    // another height are refused before fonts_loaded is set.
    if (console.font_8x8.height != 8 || console.font_8x14.height != 14) {
        error = "console fonts: expected glyphs of 8 x 8 and 8 x 14 pixels";
        return false;
    }
    console.fonts_loaded = true;
    return true;
}

bool console_byte_has_glyph(unsigned char byte)
{
    const char32_t code_point = cp866_to_unicode(byte);
    // Both fonts must have the glyph, since the mode decides which one draws it.
    return glyph_rows(console.font_8x8, code_point) && glyph_rows(console.font_8x14, code_point);
}

void console_mode_changed(int mode)
{
    console.mode = mode;
    console.columns = mode == VGA_MODE ? 40 : 80;
    console.cell_height = mode == EGA_MODE ? 14 : 8;
    console.row = 0;
    console.column = 0;
    for (auto& line : console.cells)
        line.fill({});
}

void set_text_cursor(int row, int column)
{
    // Row 30 becomes index 24 and column 0 becomes index 0, so draw_glyph() stays inside the grid.
    console.row = std::clamp(row, 1, CONSOLE_ROWS) - 1;
    console.column = std::clamp(column, 1, console.columns) - 1;
}

void console_write(std::string_view cp866)
{
    if (console.mode == TEXT_MODE) {
        const std::string utf8 = cp866_to_utf8(cp866);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
        return;
    }
    graphics_write(cp866);
}

void console_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    console_write(format_text_v(format, args));
    va_end(args);
}

void console_forget_cells(int x1, int y1, int x2, int y2)
{
    if (console.mode == TEXT_MODE)
        return;
    // The corners are pixels, both inclusive. A cell touched in part is forgotten whole: x from 10
    // to 20 covers columns 1 and 2.
    const int c1 = std::max(x1 / 8, 0), c2 = std::min(x2 / 8, console.columns - 1);
    const int r1 = std::max(y1 / console.cell_height, 0), r2 = std::min(y2 / console.cell_height, CONSOLE_ROWS - 1);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            console.cells[r][c].visible = false;
}

std::string console_visible_text()
{
    std::string out;
    for (const auto& line : console.cells) {
        std::string row;
        for (int c = 0; c < console.columns; ++c)
            row.push_back(line[c].visible ? static_cast<char>(line[c].byte) : ' ');
        // In a row of blanks find_last_not_of() gives npos, and npos + 1 is 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        out += cp866_to_utf8(row);
        out += '\n';
    }
    return out;
}
