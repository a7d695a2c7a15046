/*
 * Converts whole strings between CP866 and UTF-8 at run time, one code point at a time. The table
 * lookups and the decoder come from cp866_literal.h, so these results match those of the CP866
 * macro; only the UTF-8 encoder is written here.
 */
#include "cp866.h"

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

char32_t cp866_to_unicode(uint8_t byte) { return cp866_code_point(byte); }

int unicode_to_cp866(char32_t code_point) { return cp866_byte_of(code_point); }

std::string cp866_to_utf8(std::string_view cp866_bytes)
{
    std::string out;
    // Two bytes suit Cyrillic letters; box-drawing characters take three, so the string may still
    // grow.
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
        // The length is at least 1 inside the text, even for a malformed piece, so the loop always
        // moves on.
        position += step.length;
        const int byte = step.ok ? unicode_to_cp866(step.code_point) : -1;
        if (byte < 0) {
            // A genuine '?' in the input looks the same; only the flag tells them apart.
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
        // U+0416 becomes D0 96: the upper five bits go into the lead byte, the lower six into the
        // continuation byte.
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
