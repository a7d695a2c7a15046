// The console font loader on font bytes as they come out of the (possibly
// gzip-compressed) file, and glyph look-ups in what it accepts.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConsoleFont font;
    std::string error;
    if (!load_console_font_bytes(std::span<const uint8_t>(data, size), font, error)) {
        FUZZ_CHECK(!error.empty() && font.glyph_count == 0 && font.glyph_bits.empty());
        return 0;
    }
    FUZZ_CHECK(font.width >= 1 && font.height >= 1 && font.bytes_per_row == (font.width + 7) / 8);
    FUZZ_CHECK(font.glyph_count >= 1);
    const size_t glyph_size = static_cast<size_t>(font.height) * static_cast<size_t>(font.bytes_per_row);
    FUZZ_CHECK(font.glyph_bits.size() == glyph_size * static_cast<size_t>(font.glyph_count));
    for (const auto& [code_point, glyph] : font.glyph_of) {
        FUZZ_CHECK(glyph >= 0 && glyph < font.glyph_count);
        const uint8_t* rows = glyph_rows(font, code_point);
        FUZZ_CHECK(rows == font.glyph_bits.data() + static_cast<size_t>(glyph) * glyph_size);
    }
    // Code points of text the program draws, and ones no font has.
    for (const char32_t code_point : {U' ', U'A', U'\u0416', U'\u2592', U'\U0010FFFF', char32_t{0}})
        (void)glyph_rows(font, code_point);
    return 0;
}
