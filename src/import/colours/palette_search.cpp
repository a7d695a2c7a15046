#include "palette_search.h"

#include <algorithm>
#include <limits>

static double along(const OklabColour& c, int axis) { return axis == 0 ? c.l : axis == 1 ? c.a : c.b; }

PaletteSearch::PaletteSearch(const std::vector<OklabColour>& colours)
{
    // The axis along which the colours spread most cuts the search shortest.
    double best_spread = -1;
    for (int axis = 0; axis < 3 && !colours.empty(); ++axis) {
        double sum = 0, squares = 0;
        for (const OklabColour& c : colours) {
            sum += along(c, axis);
            squares += along(c, axis) * along(c, axis);
        }
        const double n = static_cast<double>(colours.size());
        const double spread = squares / n - (sum / n) * (sum / n);
        if (spread > best_spread) {
            best_spread = spread;
            axis_ = axis;
        }
    }
    entries_.reserve(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        entries_.push_back({along(colours[i], axis_), colours[i].l, colours[i].a, colours[i].b, static_cast<int>(i)});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
        return x.key != y.key ? x.key < y.key : x.index < y.index;
    });
    position_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        position_[static_cast<size_t>(entries_[i].index)] = i;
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

int PaletteSearch::nearest(const OklabColour& colour, int guess, double& squared_distance_found) const
{
    const size_t n = entries_.size();
    if (n == 0)
        return -1;
    const double key = along(colour, axis_);
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Entry& e, double k) { return e.key < k; });
    size_t up = static_cast<size_t>(start - entries_.begin()); // first with key >= the colour's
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
    if (guess >= 0 && static_cast<size_t>(guess) < n)
        consider(entries_[position_[static_cast<size_t>(guess)]]);
    bool up_open = up < n;
    bool down_open = down > 0;
    while (up_open || down_open) {
        if (up_open) {
            const Entry& e = entries_[up];
            const double dk = e.key - key;
            if (dk * dk > best) {
                up_open = false;
            } else {
                consider(e);
                up_open = ++up < n;
            }
        }
        if (down_open) {
            const Entry& e = entries_[down - 1];
            const double dk = e.key - key;
            if (dk * dk > best) {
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

int PaletteSearch::nearest_few(const OklabColour& colour, int wanted, int* found) const
{
    const size_t n = entries_.size();
    const auto limit = static_cast<size_t>(std::max(0, wanted));
    if (n == 0 || limit == 0)
        return 0;
    constexpr size_t MOST = 16;
    struct Found {
        double d;
        int index;
    } best[MOST];
    const size_t keep = std::min({limit, MOST, n});
    size_t kept = 0;
    auto consider = [&](const Entry& e) {
        const double dl = e.l - colour.l;
        const double da = e.a - colour.a;
        const double db = e.b - colour.b;
        const Found f{dl * dl + da * da + db * db, e.index};
        auto before = [](const Found& x, const Found& y) { return x.d != y.d ? x.d < y.d : x.index < y.index; };
        if (kept == keep && !before(f, best[kept - 1]))
            return;
        size_t at = kept < keep ? kept++ : kept - 1;
        while (at > 0 && before(f, best[at - 1])) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = f;
    };
    auto bound = [&] { return kept < keep ? std::numeric_limits<double>::infinity() : best[kept - 1].d; };
    const double key = along(colour, axis_);
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Entry& e, double k) { return e.key < k; });
    size_t up = static_cast<size_t>(start - entries_.begin());
    size_t down = up;
    bool up_open = up < n, down_open = down > 0;
    while (up_open || down_open) {
        if (up_open) {
            const double dk = entries_[up].key - key;
            if (dk * dk > bound()) {
                up_open = false;
            } else {
                consider(entries_[up]);
                up_open = ++up < n;
            }
        }
        if (down_open) {
            const double dk = entries_[down - 1].key - key;
            if (dk * dk > bound()) {
                down_open = false;
            } else {
                consider(entries_[down - 1]);
                down_open = --down > 0;
            }
        }
    }
    for (size_t i = 0; i < kept; ++i)
        found[i] = best[i].index;
    return static_cast<int>(kept);
}
