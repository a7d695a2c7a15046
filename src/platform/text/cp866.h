#pragma once
// Code page 866, the byte encoding of every Russian text inside the program
// and its files, and the UTF-8 the outside world wants (terminal, logs).
// Bytes 0x00-0x1F and 0x7F stand for the control characters of the same
// number, not for the little pictures a text-mode screen shows for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cp866_literal.h"  // the table, decode_utf8 and CP866(...)

char32_t cp866_to_unicode(uint8_t byte);
// The byte of a character, or -1 when code page 866 has no such character.
int unicode_to_cp866(char32_t code_point);

std::string cp866_to_utf8(std::string_view cp866_bytes);
// Characters without a CP866 byte, and each malformed piece of UTF-8, become
// '?'. *all_mapped (when given) tells whether that never happened.
std::string utf8_to_cp866(std::string_view utf8, bool* all_mapped = nullptr);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF are appended as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
