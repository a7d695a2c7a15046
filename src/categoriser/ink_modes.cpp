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
    return {true, residual, t < 0.5 ? a : b};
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
    // `lighter_than`; with `own` given, one of the two must be it.
    Mixture best_mixture(size_t r, double lighter_than, const size_t* own) const
    {
        Mixture best;
        for (size_t ia = 0; ia < peaks_.size(); ++ia) {
            const size_t a = peaks_[ia];
            if (joined_[a] != a || a == r || !(mass_[a] > lighter_than)) {
                continue;
            }
            for (size_t ib = ia + 1; ib < peaks_.size(); ++ib) {
                const size_t b = peaks_[ib];
                if (joined_[b] != b || b == r || !(mass_[b] > lighter_than) || (own && a != *own && b != *own)) {
                    continue;
                }
                const Mixture m = mixture_of(colours_, light_, r, a, b, tolerance_);
                if (m.found && (!best.found || m.residual < best.residual)) {
                    best = m;
                }
            }
        }
        return best;
    }

    // 2. Mixtures: a peak lighter than two other peaks and made of them (a mixture in light
    // of the two, with a small residual) joins the one it is mostly made of. The lightest
    // are looked at first, so an end is itself no longer a mixture when it takes one in.
    void join_mixtures()
    {
        std::vector<size_t> by_mass = peaks_;
        std::stable_sort(by_mass.begin(), by_mass.end(), [this](size_t p, size_t q) { return mass_[p] < mass_[q]; });
        for (const size_t r : by_mass) {
            const Mixture best = best_mixture(r, mass_[r], nullptr);
            if (best.found) {
                joined_[r] = best.end;
                mass_[best.end] += mass_[r];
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
                    deep_valley(ra, rb, settings_.valley_share * std::min(density_[ra], density_[rb]))) {
                    continue;
                }
                const bool a_heavier = mass_[ra] > mass_[rb] || (mass_[ra] == mass_[rb] && ra < rb);
                const size_t keep = a_heavier ? ra : rb;
                const size_t gone = a_heavier ? rb : ra;
                joined_[gone] = keep;
                mass_[keep] += mass_[gone];
            }
        }
        // Every joined peak points straight at its ink from here on.
        for (const size_t p : peaks_) {
            joined_[p] = ink_of_peak(p);
        }
    }

    // 4. Satellites: a peak that weighs less than a tenth of another within three
    // bandwidths is a tail of its cloud (a screen the descreen left a trace of, a shade the
    // noise piled up), not an ink of its own; from the lightest up it joins the nearest
    // such peak. Distinct inks of a map lie further apart than that, however light.
    void join_satellites()
    {
        const double reach = settings_.satellite_reach * bandwidth_;
        const double ratio = settings_.satellite_weight_ratio;
        std::vector<size_t> inks;
        for (const size_t p : peaks_) {
            if (joined_[p] == p) {
                inks.push_back(p);
            }
        }
        std::stable_sort(inks.begin(), inks.end(), [this](size_t p, size_t q) { return mass_[p] < mass_[q]; });
        for (size_t ia = 0; ia < inks.size(); ++ia) {
            const size_t a = inks[ia];
            size_t best = a;
            double best_d = reach * reach;
            for (size_t ib = ia + 1; ib < inks.size(); ++ib) {
                const size_t b = inks[ib];
                const double d = squared_distance(colours_.colour[a], colours_.colour[b]);
                if (joined_[b] == b && mass_[a] < ratio * mass_[b] && d < best_d) {
                    best = b;
                    best_d = d;
                }
            }
            if (best != a) {
                joined_[a] = best;
                mass_[best] += mass_[a];
            }
        }
        for (const size_t p : peaks_) {
            joined_[p] = ink_of_peak(p);
        }
    }

    bool deep_valley(size_t a, size_t b, double floor) const
    {
        constexpr int SAMPLES = 9; // points inside the segment
        const OklabColour& ca = colours_.colour[a];
        const OklabColour& cb = colours_.colour[b];
        for (int s = 1; s <= SAMPLES; ++s) {
            const double t = static_cast<double>(s) / (SAMPLES + 1);
            const OklabColour point{ca.l + t * (cb.l - ca.l), ca.a + t * (cb.a - ca.a), ca.b + t * (cb.b - ca.b)};
            if (density_at(colours_, point, h2_) < floor) {
                return true;
            }
        }
        return false;
    }

    // 5. A colour farther than the bandwidth from its ink's peak, lighter than that ink and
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
