/*
 * Checks the conversions between code page 866, Unicode code points and UTF-8, one layer at a
 * time. Single bytes are mapped both ways and held against hand-typed pairs and the C library's
 * iconv; then whole strings go through utf8_to_cp866 and cp866_to_utf8, and last the UTF-8 encoder
 * and decoder are tried by themselves. Strings with unprintable bytes are mostly compared through
 * hex, so that a failure shows the bytes. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "cp866.h"

using namespace std::string_view_literals;

// Writes each byte as two digits and a space, so the bytes 8D A5 become "8D A5 ". Both sides of a
// comparison pass through here, so the trailing space does not matter.
static std::string hex(std::string_view bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Where char is signed, 0x8D is a negative number, and shifting it unconverted would index
        // in front of DIGITS.
        const auto byte = static_cast<unsigned char>(c);
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 0x0F];
        out += ' ';
    }
    return out;
}

TEST(Cp866, EveryByteRoundTripsThroughUnicode)
{
    std::string all_bytes;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code_point = cp866_to_unicode(static_cast<uint8_t>(byte));
        EXPECT_EQ(unicode_to_cp866(code_point), byte) << "byte " << byte;
        if (byte >= 0x80) {
            // The upper half must not fall back onto ASCII or the controls.
            EXPECT_GE(static_cast<uint32_t>(code_point), 0xA0u) << "byte " << byte;
        }
        // The finished string is 256 bytes long and begins with a zero byte, so the string
        // conversions below must go by length and not stop at a NUL.
        all_bytes.push_back(static_cast<char>(byte));
    }
    // Starts false, so that the true expected below can only come from the call.
    bool all_mapped = false;
    EXPECT_EQ(utf8_to_cp866(cp866_to_utf8(all_bytes), &all_mapped), all_bytes);
    EXPECT_TRUE(all_mapped);
}

// A round trip alone would accept two wrong tables that undo each other; fixed pairs, checked in
// each direction, would not.
TEST(Cp866, MapsHandCheckedBytesBothWays)
{
    const struct {
        int byte;
        char32_t code_point;
    } cases[] = {
        {0x00, 0x0000}, {0x0D, 0x000D}, {0x1B, 0x001B}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
        {0x7F, 0x007F},
        {0x80, 0x0410},  // А
        {0x8D, 0x041D},  // Н
        {0x9F, 0x042F},  // Я
        {0xA0, 0x0430},  // а
        {0xAF, 0x043F},  // п
        {0xB0, 0x2591},  // ░
        {0xB2, 0x2593},  // ▓
        {0xB3, 0x2502},  // │
        {0xC4, 0x2500},  // ─
        {0xC9, 0x2554},  // ╔
        {0xCD, 0x2550},  // ═
        {0xDB, 0x2588},  // █
        {0xDF, 0x2580},  // ▀
        {0xE0, 0x0440},  // р
        {0xEF, 0x044F},  // я
        {0xF0, 0x0401},  // Ё
        {0xF1, 0x0451},  // ё
        {0xF2, 0x0404},  // Є
        {0xF7, 0x045E},  // ў
        {0xF8, 0x00B0},  // °
        {0xF9, 0x2219},  // ∙
        {0xFA, 0x00B7},  // ·
        {0xFB, 0x221A},  // √
        {0xFC, 0x2116},  // №
        {0xFD, 0x00A4},  // ¤
        {0xFE, 0x25A0},  // ■
        {0xFF, 0x00A0},  // no-break space
    };
    for (const auto& c : cases) {
        const char32_t code_point = cp866_to_unicode(static_cast<uint8_t>(c.byte));
        EXPECT_EQ(static_cast<uint32_t>(code_point), static_cast<uint32_t>(c.code_point)) << "byte " << c.byte;
        EXPECT_EQ(unicode_to_cp866(c.code_point), c.byte) << "code point " << static_cast<uint32_t>(c.code_point);
    }
}

// The C library carries its own CP866 table; the two were written apart, so
// agreeing on every byte is worth more than any number of hand-picked ones.
TEST(Cp866, AgreesWithTheCLibraryOnEveryByte)
{
    // iconv_open takes the target encoding first: this converter goes from CP866 to UTF-8.
    iconv_t converter = iconv_open("UTF-8", "CP866");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "iconv has no CP866 (glibc's gconv modules missing?)";
    for (int byte = 0; byte < 256; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        // A code point takes at most four bytes in UTF-8, so eight leave room to spare.
        char out[8] = {};
        // iconv moves both pointers and counts both sizes down, so all four are set afresh for
        // every byte.
        char* in_position = in;
        char* out_position = out;
        std::size_t in_left = 1;
        std::size_t out_left = sizeof out;
        const std::size_t result = iconv(converter, &in_position, &in_left, &out_position, &out_left);
        ASSERT_NE(result, static_cast<std::size_t>(-1)) << "iconv refused byte " << byte;
        // The bytes written are the buffer less what is left: 0x80 gives D0 90, which leaves 6 of
        // 8, so the view is 2 long.
        const std::string_view expected(out, sizeof out - out_left);
        // The explicit length is needed because `in` has no terminator and byte 0 is itself a NUL.
        EXPECT_EQ(cp866_to_utf8(std::string_view(in, 1)), expected)
            << "byte " << byte << ": iconv gives " << hex(expected);
    }
    iconv_close(converter);
}

// Every value from 0 to 255 is a real byte of the code page, so a character without one is
// reported as -1, outside that range.
TEST(Cp866, HasNoByteForCharactersOutsideTheCodePage)
{
    const char32_t outside[] = {
        0x0080,    // a C1 control, not a byte of this code page
        0x00E9,    // é
        0x0490,    // Ґ, in later Ukrainian code pages only
        0x2014,    // —
        0x20AC,    // €
        0x2302,    // ⌂, what a text screen shows for 0x7F, which here is DEL
        0xFFFD,
        0xD800,    // a surrogate
        0x1F600,   // 😀
        0x110000,  // beyond Unicode
    };
    for (char32_t code_point : outside) {
        EXPECT_EQ(unicode_to_cp866(code_point), -1) << "code point " << static_cast<uint32_t>(code_point);
    }
}

TEST(Cp866, ConvertsRussianPhrasesBothWays)
{
    // UTF-8 and CP866 bytes written out by hand from the two charts.
    const struct {
        std::string_view utf8;
        std::string_view cp866;
    } phrases[] = {
        {// "Не задано имя файла"
         "\xD0\x9D\xD0\xB5 \xD0\xB7\xD0\xB0\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBE \xD0\xB8\xD0\xBC\xD1\x8F "
         "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0",
         "\x8D\xA5 \xA7\xA0\xA4\xA0\xAD\xAE \xA8\xAC\xEF \xE4\xA0\xA9\xAB\xA0"},
        {// "Ёлка № 5: 100°"
         "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96 5: 100\xC2\xB0", "\xF0\xAB\xAA\xA0 \xFC 5: 100\xF8"},
        {// "╔═╗" over "╚═╝"
         "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D", "\xC9\xCD\xBB\n\xC8\xCD\xBC"},
        {"", ""},
    };
    // The last phrase is empty: it must convert to empty text and still report all_mapped as true.
    for (const auto& phrase : phrases) {
        bool all_mapped = false;
        EXPECT_EQ(hex(utf8_to_cp866(phrase.utf8, &all_mapped)), hex(phrase.cp866));
        EXPECT_TRUE(all_mapped) << hex(phrase.utf8);
        EXPECT_EQ(hex(cp866_to_utf8(phrase.cp866)), hex(phrase.utf8));
    }
}

TEST(Cp866, TurnsUnmappableAndMalformedUtf8IntoQuestionMarks)
{
    const struct {
        const char* what;
        // Some literals are split after a hex escape, as in "\xD0" "A", because the escape would
        // otherwise take the A as a further hex digit.
        std::string_view utf8;
        std::string_view cp866;
        // Tells a '?' that stood in the input (true) from one put in as a replacement (false).
        bool all_mapped;
    } cases[] = {
        {"question mark itself", "a?b", "a?b", true},
        {"euro sign, well-formed but not in CP866", "1\xE2\x82\xAC", "1?", false},
        {"emoji, four bytes", "\xF0\x9F\x98\x80!", "?!", false},
        {"cut two-byte sequence at the end", "\xD0", "?", false},
        {"cut two-byte sequence before ASCII", "\xD0" "A", "?A", false},
        {"cut three-byte sequence before ASCII", "\xE2\x96" "A", "?A", false},
        {"cut four-byte sequence at the end", "\xF0\x9F\x98", "?", false},
        {"stray continuation byte", "\x80", "?", false},
        {"continuation byte after a full letter", "\xD0\x9D\x9D", "\x8D?", false},
        {"overlong slash, two bytes", "\xC0\xAF", "??", false},
        {"overlong A, two bytes", "\xC1\x81", "??", false},
        {"overlong slash, three bytes", "\xE0\x80\xAF", "???", false},
        {"overlong slash, four bytes", "\xF0\x80\x80\xAF", "????", false},
        {"surrogate", "\xED\xA0\x80", "???", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????", false},
        {"bytes that never occur", "\xFE\xFF", "??", false},
        {"broken piece between letters", "\xD0\xAF\xE2\x82\xD0\xAF", "\x9F?\x9F", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // in both kinds of case.
        bool all_mapped = !c.all_mapped;
        EXPECT_EQ(hex(utf8_to_cp866(c.utf8, &all_mapped)), hex(c.cp866)) << c.what;
        EXPECT_EQ(all_mapped, c.all_mapped) << c.what;
    }
    EXPECT_EQ(utf8_to_cp866("\xC0"), "?");  // all_mapped may be left out
}

// The cases are the first and last code points of each encoded length (0x7F and 0x80, 0x7FF and
// 0x800, 0xFFFF and 0x10000), the two neighbours of the surrogate range, and the end of Unicode.
TEST(Utf8, EncodesAndDecodesEveryLengthBoundary)
{
    const struct {
        char32_t code_point;
        // U+0000 needs the sv suffix: a view made from a plain "\0" would stop at the zero and be
        // empty.
        std::string_view utf8;
    } cases[] = {
        {0x0000, "\0"sv},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The leading x shows that append_utf8 adds to the string and does not replace it.
        std::string out = "x";
        append_utf8(out, c.code_point);
        // Built by appending: GCC 12 at -O3 misreads `"x" + std::string(...)`
        // as an overlapping copy (-Wrestrict).
        std::string expected = "x";
        expected += c.utf8;
        EXPECT_EQ(hex(out), hex(expected)) << "U+" << std::hex << static_cast<uint32_t>(c.code_point);

        const std::string text = expected + "y";
        // Decoding starts after the x and must stop before the y, so step.length counts the
        // character's own bytes: 2 for U+0080, whose text is x C2 80 y.
        const Utf8Step step = decode_utf8(text, 1);
        EXPECT_TRUE(step.ok) << hex(c.utf8);
        EXPECT_EQ(static_cast<uint32_t>(step.code_point), static_cast<uint32_t>(c.code_point)) << hex(c.utf8);
        EXPECT_EQ(step.length, c.utf8.size()) << hex(c.utf8);
    }
    // At the end of the text there is nothing to decode: ok is false and length 0, so a loop that
    // only adds length would stand still here.
    const Utf8Step at_end = decode_utf8("ab", 2);
    EXPECT_FALSE(at_end.ok);
    EXPECT_EQ(at_end.length, 0u);
}

// EF BF BD is U+FFFD. The values are both ends of the surrogate range, the first number past
// Unicode, and all 32 bits set.
TEST(Utf8, WritesReplacementCharacterForImpossibleCodePoints)
{
    for (char32_t code_point : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string out;
        append_utf8(out, code_point);
        EXPECT_EQ(hex(out), hex("\xEF\xBF\xBD")) << std::hex << static_cast<uint32_t>(code_point);
    }
}
