#include "ink_modes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// The biweight kernel of squared distance over squared bandwidth: smooth, zero beyond the
// bandwidth, and only multiplications (exp would differ between maths libraries).
static double kernel(double u2)
{
    if (u2 >= 1.0) {
        return 0.0;
    }
    const double v = 1.0 - u2;
    return v * v;
}

static double density_at(const WeightedColours& colours, const OklabColour& point, double bandwidth_squared)
{
    double sum = 0;
    for (size_t j = 0; j < colours.colour.size(); ++j) {
        sum += colours.weight[j] * kernel(squared_distance(colours.colour[j], point) / bandwidth_squared);
    }
    return sum;
}

// The bandwidth follows the palette's own spacing: an importer spends its colours where the
// picture has pixels, so the colours of one ink's cloud lie a typical nearest-neighbour
// distance apart, and two of those join a cloud without reaching the next ink.
static double bandwidth_of(const WeightedColours& colours, const InkSettings& settings)
{
    const size_t n = colours.colour.size();
    if (n < 2) {
        return settings.min_bandwidth;
    }
    std::vector<double> nearest(n, 0);
    for (size_t i = 0; i < n; ++i) {
        double best = -1;
        for (size_t j = 0; j < n; ++j) {
            const double d = squared_distance(colours.colour[i], colours.colour[j]);
            if (j != i && (best < 0 || d < best)) {
                best = d;
            }
        }
        nearest[i] = best;
    }
    std::sort(nearest.begin(), nearest.end());
    const double median = std::sqrt(nearest[(n - 1) / 2]);
    return std::clamp(settings.spacing_factor * median, settings.min_bandwidth, settings.max_bandwidth);
}

struct Mixture {
    bool found = false;
    double residual = 0; // squared
    size_t end = 0;      // the end it is mostly made of
    double share = 0;    // of the second end in the mixture
};

// Whether colour r is, within the tolerance, a mixture in light of colours a and b: the
// best mixing share t (least squares in linear RGB) strictly between 0 and 1, and the Oklab
// distance from r to that mixture small.
static Mixture mixture_of(const WeightedColours& colours, const std::vector<std::array<double, 3>>& light, size_t r,
                          size_t a, size_t b, double tolerance)
{
    const std::array<double, 3>& la = light[a];
    const std::array<double, 3>& lb = light[b];
    const std::array<double, 3>& lr = light[r];
    const double d0 = lb[0] - la[0];
    const double d1 = lb[1] - la[1];
    const double d2 = lb[2] - la[2];
    const double length = d0 * d0 + d1 * d1 + d2 * d2;
    if (!(length > 0)) {
        return {};
    }
    const double t = ((lr[0] - la[0]) * d0 + (lr[1] - la[1]) * d1 + (lr[2] - la[2]) * d2) / length;
    if (!(t > 0 && t < 1)) {
        return {};
    }
    const OklabColour mixed = linear_to_oklab(la[0] + t * d0, la[1] + t * d1, la[2] + t * d2);
    const double residual = squared_distance(mixed, colours.colour[r]);
    if (residual > tolerance * tolerance) {
        return {};
    }
    return {true, residual, t < 0.5 ? a : b, t};
}

namespace {

// The state of the search: colours are numbered as in WeightedColours, peaks by the colour
// at their top.
class InkSearch {
public:
    InkSearch(const WeightedColours& colours, const std::vector<std::array<double, 3>>& light,
              const InkSettings& settings)
        : colours_(colours), light_(light), settings_(settings), n_(colours.colour.size()),
          bandwidth_(bandwidth_of(colours, settings)), h2_(bandwidth_ * bandwidth_),
          tolerance_(std::min(bandwidth_, settings.max_mixture_residual))
    {
    }

