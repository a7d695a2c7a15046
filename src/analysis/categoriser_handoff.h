#pragma once
// F5: the palette and the colour counts handed to the categoriser, then the
// colour editor on its result.
#include <cstdint>
#include <string>

#include "handoff_state.h"
#include "histogram.h"

inline constexpr const char* HISTOGRAM_FILE = "tavro.pro";
inline constexpr const char* CATEGORISER_PROGRAM = "tavro.exe";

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
