// The census as the colour choice sees it: one weighted point per cell that holds pixels
// (the cell's mean colour in the choice space, choice_space.h), and the grid colours
// in the same space.
#pragma once

#include "census_state.h"
#include "oklab.h"

#include <vector>

struct CensusPoint {
    OklabColour lab; // in the choice space
    double weight = 0; // pixels in the cell
    int cell = 0;      // the cell's grid colour
};

// In cell order.
std::vector<CensusPoint> census_points(const ColourCensus::State& census);

// Every grid colour in the choice space, indexed by cell.
std::vector<OklabColour> grid_colours_in_choice_space();

// The grid colour nearest to `colour` in the choice space (among the grid points around it; equal
// distances to the lowest cell).
int nearest_grid_cell(const OklabColour& colour, const std::vector<OklabColour>& grid);
