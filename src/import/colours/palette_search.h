// The nearest of a set of Oklab colours to a given one, exactly: the colours are kept in
// order of lightness and the search widens from the nearest lightness until the
// lightness difference alone exceeds the best distance found. Equal distances go to the
// lowest index, so the answer never depends on the order of the search.
#pragma once

#include "oklab.h"

#include <vector>

class PaletteSearch {
public:
    PaletteSearch() = default;
    explicit PaletteSearch(const std::vector<OklabColour>& colours);

    // The index (into the colours given) of the nearest colour; -1 if there are none.
    int nearest(const OklabColour& colour) const;
    int nearest(const OklabColour& colour, double& squared_distance_found) const;

private:
    struct Entry {
        double l, a, b;
        int index;
    };
    std::vector<Entry> entries_; // by lightness, then index
};