    InkModes run()
    {
        find_peaks();
        join_mixtures();
        join_across_shallow_valleys();
        join_satellites();
        join_screen_remnants();
        join_split_clouds();
        join_traces();
        return numbered(return_carried_mixtures());
    }

private:
    // 1. Density peaks: every colour points to its nearest denser colour within the
    // bandwidth (equal densities: the lower number counts as denser); the colours that have
    // none are the peaks, and each colour belongs to the peak its chain ends at.
    void find_peaks()
    {
        density_.resize(n_);
        for (size_t i = 0; i < n_; ++i) {
            density_[i] = density_at(colours_, colours_.colour[i], h2_);
        }
        std::vector<size_t> parent(n_);
        for (size_t i = 0; i < n_; ++i) {
            parent[i] = i;
            double best = h2_;
            for (size_t j = 0; j < n_; ++j) {
                const bool denser = density_[j] > density_[i] || (density_[j] == density_[i] && j < i);
                const double d = squared_distance(colours_.colour[i], colours_.colour[j]);
                if (j != i && denser && d < best) {
                    best = d;
                    parent[i] = j;
                }
            }
        }
        peak_.resize(n_);
        mass_.assign(n_, 0);
        for (size_t i = 0; i < n_; ++i) {
            size_t p = i;
            while (parent[p] != p) {
                p = parent[p];
            }
            peak_[i] = p;
            mass_[p] += colours_.weight[i];
        }
        for (size_t i = 0; i < n_; ++i) {
            if (peak_[i] == i) {
                peaks_.push_back(i);
            }
        }
        joined_.resize(n_);
        std::iota(joined_.begin(), joined_.end(), size_t{0});
    }

    // The peak that a peak has joined, through any number of joins.
    size_t ink_of_peak(size_t p) const
    {
        while (joined_[p] != p) {
            p = joined_[p];
        }
        return p;
    }

    // The best explanation of colour r as a mixture of two current inks, each heavier than
    // `lighter_than`; with `own` given, one of the two must be it. With `nearly_all_of_lighter`,
    // the end that r is nearly all made of may weigh less (see join_mixtures).
    Mixture best_mixture(size_t r, double lighter_than, const size_t* own, bool nearly_all_of_lighter = false) const
    {
        Mixture best;
        const int heavier_ends = nearly_all_of_lighter ? 1 : 2; // at least this many outweigh r
        for (size_t ia = 0; ia < peaks_.size(); ++ia) {
            const size_t a = peaks_[ia];
            const bool a_heavier = mass_[a] > lighter_than;
            if (joined_[a] != a || a == r || (!a_heavier && heavier_ends == 2)) {
                continue;
            }
            for (size_t ib = ia + 1; ib < peaks_.size(); ++ib) {
                const size_t b = peaks_[ib];
                const bool b_heavier = mass_[b] > lighter_than;
                if (joined_[b] != b || b == r || int{a_heavier} + int{b_heavier} < heavier_ends ||
                    (own && a != *own && b != *own)) {
                    continue;
                }
                const Mixture m = mixture_of(colours_, light_, r, a, b, tolerance_);
                if (m.found && !(a_heavier && b_heavier)) {
                    // An end lighter than r only as the end r is nearly all made of.
                    const bool near_end_lighter = m.end == a ? !a_heavier : !b_heavier;
                    const double far_share = m.end == a ? m.share : 1 - m.share;
                    if (!near_end_lighter || far_share > settings_.lighter_end_far_share) {
                        continue;
                    }
                }
                if (m.found && (!best.found || m.residual < best.residual) && !alone_on_segment(r, a, b, m.share)) {
                    best = m;
                }
            }
        }
        return best;
    }

    // 2. Mixtures: a peak lighter than two other peaks and made of them (a mixture in light
    // of the two, with a small residual) joins the one it is mostly made of. The lightest
    // are looked at first, so an end is itself no longer a mixture when it takes one in.
    // A thin line is mostly edge: its ink with a little of the paper or tint beside it can
    // outweigh the full ink (a boundary's purple on a whole sheet: its paler edge colours
    // 33 000 pixels, its full purple 14 000). So a peak that is nearly all one ink (the other
    // end's share at most a fifth) joins it even when that ink weighs less, as long as the
    // other end weighs more: which of the two weighs more says nothing about which is the
    // mixture. Otherwise those edge colours, which a coarse screen leaves near the mixture of
    // two other line inks (the river's blue and the road's red), went to one of them.
    void join_mixtures()
    {
        std::vector<size_t> by_mass = peaks_;
        std::stable_sort(by_mass.begin(), by_mass.end(), [this](size_t p, size_t q) { return mass_[p] < mass_[q]; });
        for (const size_t r : by_mass) {
            const Mixture best = best_mixture(r, mass_[r], nullptr, true);
            if (best.found) {
                join(r, best.end);
            }
        }
    }

