#pragma once
// The editor's data files: the categoriser's result tavro.pr1, the etalon
// files tavro.etl and tavronew.etl, and the palette block at the end of the
// image file.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "rgb_colour.h"

// The categoriser's answer, which F5 asks for and tavro-export reads.
inline constexpr const char* CATEGORISER_RESULT_FILE = "tavro.pr1";

// The largest tables either file can describe; they equal the configuration
// defaults.
inline constexpr int16_t ETALON_TABLE_SIZE = 30;
inline constexpr int16_t CATEGORY_TABLE_SIZE = 80;
inline constexpr size_t PALETTE_BLOCK_SIZE = 768;  // 256 entries of R, G, B

using EtalonColours = std::array<RgbColour, ETALON_TABLE_SIZE>;

struct CategorySet {
    int16_t count = 0;                                // 0..80
    std::array<RgbColour, CATEGORY_TABLE_SIZE> colours{};  // entry k: category k + 1
    std::array<int16_t, 256> category{};              // per palette index, 0-based, 0..79
};

struct EtalonSet {
    int16_t count = 0;  // 0..30
    EtalonColours colours{};
};

// Reads tavro.pr1 into `result` and stores its category count also in
// initial_category_count. What the file does not supply keeps its value; a
// missing file changes nothing.
void read_categoriser_result(const std::string& path, CategorySet& result);
// True when tavro.pr1 holds a count of 1 or more but ends before its N colour
// lines and 256 category lines: no answer to work on, since what it lacks
// would stay black or in the first category. A missing or empty file, and
// a count below 1, are not cut short.
bool categoriser_result_cut_short(const std::string& path);

// Reads an etalon file into `colours` and returns its count, limited to
// 0..30 (a negative count gives 0). The count starts as etalon_count; a
// missing file returns it, limited, and changes nothing.
int16_t read_etalon_file(const std::string& path, EtalonColours& colours);

// Writes the etalon file: the first `count` colours (limited to 0..30). The
// file is written whole under a temporary name in the same folder and then
// renamed over `path`, so the old file stays until the new one is complete.
// False when it could not be written; `path` is then left as it was.
bool write_etalon_file(const std::string& path, int16_t count, const EtalonColours& colours);

// Overwrites the 768-byte palette block at the end of a 256-colour PCX file
// in place and flushes it to disk; the length of the file never changes.
// Writes nothing and returns false when the file is not a PCX file
// (first byte 10) of version 5 with its 128-byte header, then the marker
// byte 12 just ahead of its last 768 bytes, or when it cannot be written.
bool write_image_palette(const std::string& image_path, std::span<const uint8_t, PALETTE_BLOCK_SIZE> bytes);
