/*
 * Finds the colours of a fixed set nearest to a given one, with a binary tree that halves the set
 * at each split. The constructor copies the colours with their indices into tree_, and build()
 * sorts that array in place while nodes_ records which range each node covers. A query starts at
 * node 0, goes down the nearer side first and enters the other only if it could still matter.
 * Results are indices into the caller's vector, not places in tree_.
 */
#include "palette_search.h"

#include <algorithm>
#include <limits>

static double along(const OklabColour& c, int axis) { return axis == 0 ? c.l : axis == 1 ? c.a : c.b; }

double PaletteSearch::entry_coordinate(const Entry& e, int axis) { return axis == 0 ? e.l : axis == 1 ? e.a : e.b; }

PaletteSearch::PaletteSearch(const std::vector<OklabColour>& colours)
{
    tree_.reserve(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        tree_.push_back({colours[i].l, colours[i].a, colours[i].b, static_cast<int>(i)});
    if (tree_.empty())
        return;
    build(0, static_cast<int>(tree_.size()));
    position_.resize(tree_.size());
    // build() has reordered tree_, so this inverse table is made after it; it lets a guess, given
    // as a caller's index, be found in one step.
    for (size_t i = 0; i < tree_.size(); ++i)
        position_[static_cast<size_t>(tree_[i].index)] = i;
}

int PaletteSearch::nearest(const OklabColour& colour) const
{
    double unused = 0;
    return nearest(colour, unused);
}

int PaletteSearch::nearest(const OklabColour& colour, double& squared_distance_found) const
{
    return nearest(colour, -1, squared_distance_found);
}

// The guess only sets a starting bound, so a good one prunes more of the tree and a poor one
// leaves the answer the same. One out of range, such as -1, is ignored. With no colours the result
// is -1 and squared_distance_found is left unwritten.
int PaletteSearch::nearest(const OklabColour& colour, int guess, double& squared_distance_found) const
{
    if (tree_.empty())
        return -1;
    Best best{std::numeric_limits<double>::infinity(), -1};
    if (guess >= 0 && static_cast<size_t>(guess) < tree_.size())
        consider(tree_[position_[static_cast<size_t>(guess)]], colour, best);
    search(0, colour, best);
    squared_distance_found = best.distance;
    return best.index;
}

void PaletteSearch::consider(const Entry& e, const OklabColour& colour, Best& best)
{
    const Best found{squared_distance(e, colour), e.index};
    if (before(found, best))
        best = found;
}

void PaletteSearch::search(int node_number, const OklabColour& colour, Best& best) const
{
    const Node& node = nodes_[static_cast<size_t>(node_number)];
    if (node.axis < 0) {
        for (int i = node.begin; i < node.end; ++i)
            consider(tree_[static_cast<size_t>(i)], colour, best);
        return;
    }
    // The lower side holds coordinates up to the split, the upper side from it: a side
    // is left out only when the plane alone is farther than the best, so equally near
    // colours are all seen and the lowest index wins as it does everywhere else.
    const double difference = along(colour, node.axis) - node.split;
    const int nearer = difference < 0 ? node.lower : node.upper;
    const int farther = difference < 0 ? node.upper : node.lower;
    search(nearer, colour, best);
    // With a difference of 0.3 the plane is 0.09 away squared: a best of 0.05 skips the far side,
    // a best of 0.09 or more searches it.
    if (difference * difference <= best.distance)
        search(farther, colour, best);
}

int PaletteSearch::build(int begin, int end)
{
    const int number = static_cast<int>(nodes_.size());
    // The node takes its number before its children take theirs, which makes the root node 0. It
    // stands as a leaf until both children are built.
    nodes_.push_back({-1, 0, -1, -1, begin, end});
    if (end - begin <= LEAF_SIZE)
        return number;
    int axis = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (int i = begin; i < end; ++i) {
            low = std::min(low, entry_coordinate(tree_[static_cast<size_t>(i)], a));
            high = std::max(high, entry_coordinate(tree_[static_cast<size_t>(i)], a));
        }
        if (high - low > widest) {
            widest = high - low;
            axis = a;
        }
    }
    // Ties go by index so that the order, and with it the tree, does not depend on the library's
    // sort.
    std::sort(tree_.begin() + begin, tree_.begin() + end, [axis](const Entry& x, const Entry& y) {
        const double cx = entry_coordinate(x, axis), cy = entry_coordinate(y, axis);
        return cx != cy ? cx < cy : x.index < y.index;
    });
    // Cutting by count, not by value, keeps the tree shallow even when many coordinates are equal:
    // 21 entries split into 10 and 11. Entries equal to the split may therefore lie on both sides.
    const int middle = begin + (end - begin) / 2;
    const double split = entry_coordinate(tree_[static_cast<size_t>(middle)], axis);
    const int lower = build(begin, middle);
    const int upper = build(middle, end);
    // Written by number, because the recursive calls grow nodes_ and could leave a reference
    // dangling.
    nodes_[static_cast<size_t>(number)] = {axis, split, lower, upper, begin, end};
    return number;
}

// Writes the nearest first and returns how many were written: the least of wanted, Few::MOST and
// the number of colours. A negative wanted counts as 0.
int PaletteSearch::nearest_few(const OklabColour& colour, int wanted, int* found, double* squared_distances) const
{
    const size_t n = tree_.size();
    const auto limit = static_cast<size_t>(std::max(0, wanted));
    if (n == 0 || limit == 0)
        return 0;
    Few few;
    few.keep = std::min({limit, Few::MOST, n});
    search_few(0, colour, few);
    for (size_t i = 0; i < few.kept; ++i) {
        found[i] = few.best[i].index;
        if (squared_distances != nullptr)
            squared_distances[i] = few.best[i].distance;
    }
    return static_cast<int>(few.kept);
}

void PaletteSearch::Few::consider(const Entry& e, const OklabColour& colour)
{
    const Best f{squared_distance(e, colour), e.index};
    if (kept == keep && !before(f, best[kept - 1]))
        return;
    // An insertion from the back that drops the last entry when full: with 1, 4, 9 kept of 3, a
    // distance of 2 gives 1, 2, 4.
    size_t at = kept < keep ? kept++ : kept - 1;
    while (at > 0 && before(f, best[at - 1])) {
        best[at] = best[at - 1];
        --at;
    }
    best[at] = f;
}

void PaletteSearch::search_few(int node_number, const OklabColour& colour, Few& few) const
{
    const Node& node = nodes_[static_cast<size_t>(node_number)];
    if (node.axis < 0) {
        for (int i = node.begin; i < node.end; ++i)
            few.consider(tree_[static_cast<size_t>(i)], colour);
        return;
    }
    // As in search(): a side is left out only when the plane alone is farther than the
    // last of the few kept, so a colour as near as that one, of a lower index, is seen.
    const double difference = along(colour, node.axis) - node.split;
    search_few(difference < 0 ? node.lower : node.upper, colour, few);
    // Until the list is full there is no bound to prune by, so the far side is searched however
    // distant it is.
    if (few.kept < few.keep || difference * difference <= few.best[few.kept - 1].distance)
        search_few(difference < 0 ? node.upper : node.lower, colour, few);
}