    // 3. Peaks with no deep valley between them are one ink: the density along the segment
    // between two peaks never falls below the given share of the lower peak. The heavier
    // one takes the lighter in.
    void join_across_shallow_valleys()
    {
        std::vector<size_t> inks;
        for (const size_t p : peaks_) {
            if (joined_[p] == p) {
                inks.push_back(p);
            }
        }
        std::stable_sort(inks.begin(), inks.end(), [this](size_t p, size_t q) { return mass_[p] > mass_[q]; });
        // Beyond four bandwidths the kernels of the two peaks do not meet: there is a valley.
        const double reach = 4.0 * bandwidth_;
        for (size_t ia = 0; ia < inks.size(); ++ia) {
            for (size_t ib = ia + 1; ib < inks.size(); ++ib) {
                // The valley is looked for between the inks the two have joined so far, so that
                // a light peak between two heavy ones cannot chain them together.
                const size_t ra = ink_of_peak(inks[ia]);
                const size_t rb = ink_of_peak(inks[ib]);
                if (ra == rb || squared_distance(colours_.colour[ra], colours_.colour[rb]) > reach * reach ||
                    deep_valley(ra, rb, settings_.valley_share * std::min(density_[ra], density_[rb]), h2_)) {
                    continue;
                }
                const bool a_heavier = mass_[ra] > mass_[rb] || (mass_[ra] == mass_[rb] && ra < rb);
                const size_t keep = a_heavier ? ra : rb;
                const size_t gone = a_heavier ? rb : ra;
                join(gone, keep);
            }
        }
        point_peaks_at_their_inks();
    }

    // A mixture halfway between its ends is made where the two inks meet, and such edges hold
    // every share of the two: the palette has colours along the mixing curve on at least one
    // side. A peak that lies alone on the segment (no colour but the shades of the two peaks
    // within the bandwidth of the curve from it to either end, away from both) is an ink
    // that merely lies near the segment of two others: the purple of a boundary between the
    // blue of a river and the red of a road, which never touch it. Near an end (an edge colour of that ink) the palette
    // may well hold one colour for a whole short stretch, so only shares near one half count.
    bool alone_on_segment(size_t r, size_t a, size_t b, double share) const
    {
        if (std::abs(share - 0.5) > settings_.mixture_trail_shares) {
            return false;
        }
        constexpr int STEPS = 16;
        const std::array<double, 3>& lr = light_[r];
        // The shades of the mixture's own density peak, and of the end's, make no trail.
        const size_t own = peak_[r];
        for (const size_t end : {a, b}) {
            const std::array<double, 3>& le = light_[end];
            bool away = false;
            for (int k = 1; k < STEPS; ++k) {
                const double u = static_cast<double>(k) / STEPS;
                const OklabColour p = linear_to_oklab(lr[0] + u * (le[0] - lr[0]), lr[1] + u * (le[1] - lr[1]),
                                                      lr[2] + u * (le[2] - lr[2]));
                if (squared_distance(p, colours_.colour[r]) <= h2_ || squared_distance(p, colours_.colour[end]) <= h2_) {
                    continue;
                }
                away = true;
                for (size_t j = 0; j < n_; ++j) {
                    if (peak_[j] != own && peak_[j] != end && squared_distance(p, colours_.colour[j]) < h2_) {
                        return false;
                    }
                }
            }
            // A side shorter than two bandwidths has no stretch away from both.
            if (!away) {
                return false;
            }
        }
        return true;
    }

    // 4. Satellites: a peak that weighs less than a tenth of another within three
    // bandwidths, and less than 1 % of the picture, is a tail of its cloud (a screen the
    // descreen left a trace of, a shade the noise piled up), not an ink of its own; from the
    // lightest up it joins the nearest such peak. Distinct inks of a map lie further apart
    // than that, however light; a peak with a good share of the pixels is a swatch of its
    // own (the pale field tint of a legend, 3 % of it, lies 3 bandwidths from the paper).
    void join_satellites()
    {
        const double ratio = settings_.satellite_weight_ratio;
        const double most = tail_weight();
        join_to_nearest_heavier(settings_.satellite_reach * bandwidth_,
                                [&](size_t a, size_t b, const std::vector<size_t>&, size_t) {
                                    return mass_[a] < most && mass_[a] < ratio * mass_[b];
                                });
    }

    // 5. Screen remnants: where the descreen leaves a coarse screen's dots partly in place,
    // a tint's pixels spread from its even colour towards the colours of its dots (the green
    // where cyan and yellow dots overlap, the yellow of a yellow dot alone, the cyan of a water
    // tint), and those piles become peaks of their own, too far for satellites. The tint then
    // lies between such a peak and a lighter ink (it is the remnant's colour mixed with paper,
    // or with the other dots' colour), the remnant is a small share of the tint and of the
    // picture, and the density runs on from it to the tint without a gap. A peak that weighs
    // less than a quarter of a peak within 7 bandwidths and less than 1 % of the picture,
    // where that peak is a mixture in light of it and a third ink and no gap lies between
    // them, joins the nearest such peak, from the lightest up. A solid line ink beside a tint
    // of its hue (a river's blue and the water's tint) lies further off, or is separated from
    // it by empty colours where only the line's edges are.
    void join_screen_remnants()
    {
        const double ratio = settings_.remnant_weight_ratio;
        const double most = tail_weight();
        join_to_nearest_heavier(settings_.remnant_reach * bandwidth_,
                                [&](size_t r, size_t tint, const std::vector<size_t>& inks, size_t position) {
                                    return mass_[r] < most && mass_[r] < ratio * mass_[tint] &&
                                           between_it_and_another(tint, r, inks, position) && !gap_between(r, tint);
                                });
    }

