#pragma once
// Numbers as the program reads them from its command line and its files.
#include <cstdint>
#include <string_view>

// Leading blanks and tabs skipped, an optional sign, then decimal digits up
// to the first other character; no digits gives 0. Values beyond the signed
// 16-bit range are held at its ends.
int16_t leading_int16(std::string_view text);
// Leading white space skipped, then the decimal number that follows, as the
// usual text-to-real conversion reads it; no number gives 0.
float leading_real(const char* text);
