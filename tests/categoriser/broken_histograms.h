// Histogram files that the categoriser must refuse, shared by the reader's and the command
// line's tests.
#pragma once

#include "test_palettes.h"

#include <string>
#include <vector>

// Broken histogram files, each with the part of the message that says what is wrong.
struct BrokenHistogram {
    const char* what;
    std::string text;
    // A fragment only, not the whole message: a line number, a quoted token or a range is enough
    // to tell the faults apart.
    const char* message;
};

// Each faulty text is cut or spliced from one valid file, so a refusal can come only from the
// fault its case names.
inline std::vector<BrokenHistogram> broken_histograms()
{
    const std::string good = histogram_text(random_palette(5, 80));
    const size_t line_10 = [&good] {
        size_t at = 0;
        for (int line = 1; line < 10; ++line) {
            at = good.find('\n', at) + 1;
        }
        return at;
    }();
    const std::string before_10 = good.substr(0, line_10);
    const std::string from_11 = good.substr(good.find('\n', line_10) + 1);
    return {
        {"empty file", "", "empty"},
        {"only the first line", "80\r\n", "ends after 0 of the 256"},
        {"palette cut short", before_10, "ends after 8 of the 256"},
        {"first line not a number", "eighty\r\n" + good.substr(4), "line 1"},
        {"two numbers on the first line", "80 12\r\n" + good.substr(4), "line 1"},
        {"empty first line", "\r\n" + good.substr(4), "line 1"},
        {"three numbers", before_10 + " 12 13 14\r\n" + from_11, "line 10"},
        {"five numbers", before_10 + " 12 13 14 15 16\r\n" + from_11, "line 10"},
        {"a letter in a number", before_10 + " 12 1x3 14 15\r\n" + from_11, "\"1x3\""},
        {"a decimal point", before_10 + " 12 13 14 1.5\r\n" + from_11, "\"1.5\""},
        {"a lone sign", before_10 + " 12 13 - 15\r\n" + from_11, "\"-\""},
        {"negative count", before_10 + " 12 13 14 -1\r\n" + from_11, "outside 0..2147483647"},
        {"count beyond 32 bits", before_10 + " 12 13 14 2147483648\r\n" + from_11, "outside 0..2147483647"},
        {"empty line inside the palette", before_10 + "\r\n" + from_11, "line 10"},
        {"text after the palette", good + "57 57 57 1\r\n", "line 258"},
        {"NUL byte", good.substr(0, 40) + std::string(1, '\0') + good.substr(41), "NUL"},
    };
}
