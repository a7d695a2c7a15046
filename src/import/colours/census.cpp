/*
 * Sorts pixels into grid cells, adding one to the cell's count and each exact component to its
 * sums, so repeated calls accumulate.
 */
#include "census_state.h"

ColourCensus::ColourCensus() : state_(std::make_unique<State>()) {}
ColourCensus::~ColourCensus() = default;

void ColourCensus::add_rows(std::span<const uint8_t> rgb, int width)
{
    (void)width; // the census does not care where rows end
    CensusCell* cells = state_->cells.data();
    // Bytes after the last whole triple are ignored: 8 bytes count as 2 pixels.
    const size_t pixels = rgb.size() / 3;
    const uint8_t* p = rgb.data();
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        CensusCell& cell = cells[grid_cell(p[0], p[1], p[2])];
        ++cell.count;
        cell.red += p[0];
        cell.green += p[1];
        cell.blue += p[2];
    }
}