    // 6. Split clouds: a small ink (a line's, a legend sample's) is a few dozen pixels
    // spread over several palette colours, which the import places far apart, so its cloud
    // can fall apart into peaks a few bandwidths apart with almost nothing between them at
    // the bandwidth: the boundary's purple of a legend came out as three categories, and
    // the clean-up, which measures the pieces of each category, took its dashes apart.
    // From the lightest up, a peak below 1 % of the weight joins the nearest other peak
    // below 1 % within 4 bandwidths (at most 0.08) when the density on the way (as for
    // remnants) has no gap. Two small inks of a map lie further apart, or have nothing
    // between them.
    void join_split_clouds()
    {
        const double most = tail_weight();
        join_to_nearest_heavier(std::min(settings_.split_reach * bandwidth_, settings_.split_most_distance),
                                [&](size_t r, size_t c, const std::vector<size_t>&, size_t) {
                                    return mass_[r] < most && mass_[c] < most && !gap_between(r, c);
                                });
    }

    // 7. Traces: a coarse screen's partly descreened dots leave, beyond a tint's remnants,
    // single colours of a few pixels (3 of a legend's 29 000 on the 50-line sheet), too far
    // from any peak for a satellite and with nothing between for a remnant. From the
    // lightest up, a peak below a thousandth of the weight joins the ink with the nearest
    // colour within 5 bandwidths (at most 0.1) of it, when that ink weighs ten times as much.
    // A small ink of its own (a legend sample of 20 pixels beside 300 000 of paper) lies
    // further from every other colour.
    void join_traces()
    {
        const double trace = settings_.trace_share * total_weight();
        const double reach = std::min(settings_.trace_reach * bandwidth_, settings_.trace_most_distance);
        for (const size_t r : inks_lightest_first()) {
            if (!(mass_[r] < trace)) {
                continue;
            }
            size_t best = r;
            double best_d = reach * reach;
            for (size_t j = 0; j < n_; ++j) {
                const size_t ink = ink_of_peak(peak_[j]);
                const double d = squared_distance(colours_.colour[r], colours_.colour[j]);
                if (ink != r && d < best_d && mass_[r] < settings_.satellite_weight_ratio * mass_[ink]) {
                    best = ink;
                    best_d = d;
                }
            }
            if (best != r) {
                join(r, best);
            }
        }
        point_peaks_at_their_inks();
    }

    // The current inks, lightest first (equal weights in colour order).
    std::vector<size_t> inks_lightest_first() const
    {
        std::vector<size_t> inks;
        for (const size_t p : peaks_) {
            if (joined_[p] == p) {
                inks.push_back(p);
            }
        }
        std::stable_sort(inks.begin(), inks.end(), [this](size_t p, size_t q) { return mass_[p] < mass_[q]; });
        return inks;
    }

    // Ink `light` becomes part of ink `heavy`, its weight with it.
    void join(size_t light, size_t heavy)
    {
        joined_[light] = heavy;
        mass_[heavy] += mass_[light];
    }

    // After a step's joins, every peak names its ink directly.
    void point_peaks_at_their_inks()
    {
        for (const size_t p : peaks_) {
            joined_[p] = ink_of_peak(p);
        }
    }

    // From the lightest up, each ink joins the nearest heavier one within `reach` that
    // `joins(light, heavy, inks, position of light)` takes (its weight goes with it, so a
    // chain of light inks ends at the heaviest); then every peak names its ink.
    template <typename Joins>
    void join_to_nearest_heavier(double reach, const Joins& joins)
    {
        const std::vector<size_t> inks = inks_lightest_first();
        for (size_t ia = 0; ia < inks.size(); ++ia) {
            const size_t a = inks[ia];
            size_t best = a;
            double best_d = reach * reach;
            for (size_t ib = ia + 1; ib < inks.size(); ++ib) {
                const size_t b = inks[ib];
                const double d = squared_distance(colours_.colour[a], colours_.colour[b]);
                if (joined_[b] == b && d < best_d && joins(a, b, inks, ia)) {
                    best = b;
                    best_d = d;
                }
            }
            if (best != a) {
                join(a, best);
            }
        }
        point_peaks_at_their_inks();
    }

