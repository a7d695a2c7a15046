#include "palette_search.h"

#include <algorithm>
#include <limits>

PaletteSearch::PaletteSearch(const std::vector<OklabColour>& colours)
{
    entries_.reserve(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        entries_.push_back({colours[i].l, colours[i].a, colours[i].b, static_cast<int>(i)});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
        return x.l != y.l ? x.l < y.l : x.index < y.index;
    });
}

int PaletteSearch::nearest(const OklabColour& colour) const
{
    double unused = 0;
    return nearest(colour, unused);
}

int PaletteSearch::nearest(const OklabColour& colour, double& squared_distance_found) const
{
    const size_t n = entries_.size();
    if (n == 0)
        return -1;
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), colour.l,
                                        [](const Entry& e, double l) { return e.l < l; });
    size_t up = static_cast<size_t>(start - entries_.begin()); // first with l >= colour.l
    size_t down = up;                                           // entries below are down-1, ...
    double best = std::numeric_limits<double>::infinity();
    int best_index = -1;
    auto consider = [&](const Entry& e) {
        const double dl = e.l - colour.l;
        const double da = e.a - colour.a;
        const double db = e.b - colour.b;
        const double d = dl * dl + da * da + db * db;
        if (d < best || (d == best && e.index < best_index)) {
            best = d;
            best_index = e.index;
        }
    };
    bool up_open = up < n;
    bool down_open = down > 0;
    while (up_open || down_open) {
        if (up_open) {
            const Entry& e = entries_[up];
            const double dl = e.l - colour.l;
            if (dl * dl > best) {
                up_open = false;
            } else {
                consider(e);
                up_open = ++up < n;
            }
        }
        if (down_open) {
            const Entry& e = entries_[down - 1];
            const double dl = e.l - colour.l;
            if (dl * dl > best) {
                down_open = false;
            } else {
                consider(e);
                down_open = --down > 0;
            }
        }
    }
    squared_distance_found = best;
    return best_index;
}
