// The nearest of a set of Oklab colours to a given one, and the few nearest, exactly:
// through a k-d tree (each node halving its colours across their widest axis). Equal
// distances go to the lowest index, so the answer never depends on the order of the search.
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
    // The `wanted` nearest (fewer if there are fewer colours, at most 16), nearest first,
    // equal distances by index, into `found`, and their squared distances into
    // `squared_distances` when given; returns how many.
    int nearest_few(const OklabColour& colour, int wanted, int* found, double* squared_distances = nullptr) const;

private:
    struct Entry {
        double l, a, b;
        int index;
    };
    std::vector<std::size_t> position_; // of each index in tree_

    struct Node {
        int axis;     // -1 for a leaf
        double split; // lower holds coordinates <= split, upper >= split
        int lower, upper;
        int begin, end; // the leaf's colours in tree_
    };
    struct Best {
        double distance;
        int index;
    };
    static constexpr int LEAF_SIZE = 4;
    std::vector<Entry> tree_; // the entries in the tree's order
    std::vector<Node> nodes_; // the root first

    // The few nearest found so far, nearest first, equal distances by index.
    struct Few {
        static constexpr std::size_t MOST = 16;
        Best best[MOST];
        std::size_t keep = 0;
        std::size_t kept = 0;
        void consider(const Entry& e, const OklabColour& colour);
    };

    static double entry_coordinate(const Entry& e, int axis);
    // Here, so that the searches' inner loops have them inline.
    static double squared_distance(const Entry& e, const OklabColour& colour)
    {
        const double dl = e.l - colour.l;
        const double da = e.a - colour.a;
        const double db = e.b - colour.b;
        return dl * dl + da * da + db * db;
    }
    // Nearer, or as near with a lower index.
    static bool before(const Best& x, const Best& y)
    {
        return x.distance != y.distance ? x.distance < y.distance : x.index < y.index;
    }
    static void consider(const Entry& e, const OklabColour& colour, Best& best);
    void search(int node, const OklabColour& colour, Best& best) const;
    void search_few(int node, const OklabColour& colour, Few& few) const;
    int build(int begin, int end);
};
