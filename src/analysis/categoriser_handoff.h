#pragma once
// F5: the palette and the colour counts handed to the categoriser, then the
// colour editor on its result.
#include <array>
#include <cstdint>
#include <string>

#include "histogram.h"

inline constexpr const char* HISTOGRAM_FILE = "tavro.pro";
inline constexpr const char* CATEGORISER_RESULT_FILE = "tavro.pr1";
inline constexpr const char* CATEGORISER_PROGRAM = "tavro.exe";

// The 256 palette indices in ascending order of their count, equal counts
// in ascending index order. Rebuilt by every F5; read by the colour editor.
struct PaletteOrder {
    std::array<uint8_t, 256> indices{};
};
extern PaletteOrder palette_order;

// Where the image stream stood while it was closed.
extern int32_t saved_read_position;

void categorise_command();
// Stable ascending insertion sort of `order` by the signed counts.
void sort_indices_by_count(const Histogram& counts, int16_t n, PaletteOrder& order);
// Line 1 the category count, then one line a palette index: R, G, B on the
// 0..255 scale and the count. CR LF line ends. False when the file could not
// be written in full.
bool write_histogram_file(const std::string& path, const Histogram& counts);
// The categoriser to run: tavro.exe of the current folder when there is
// one, else the one beside this program.
std::string categoriser_path();
// Prints a message on row 24, above the legend, where it stays until the
// next command clears the message area.
void report_on_row_24(const std::string& message);
// A message no longer than `columns`: a long file name loses its middle.
std::string fit_to_row(const std::string& prefix, const std::string& name, size_t columns);
