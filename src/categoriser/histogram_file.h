// Reading tavro.pro, the file the main program hands over on F5: line 1 the number of
// categories to start from, then one line "R G B count" for each of the 256 palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int PALETTE_SIZE = 256;
constexpr int MIN_CATEGORIES = 1;
constexpr int MAX_CATEGORIES = 80;
// A real file is about 5.6 KB; anything far larger is not a histogram file.
constexpr size_t MAX_HISTOGRAM_FILE_SIZE = 1 << 20;

struct PaletteCount {
    int red = 0; // 0..255
    int green = 0;
    int blue = 0;
    int64_t count = 0; // 0..2147483647
};

struct HistogramInput {
    int category_limit = MAX_CATEGORIES; // already limited to 1..80
    std::array<PaletteCount, PALETTE_SIZE> entries{};
    // Things that were put right while reading (a category count out of range, colour
    // components outside 0..255), for the user's information.
    std::vector<std::string> notes;
};

struct HistogramParse {
    bool ok = false;
    HistogramInput input;
    std::string error; // what is wrong, when !ok; names the line
};

// Accepts LF or CR LF line ends, blanks and tabs anywhere between the numbers, a DOS end of
// file mark (Ctrl-Z) and empty lines after the last palette line. Refuses anything else
// that does not fit: the result must be right for every palette index, or not be written.
HistogramParse parse_histogram_text(std::string_view text);
