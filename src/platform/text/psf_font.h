#pragma once
// Linux console fonts (PSF1 and PSF2, plain or gzip-compressed), the glyphs
// the program draws its text with in the graphics modes. Glyphs are found
// through the font's own Unicode table, so a CP866 byte goes through
// cp866_to_unicode first.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ConsoleFont {
    int width = 0;          // pixels; 8 for every font we use
    int height = 0;         // pixels
    int bytes_per_row = 0;  // (width + 7) / 8
    int glyph_count = 0;
    std::vector<uint8_t> glyph_bits;             // glyph_count * height * bytes_per_row, MSB = leftmost pixel
    std::unordered_map<char32_t, int> glyph_of;  // Unicode code point -> glyph number
};

// Both return false with a one-line English message (fit for standard error
// at start-up; it names the file, or says "data" for bytes) and leave `font` as it was when the font
// cannot be used. The file may be gzip-compressed or plain. In glyph_of a
// code point the Unicode table names for two glyphs keeps the first one;
// sequences (a base character with combining marks) are left out, having no
// single code point to be looked up by.
bool load_console_font(const std::string& path, ConsoleFont& font, std::string& error);
bool load_console_font_bytes(std::span<const uint8_t> bytes, ConsoleFont& font, std::string& error);

// Bits of one glyph: `height` rows of `bytes_per_row` bytes, or nullptr when
// the font has no glyph for the code point.
const uint8_t* glyph_rows(const ConsoleFont& font, char32_t code_point);

// Where the system's console fonts are: $TAVRO_FONT_DIR if set and not
// empty, else /usr/share/consolefonts. The name comes without extension:
// "FullCyrSlav-VGA8" -> "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz".
std::string console_font_path(std::string_view font_name);
