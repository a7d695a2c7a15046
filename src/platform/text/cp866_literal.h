#pragma once
// Code page 866 at compile time: its table, UTF-8 decoding, and CP866(...),
// which turns a UTF-8 string literal into the CP866 bytes of its text while
// the program is compiled. A character that code page 866 does not have, or
// a literal that is not UTF-8, stops the compilation. Header only, so that
// any target can use it (target tavro_cp866).
//
//     constexpr std::string_view MARKER = CP866("[Число классов]");
//     console_printf(CP866("Готово: %d"), count);
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes 0x80-0xFF. Below 0x80 the code page is ASCII (controls included).
inline constexpr std::array<char16_t, 128> CP866_HIGH_HALF = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80 А-З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88 И-П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90 Р-Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98 Ш-Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0 а-з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8 и-п
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0 р-ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8 ш-я
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0 ЁёЄєЇїЎў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8 °∙·√№¤■ NBSP
};

constexpr char32_t cp866_code_point(uint8_t byte)
{
    return byte < 0x80 ? char32_t{byte} : char32_t{CP866_HIGH_HALF[byte - 0x80u]};
}

// The byte of a character, or -1 when code page 866 has no such character.
constexpr int cp866_byte_of(char32_t code_point)
{
    if (code_point < 0x80)
        return static_cast<int>(code_point);
    // А-п and р-я are two runs; the rest is a short search of the table.
    if (code_point >= 0x0410 && code_point <= 0x043F)
        return static_cast<int>(code_point - 0x0410) + 0x80;
    if (code_point >= 0x0440 && code_point <= 0x044F)
        return static_cast<int>(code_point - 0x0440) + 0xE0;
    for (std::size_t i = 0; i < CP866_HIGH_HALF.size(); ++i)
        if (CP866_HIGH_HALF[i] == code_point)
            return static_cast<int>(i) + 0x80;
    return -1;
}

struct Utf8Step {
    char32_t code_point = 0;  // valid only when ok
    std::size_t length = 0;   // bytes consumed, at least 1 unless at the end
    bool ok = false;
};

// Decodes the character starting at `position`. Overlong forms, surrogates,
// values above U+10FFFF, stray continuation bytes and cut sequences are not
// ok; then `length` covers the longest start of a well-formed sequence
// (at least one byte), so that each broken piece is reported once and the
// next character is not swallowed.
constexpr Utf8Step decode_utf8(std::string_view text, std::size_t position)
{
    Utf8Step step;
    if (position >= text.size())
        return step;
    const auto byte_at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte_at(position);
    step.length = 1;
    if (lead < 0x80) {
        step.code_point = lead;
        step.ok = true;
        return step;
    }

    // The allowed range of the second byte is what rules out overlong forms
    // (E0, F0), surrogates (ED) and values above U+10FFFF (F4) before any
    // further byte is taken; C0, C1 and F5-FF never start a character.
    std::size_t count = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            second_low = 0xA0;
        else if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            second_low = 0x90;
        else if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return step;
    }

    for (std::size_t i = 1; i < count; ++i) {
        if (position + i >= text.size())
            return step;
        const unsigned char next = byte_at(position + i);
        const bool fits = i == 1 ? next >= second_low && next <= second_high : (next & 0xC0) == 0x80;
        if (!fits)
            return step;
        value = value << 6 | (next & 0x3Fu);
        step.length = i + 1;
    }
    step.code_point = value;
    step.ok = true;
    return step;
}

namespace cp866_literal_detail {

// A string literal as a template argument.
template <std::size_t N>
struct Utf8Text {
    char bytes[N]{};
    consteval Utf8Text(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = text[i];
    }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

// Never defined: a conversion that reaches one of these is no constant
// expression, and the compiler's message names the fault.
void literal_is_not_utf8();
void literal_has_a_character_without_a_cp866_byte();

consteval int byte_of_step(const Utf8Step& step)
{
    if (!step.ok)
        literal_is_not_utf8();
    const int byte = cp866_byte_of(step.code_point);
    if (byte < 0)
        literal_has_a_character_without_a_cp866_byte();
    return byte;
}

consteval std::size_t converted_length(std::string_view utf8)
{
    std::size_t length = 0;
    for (std::size_t position = 0; position < utf8.size(); ++length) {
        const Utf8Step step = decode_utf8(utf8, position);
        byte_of_step(step);
        position += step.length;
    }
    return length;
}

// The CP866 bytes and a terminating NUL, so that the text is a C string too.
template <std::size_t LENGTH>
consteval std::array<char, LENGTH + 1> converted(std::string_view utf8)
{
    std::array<char, LENGTH + 1> out{};
    std::size_t position = 0;
    for (std::size_t i = 0; i < LENGTH; ++i) {
        const Utf8Step step = decode_utf8(utf8, position);
        out[i] = static_cast<char>(static_cast<unsigned char>(byte_of_step(step)));
        position += step.length;
    }
    return out;
}

// One array per distinct text, made once, in the program's constant data.
// The length comes first, on its own, so that a refusal is reported there
// with the function that names it.
template <Utf8Text text>
inline constexpr std::size_t cp866_length = converted_length(text.view());
template <Utf8Text text>
inline constexpr auto cp866_bytes = converted<cp866_length<text>>(text.view());

// Hands on the converted text. Its format_arg attribute has printf-style
// calls check their arguments against the UTF-8 text, which carries the same
// directives as the bytes they get.
[[gnu::format_arg(1)]] constexpr const char* checked_text(const char*, const char* cp866) { return cp866; }

}  // namespace cp866_literal_detail

// The CP866 bytes of a UTF-8 string literal, as a NUL-terminated constant.
#define CP866(utf8_literal)                                                                                          \
    (::cp866_literal_detail::checked_text(utf8_literal, ::cp866_literal_detail::cp866_bytes<utf8_literal>.data()))
