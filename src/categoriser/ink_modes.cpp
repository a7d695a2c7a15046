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
// distance apart, and two bandwidths of that join a cloud without reaching the next ink.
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
    double residual = 0;
    size_t end = 0; // the end it is mostly made of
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

InkModes find_inks(const WeightedColours& colours, const std::vector<std::array<double, 3>>& light,
                   const InkSettings& settings)
{

    const size_t n = colours.colour.size();
    InkModes result;
    result.bandwidth = bandwidth_of(colours, settings);
    const double h2 = result.bandwidth * result.bandwidth;

    // 1. Density peaks: every colour points to its nearest denser colour within the
    // bandwidth (equal densities: the lower number counts as denser); the colours that have
    // none are the peaks, and each colour belongs to the peak its chain ends at.
    std::vector<double> density(n);
    for (size_t i = 0; i < n; ++i) {
        density[i] = density_at(colours, colours.colour[i], h2);
    }
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i) {
        parent[i] = i;
        double best = h2;
        for (size_t j = 0; j < n; ++j) {
            const bool denser = density[j] > density[i] || (density[j] == density[i] && j < i);
            const double d = squared_distance(colours.colour[i], colours.colour[j]);
            if (j != i && denser && d < best) {
                best = d;
                parent[i] = j;
            }
        }
    }
    std::vector<size_t> peak(n);
    for (size_t i = 0; i < n; ++i) {
        size_t p = i;
        while (parent[p] != p) {
            p = parent[p];
        }
        peak[i] = p;
    }
    std::vector<double> mass(n, 0);
    for (size_t i = 0; i < n; ++i) {
        mass[peak[i]] += colours.weight[i];
    }
    std::vector<size_t> peaks;
    for (size_t i = 0; i < n; ++i) {
        if (peak[i] == i) {
            peaks.push_back(i);
        }
    }

    // 2. Mixtures: a peak lighter than two other peaks and made of them (a mixture in light
    // of the two, with a small residual) joins the one it is mostly made of. The lightest
    // are looked at first, so an end is itself no longer a mixture when it takes one in.
    std::vector<size_t> by_mass = peaks;
    std::stable_sort(by_mass.begin(), by_mass.end(), [&mass](size_t p, size_t q) { return mass[p] < mass[q]; });
    std::vector<bool> alive(n, false);
    for (const size_t p : peaks) {
        alive[p] = true;
    }
    std::vector<size_t> joined(n);
    std::iota(joined.begin(), joined.end(), size_t{0});
    const double tolerance = std::min(result.bandwidth, settings.max_mixture_residual);
    for (const size_t r : by_mass) {
        Mixture best;
        for (size_t ia = 0; ia < peaks.size(); ++ia) {
            const size_t a = peaks[ia];
            if (!alive[a] || a == r || !(mass[a] > mass[r])) {
                continue;
            }
            for (size_t ib = ia + 1; ib < peaks.size(); ++ib) {
                const size_t b = peaks[ib];
                if (!alive[b] || b == r || !(mass[b] > mass[r])) {
                    continue;
                }
                const Mixture m = mixture_of(colours, light, r, a, b, tolerance);
                if (m.found && (!best.found || m.residual < best.residual)) {
                    best = m;
                }
            }
        }
        if (best.found) {
            alive[r] = false;
            joined[r] = best.end;
            mass[best.end] += mass[r];
        }
    }

    // 3. Peaks with no deep valley between them are one ink: the density along the segment
    // between two peaks never falls below the given share of the lower peak. The heavier
    // one takes the lighter in.
    std::vector<size_t> inks;
    for (const size_t p : peaks) {
        if (alive[p]) {
            inks.push_back(p);
        }
    }
    std::stable_sort(inks.begin(), inks.end(), [&mass](size_t p, size_t q) { return mass[p] > mass[q]; });
    const auto find = [&joined](size_t p) {
        while (joined[p] != p) {
            p = joined[p];
        }
        return p;
    };
    constexpr int VALLEY_SAMPLES = 9; // points inside the segment
    const double reach = 4.0 * result.bandwidth;
    for (size_t ia = 0; ia < inks.size(); ++ia) {
        for (size_t ib = ia + 1; ib < inks.size(); ++ib) {
            const size_t a = inks[ia];
            const size_t b = inks[ib];
            const OklabColour& ca = colours.colour[a];
            const OklabColour& cb = colours.colour[b];
            if (squared_distance(ca, cb) > reach * reach) {
                continue;
            }
            const double floor = settings.valley_share * std::min(density[a], density[b]);
            bool deep = false;
            for (int s = 1; s <= VALLEY_SAMPLES && !deep; ++s) {
                const double t = static_cast<double>(s) / (VALLEY_SAMPLES + 1);
                const OklabColour point{ca.l + t * (cb.l - ca.l), ca.a + t * (cb.a - ca.a), ca.b + t * (cb.b - ca.b)};
                deep = density_at(colours, point, h2) < floor;
            }
            if (!deep) {
                const size_t ra = find(a);
                const size_t rb = find(b);
                if (ra != rb) {
                    const bool a_heavier = mass[ra] > mass[rb] || (mass[ra] == mass[rb] && ra < rb);
                    const size_t keep = a_heavier ? ra : rb;
                    const size_t gone = a_heavier ? rb : ra;
                    joined[gone] = keep;
                    mass[keep] += mass[gone];
                }
            }
        }
    }

    // 4. A colour farther than the bandwidth from its ink's peak, lighter than that ink and
    // another one and a mixture of the two, goes to the one it is mostly made of: the chains
    // of step 1 and the mixtures of mixtures in step 2 can carry a mixture along the segment
    // to the wrong end.
    std::vector<size_t> ink_of(n);
    for (size_t i = 0; i < n; ++i) {
        ink_of[i] = find(peak[i]);
    }
    std::vector<size_t> ends;
    for (const size_t p : peaks) {
        if (find(p) == p) {
            ends.push_back(p);
        }
    }
    std::vector<size_t> settled = ink_of;
    for (size_t i = 0; i < n; ++i) {
        if (ink_of[i] == i || squared_distance(colours.colour[i], colours.colour[ink_of[i]]) < h2) {
            continue;
        }
        Mixture best;
        for (size_t ia = 0; ia < ends.size(); ++ia) {
            const size_t a = ends[ia];
            if (!(mass[a] > colours.weight[i])) {
                continue;
            }
            for (size_t ib = ia + 1; ib < ends.size(); ++ib) {
                const size_t b = ends[ib];
                if (!(mass[b] > colours.weight[i])) {
                    continue;
                }
                if (a != ink_of[i] && b != ink_of[i]) {
                    continue;
                }
                const Mixture m = mixture_of(colours, light, i, a, b, tolerance);
                if (m.found && (!best.found || m.residual < best.residual)) {
                    best = m;
                }
            }
        }
        if (best.found) {
            settled[i] = best.end;
        }
    }

    // Inks numbered by their first colour.
    result.label.assign(n, -1);
    std::vector<int> number(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const size_t ink = settled[i];
        if (number[ink] < 0) {
            number[ink] = result.count++;
        }
        result.label[i] = number[ink];
    }
    return result;
}
