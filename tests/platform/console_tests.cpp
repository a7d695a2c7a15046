/*
 * Writes CP866 bytes to the graphics console and checks the result in two ways: pixel by pixel
 * against a font loaded separately, and as text through console_visible_text. A test selects the
 * display mode first, then places the cursor, then writes, since the mode decides the font and the
 * size of the text grid.
 */
#include <gtest/gtest.h>

#include <string>

#include "console_text.h"
#include "test_support.h"
#include "text/cp866.h"
#include "text/psf_font.h"

namespace {

class Console : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(console_load_fonts(error)) << error;
    }
};

// True when the cell at the 1-based text position shows exactly the glyph.
bool cell_shows(const ConsoleFont& font, int row, int column, char32_t code_point)
{
    // A font without the glyph makes the check fail instead of comparing nothing.
    const uint8_t* rows = glyph_rows(font, code_point);
    if (!rows)
        return false;
    const int x0 = (column - 1) * 8, y0 = (row - 1) * font.height;
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < 8; ++x) {
            // The top bit of a glyph byte is its leftmost pixel. Background pixels are compared as
            // well, so stray ink in the cell fails the check.
            const bool ink = rows[y * font.bytes_per_row] >> (7 - x) & 1;
            if (read_pixel(x0 + x, y0 + y) != (ink ? CONSOLE_TEXT_COLOUR : CONSOLE_BACKGROUND_COLOUR))
                return false;
        }
    return true;
}

ConsoleFont load(const char* name)
{
    ConsoleFont font;
    std::string error;
    // ASSERT_TRUE cannot be used here because it returns without a value; after a failed load the
    // test goes on with the font as it is.
    EXPECT_TRUE(load_console_font(console_font_path(name), font, error)) << error;
    return font;
}

}  // namespace

TEST_F(Console, EveryPrintableByteOfTheCodePageHasAGlyphInBothFonts)
{
    // 0x7F is the delete control; the program never prints it.
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        if (byte != 0x7F) {
            EXPECT_TRUE(console_byte_has_glyph(static_cast<unsigned char>(byte))) << std::hex << byte;
        }
}

TEST_F(Console, DrawsGlyphsIntoTheirCellsOnBothGraphicsScreens)
{
    struct Case {
        int mode;
        const char* font;
        int last_column;
    };
    // Both modes hold 25 text rows: 25 * 8 = 200 and 25 * 14 = 350 lines. Cells 8 pixels wide give
    // 320 / 8 = 40 and 640 / 8 = 80 columns.
    for (const Case& c : {Case{VGA_MODE, "FullCyrSlav-VGA8", 40}, Case{EGA_MODE, "Uni2-VGA14", 80}}) {
        use_headless_display(c.mode);
        const ConsoleFont font = load(c.font);
        set_text_cursor(25, 1);
        console_write(utf8_to_cp866("Жк"));
        EXPECT_TRUE(cell_shows(font, 25, 1, U'Ж')) << c.mode;
        EXPECT_TRUE(cell_shows(font, 25, 2, U'к')) << c.mode;
        set_text_cursor(3, c.last_column);
        console_write("Q");
        EXPECT_TRUE(cell_shows(font, 3, c.last_column, U'Q')) << c.mode;
    }
}

TEST_F(Console, AdvancesLikeATeletype)
{
    use_headless_display(VGA_MODE);
    set_text_cursor(2, 39);
    console_write("abc\nd\r e\bf");
    // "ab" fill the end of row 2, "c" wraps to row 3; the line feed returns
    // the carriage as text output does; CR and a blank over "d"; backspace
    // and "f" over "e".
    const std::string text = console_visible_text();
    // The dump drops blanks at the end of a row but keeps those before text. The first run of four
    // line feeds marks where the empty rows begin.
    EXPECT_EQ(text.substr(0, text.find("\n\n\n\n")), "\n" + std::string(38, ' ') + "ab\nc\n f");
}

TEST_F(Console, ScrollsTheScreenWhenTextRunsOffTheBottom)
{
    use_headless_display(VGA_MODE);
    set_text_cursor(1, 1);
    console_write("top");
    set_text_cursor(25, 1);
    // The line feed on row 25 scrolls by one row: "last" moves up to row 24 and "top" leaves the
    // screen.
    console_write("last\n");
    const std::string text = console_visible_text();
    EXPECT_EQ(text.find("top"), std::string::npos);
    // These seven characters are the end of row 23, row 24 with its line feed, and the empty row
    // 25.
    EXPECT_EQ(text.substr(text.size() - 7), "\nlast\n\n");
    const ConsoleFont font = load("FullCyrSlav-VGA8");
    EXPECT_TRUE(cell_shows(font, 24, 1, U'l'));
}

TEST_F(Console, TextDumpForgetsCellsThatOtherDrawingCovers)
{
    use_headless_display(VGA_MODE);
    set_text_cursor(24, 1);
    console_write(utf8_to_cp866("Готово."));
    set_text_cursor(25, 1);
    console_write(utf8_to_cp866("F4= фрагменты"));
    set_draw_colour(0);
    draw_rectangle(3, 0, 192, 10, 199);  // over the first two cells of row 25 only
    const std::string text = console_visible_text();
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    // Every text row ends in a line feed, blank ones too.
    EXPECT_EQ(lines, 25);
    EXPECT_NE(text.find("\nГотово.\n"), std::string::npos);
    EXPECT_NE(text.find("\n  = фрагменты\n"), std::string::npos);
}
