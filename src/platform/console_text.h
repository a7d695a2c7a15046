#pragma once
// Console text: formatted output of the program. In the graphics modes it is
// drawn into the frame buffer as a teletype does, in a grid of 40 x 25 cells
// of 8 x 8 (mode 19) or 80 x 25 cells of 8 x 14 (mode 16); in the text mode it
// goes to standard output as UTF-8. Texts are CP866 bytes.
#include <string>
#include <string_view>

inline constexpr int CONSOLE_ROWS = 25;
inline constexpr int CONSOLE_TEXT_COLOUR = 15;       // glyph pixels
inline constexpr int CONSOLE_BACKGROUND_COLOUR = 0;  // the rest of each cell

// Loads the two console fonts; false with a message when one is missing.
bool console_load_fonts(std::string& error);
// 1-based row and column; outside the grid they are held at its edge.
void set_text_cursor(int row, int column);
void console_write(std::string_view cp866);
[[gnu::format(printf, 1, 2)]] void console_printf(const char* format, ...);
// The visible console text of the graphics screen, UTF-8, 25 lines, trailing
// blanks cut.
std::string console_visible_text();

// Called by the adapter.
void console_mode_changed(int mode);
void console_forget_cells(int x1, int y1, int x2, int y2);
bool console_byte_has_glyph(unsigned char byte);