    // Whether `tint` is a mixture in light of `r` and another current ink heavier than r
    // (the inks after position `from` in `inks`, which is in order of weight).
    bool between_it_and_another(size_t tint, size_t r, const std::vector<size_t>& inks, size_t from) const
    {
        for (size_t iq = from + 1; iq < inks.size(); ++iq) {
            const size_t q = inks[iq];
            if (q != tint && joined_[q] == q && mixture_of(colours_, light_, tint, r, q, tolerance_).found) {
                return true;
            }
        }
        return false;
    }

    // Whether the density along the segment from a to b, with a kernel somewhat wider than
    // the bandwidth (the palette is sparse away from the peaks), falls below the given share
    // of the density at a somewhere inside.
    bool gap_between(size_t a, size_t b) const
    {
        const double kernel_width = settings_.trail_kernel * bandwidth_;
        const double w2 = kernel_width * kernel_width;
        return deep_valley(a, b, settings_.trail_share * density_at(colours_, colours_.colour[a], w2), w2);
    }

    double total_weight() const
    {
        double sum = 0;
        for (const double w : colours_.weight) {
            sum += w;
        }
        return sum;
    }

    // The weight below which a peak is a tail of the picture (a satellite, a remnant, a
    // piece of a split cloud): a share of all the colours' weight.
    double tail_weight() const { return settings_.tail_most_share * total_weight(); }

    // Whether the density, at a kernel of width squared `w2`, falls below `floor`
    // somewhere inside the segment from a to b.
    bool deep_valley(size_t a, size_t b, double floor, double w2) const
    {
        constexpr int SAMPLES = 9; // points inside the segment
        const OklabColour& ca = colours_.colour[a];
        const OklabColour& cb = colours_.colour[b];
        for (int s = 1; s <= SAMPLES; ++s) {
            const double t = static_cast<double>(s) / (SAMPLES + 1);
            const OklabColour point{ca.l + t * (cb.l - ca.l), ca.a + t * (cb.a - ca.a), ca.b + t * (cb.b - ca.b)};
            if (density_at(colours_, point, w2) < floor) {
                return true;
            }
        }
        return false;
    }

    // 8. A colour farther than the bandwidth from its ink's peak, lighter than that ink and
    // another one and a mixture of the two, goes to the one it is mostly made of: the chains
    // of step 1 and the mixtures of mixtures in step 2 can carry a mixture along the segment
    // to the wrong end. Returns the ink of every colour.
    std::vector<size_t> return_carried_mixtures() const
    {
        std::vector<size_t> ink(n_);
        for (size_t i = 0; i < n_; ++i) {
            ink[i] = joined_[peak_[i]];
        }
        std::vector<size_t> settled = ink;
        for (size_t i = 0; i < n_; ++i) {
            if (ink[i] == i || squared_distance(colours_.colour[i], colours_.colour[ink[i]]) < h2_) {
                continue;
            }
            const Mixture best = best_mixture(i, colours_.weight[i], &ink[i]);
            if (best.found) {
                settled[i] = best.end;
            }
        }
        return settled;
    }

    // Inks numbered by their first colour.
    InkModes numbered(const std::vector<size_t>& ink) const
    {
        InkModes result;
        result.bandwidth = bandwidth_;
        result.label.assign(n_, -1);
        std::vector<int> number(n_, -1);
        for (size_t i = 0; i < n_; ++i) {
            if (number[ink[i]] < 0) {
                number[ink[i]] = result.count++;
            }
            result.label[i] = number[ink[i]];
        }
        return result;
    }

    const WeightedColours& colours_;
    const std::vector<std::array<double, 3>>& light_;
    const InkSettings& settings_;
    const size_t n_;
    const double bandwidth_;
    const double h2_;
    const double tolerance_;
    std::vector<double> density_; // of each colour
    std::vector<size_t> peak_;    // the peak each colour's chain ends at
    std::vector<size_t> peaks_;   // in colour order
    std::vector<double> mass_;    // of each peak, with what it has taken in
    std::vector<size_t> joined_;  // the peak each peak has joined (itself while it is an ink)
};

} // namespace

InkModes find_inks(const WeightedColours& colours, const std::vector<std::array<double, 3>>& light,
                   const InkSettings& settings)
{
    return InkSearch(colours, light, settings).run();
}
