/*
 * Formats in two passes over the same arguments: the first only measures, the second writes into a
 * string with one extra byte for the terminating zero, trimmed afterwards.
 */
#include "text_format.h"

#include <cstdio>

std::string format_text_v(const char* format, va_list args)
{
    // Measuring uses up a va_list, so it gets a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_text_v(format, args);
    va_end(args);
    return text;
}
