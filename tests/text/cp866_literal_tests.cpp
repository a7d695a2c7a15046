// CP866(...): UTF-8 string literals turned into code page 866 bytes while
// the program is compiled. The truths are typed apart from the header's
// table: the characters of the code page in the order of its chart, the
// bytes they must give, and the C library's own CP866 converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "cp866_literal.h"

namespace {

// Bytes 0x80..0xFF in chart order, as a person reads them off the chart.
#define UPPER_HALF                                                                                                   \
    "АБВГДЕЖЗИЙКЛМНОП"                                                                                               \
    "РСТУФХЦЧШЩЪЫЬЭЮЯ"                                                                                               \
    "абвгдежзийклмноп"                                                                                               \
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"                                                                                               \
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"                                                                                               \
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"                                                                                               \
    "рстуфхцчшщъыьэюя"                                                                                               \
    "ЁёЄєЇїЎў°∙·√№¤■\u00A0"
// Bytes 0x01..0x7F: ASCII and the controls stay as they are.
#define LOWER_HALF                                                                                                   \
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"   \
    "\x1C\x1D\x1E\x1F !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~" \
    "\x7F"

constexpr std::string_view UPPER = CP866(UPPER_HALF);
constexpr std::string_view LOWER = CP866(LOWER_HALF);

constexpr bool runs_from(std::string_view bytes, int first)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != first + static_cast<int>(i))
            return false;
    return true;
}

// Checked by the compiler too: a table fault fails the build of this test.
static_assert(UPPER.size() == 128 && runs_from(UPPER, 0x80));
static_assert(LOWER.size() == 127 && runs_from(LOWER, 0x01));

std::string byte_run(int first, int last)
{
    std::string bytes;
    for (int b = first; b <= last; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

std::string iconv_to_cp866(std::string_view utf8)
{
    iconv_t converter = iconv_open("CP866", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return "iconv has no CP866";
    std::string in(utf8), out(utf8.size() * 4, '\0');
    char* in_position = in.data();
    char* out_position = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    const std::size_t result = iconv(converter, &in_position, &in_left, &out_position, &out_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
        return "iconv refused the text";
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace

TEST(Cp866Literal, GivesEveryCharacterOfTheChartItsByte)
{
    EXPECT_EQ(std::string(UPPER), byte_run(0x80, 0xFF));
    EXPECT_EQ(std::string(LOWER), byte_run(0x01, 0x7F));
    // The C library's converter, written apart from this one, agrees.
    EXPECT_EQ(std::string(UPPER), iconv_to_cp866(UPPER_HALF));
    EXPECT_EQ(std::string(LOWER), iconv_to_cp866(LOWER_HALF));
}

TEST(Cp866Literal, IsACStringThatKeepsPrintfDirectivesAndJoinsAdjacentLiterals)
{
    // "Не записан файл " and "Готово: %d", bytes off the chart.
    EXPECT_STREQ(CP866("Не записан файл "), "\x8D\xA5 \xA7\xA0\xAF\xA8\xE1\xA0\xAD \xE4\xA0\xA9\xAB ");
    char text[32];
    std::snprintf(text, sizeof text, CP866("Готово: %d"), 42);
    EXPECT_STREQ(text, "\x83\xAE\xE2\xAE\xA2\xAE: 42");
    EXPECT_STREQ(CP866("Ёж" "\n" "ёж"), "\xF0\xA6\n\xF1\xA6");
    EXPECT_STREQ(CP866(""), "");
    // One text, one array: the same literal twice is the same constant.
    EXPECT_EQ(static_cast<const void*>(CP866("Готово.")), static_cast<const void*>(CP866("Готово.")));
}
