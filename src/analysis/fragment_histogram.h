#pragma once
// F4: counting the colours of the marked fragment.
#include <cstdint>

#include "histogram.h"

inline constexpr int16_t FRAGMENT_CAPACITY = 10;
inline constexpr int16_t FRAGMENT_ACCEPTED = -1000;

// -1 until the first fragment of the run is counted, then 0..10: the
// fragments since start or since the last hand-off.
extern int16_t fragment_count;

void fragment_command();
// FRAGMENT_ACCEPTED when counted; the count (10 or more) when full.
int16_t record_fragment(int16_t first_column, int16_t first_row, int16_t width, int16_t height,
                        int16_t& count, Histogram& counts);
// Adds the pixel-window cells of the rectangle to the histogram.
void accumulate_histogram(int16_t first_column, int16_t first_row, int16_t width, int16_t height,
                          Histogram& counts);
