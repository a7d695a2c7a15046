/*
 * Turns text into numbers without reporting errors: text with no number gives 0.
 */
#include "number_parsing.h"

#include <cstdlib>
#include <limits>

int16_t leading_int16(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    // Once value passes 100000, further digits are read but not added, so it stays at or below
    // 1000009 and cannot overflow; "70000" ends as 32767.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= 100000)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (value > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(value);
}

float leading_real(const char* text) { return static_cast<float>(std::strtod(text, nullptr)); }
