#pragma once
// printf-style formatting into a string of any length.
#include <cstdarg>
#include <string>

std::string format_text_v(const char* format, va_list args);
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);
