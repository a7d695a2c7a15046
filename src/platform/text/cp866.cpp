#include "cp866.h"

#include <array>

// Bytes 0x80-0xFF. Below 0x80 the code page is ASCII (controls included).
constexpr std::array<char16_t, 128> HIGH_HALF = {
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

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

static bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

char32_t cp866_to_unicode(uint8_t byte)
{
    if (byte < 0x80) {
        return byte;
    }
    return HIGH_HALF[byte - 0x80];
}

int unicode_to_cp866(char32_t code_point)
{
    if (code_point < 0x80) {
        return static_cast<int>(code_point);
    }
    // А-п and р-я are two runs; the rest is a short search of the table.
    if (code_point >= 0x0410 && code_point <= 0x043F) {
        return static_cast<int>(code_point - 0x0410) + 0x80;
    }
    if (code_point >= 0x0440 && code_point <= 0x044F) {
        return static_cast<int>(code_point - 0x0440) + 0xE0;
    }
    for (std::size_t i = 0; i < HIGH_HALF.size(); ++i) {
        if (HIGH_HALF[i] == code_point) {
            return static_cast<int>(i) + 0x80;
        }
    }
    return -1;
}

std::string cp866_to_utf8(std::string_view cp866_bytes)
{
    std::string out;
    out.reserve(cp866_bytes.size() * 2);
    for (char c : cp866_bytes) {
        append_utf8(out, cp866_to_unicode(static_cast<uint8_t>(c)));
    }
    return out;
}

std::string utf8_to_cp866(std::string_view utf8, bool* all_mapped)
{
    std::string out;
    out.reserve(utf8.size());
    bool mapped = true;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const Utf8Step step = decode_utf8(utf8, position);
        position += step.length;
        const int byte = step.ok ? unicode_to_cp866(step.code_point) : -1;
        if (byte < 0) {
            out.push_back('?');
            mapped = false;
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    if (all_mapped != nullptr) {
        *all_mapped = mapped;
    }
    return out;
}

void append_utf8(std::string& out, char32_t code_point)
{
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        code_point = REPLACEMENT_CHARACTER;
    }
    const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        put(0xC0 | code_point >> 6);
        put(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        put(0xE0 | code_point >> 12);
        put(0x80 | (code_point >> 6 & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        put(0xF0 | code_point >> 18);
        put(0x80 | (code_point >> 12 & 0x3F));
        put(0x80 | (code_point >> 6 & 0x3F));
        put(0x80 | (code_point & 0x3F));
    }
}

Utf8Step decode_utf8(std::string_view text, std::size_t position)
{
    Utf8Step step;
    if (position >= text.size()) {
        return step;
    }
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
        if (lead == 0xE0) {
            second_low = 0xA0;
        } else if (lead == 0xED) {
            second_high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F;
        }
    } else {
        return step;
    }

    for (std::size_t i = 1; i < count; ++i) {
        if (position + i >= text.size()) {
            return step;
        }
        const unsigned char next = byte_at(position + i);
        const bool fits = i == 1 ? next >= second_low && next <= second_high : is_continuation(next);
        if (!fits) {
            return step;
        }
        value = value << 6 | (next & 0x3Fu);
        step.length = i + 1;
    }
    step.code_point = value;
    step.ok = true;
    return step;
}
