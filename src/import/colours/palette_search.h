// The nearest of a set of Oklab colours to a given one, exactly: the colours are kept in
// order along the axis where they spread most, and the search widens from the nearest
// position until the difference along that axis alone exceeds the best distance found. Equal distances go to the
// lowest index, so the answer never depends on the order of the search.
#pragma once

#include "oklab.h"

#include <cstddef>
#include <vector>

class PaletteSearch {
public:
    PaletteSearch() = default;
    explicit PaletteSearch(const std::vector<OklabColour>& colours);

    // The index (into the colours given) of the nearest colour; -1 if there are none.
    int nearest(const OklabColour& colour) const;
    int nearest(const OklabColour& colour, double& squared_distance_found) const;
    // The same answer, found sooner when `guess` (an index) is near: it bounds the search
    // from the start. Dithering guesses the colour chosen for the pixel before.
    int nearest(const OklabColour& colour, int guess, double& squared_distance_found) const;
    // The `wanted` nearest (fewer if there are fewer colours), nearest first, equal
    // distances by index, into `found`; returns how many.
    int nearest_few(const OklabColour& colour, int wanted, int* found) const;

private:
    struct Entry {
        double key; // the coordinate along axis_
        double l, a, b;
        int index;
    };
    int axis_ = 0;               // 0 lightness, 1 a, 2 b
    std::vector<Entry> entries_; // by key, then index
    std::vector<std::size_t> position_; // of each index in entries_
};
