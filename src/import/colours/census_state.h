// What the census keeps: per grid cell, the number of pixels and the sums of their exact
// components, so that the colour choice sees each cell's true mean colour. 32 bytes a
// cell, 8 MB in all, whatever the size of the scan.
#pragma once

#include "colour_grid.h"
#include "scan_colours.h"

#include <cstdint>
#include <vector>

struct CensusCell {
    uint64_t count = 0;
    uint64_t red = 0; // sums of the 8-bit components
    uint64_t green = 0;
    uint64_t blue = 0;
};

struct ColourCensus::State {
    std::vector<CensusCell> cells = std::vector<CensusCell>(GRID_CELLS);
};
