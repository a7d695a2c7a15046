/*
 * Converts between sRGB and the choice space by way of CIELAB. Forward, the a axis is widened, the
 * chroma compressed and the lightness looked up in a table of a running integral; backward, the
 * same stretches are undone in reverse order. Both directions share one table, built on first use.
 */
#include "choice_space.h"

#include "cie_difference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double UNIT = 0.01;       // of CIEDE2000
constexpr double CHROMA_K = 0.045;  // S_C = 1 + CHROMA_K C
constexpr int STEPS_PER_LEVEL = 64; // of the lightness table, per unit of L
// One above the L of white, 100, so a lightness that rounding lifts slightly past 100 still falls
// inside the table.
constexpr double L_TOP = 101;

// The stretched lightness at L = i / STEPS_PER_LEVEL, by Simpson's rule over each step.
class LightnessTable {
public:
    // Builds 101 * 64 = 6464 steps, hence 6465 entries starting at 0. The integrand is positive,
    // so the entries rise strictly; inverse relies on that for its search and its division.
    LightnessTable()
    {
        const int steps = static_cast<int>(L_TOP) * STEPS_PER_LEVEL;
        const double h = 1.0 / STEPS_PER_LEVEL;
        stretched_.assign(static_cast<size_t>(steps) + 1, 0.0);
        for (int i = 0; i < steps; ++i) {
            const double l = i * h;
            stretched_[static_cast<size_t>(i) + 1] =
                stretched_[static_cast<size_t>(i)] +
                h / 6 * (1 / cie_lightness_weight(l) + 4 / cie_lightness_weight(l + h / 2) + 1 / cie_lightness_weight(l + h));
        }
    }
    double forward(double l) const
    {
        // Staying just under L_TOP holds i to 6463 at most, so that entry i + 1 exists.
        const double x = std::clamp(l, 0.0, L_TOP - 1e-9) * STEPS_PER_LEVEL;
        const auto i = static_cast<size_t>(x);
        return stretched_[i] + (x - static_cast<double>(i)) * (stretched_[i + 1] - stretched_[i]);
    }
    double inverse(double v) const
    {
        const auto above = std::upper_bound(stretched_.begin(), stretched_.end(), v);
        if (above == stretched_.begin())
            return 0;
        if (above == stretched_.end())
            return L_TOP;
        // The entry before the first one greater than v, so v lies between entries i and i + 1.
        const auto i = static_cast<size_t>(above - stretched_.begin()) - 1;
        return (static_cast<double>(i) + (v - stretched_[i]) / (stretched_[i + 1] - stretched_[i])) / STEPS_PER_LEVEL;
    }

private:
    std::vector<double> stretched_;
};

const LightnessTable& lightness_table()
{
    // A local static is initialised once even when several threads arrive together.
    static const LightnessTable table;
    return table;
}

} // namespace

OklabColour to_choice_space(const SrgbColour& colour)
{
    const CieLabColour lab = cielab_of(colour);
    const double a = lab.a * (1 + cie_a_widening(std::sqrt(lab.a * lab.a + lab.b * lab.b)));
    const double chroma = std::sqrt(a * a + lab.b * lab.b);
    // The ratio tends to 1 as chroma goes to 0, which the grey case returns instead of dividing by
    // 0. A chroma of 100 shrinks by ln(5.5) / 4.5, to about 37.9.
    const double shrink = chroma > 0 ? series_log(1 + CHROMA_K * chroma) / (CHROMA_K * chroma) : 1;
    return {lightness_table().forward(lab.l) * UNIT, a * shrink * UNIT, lab.b * shrink * UNIT};
}

SrgbColour from_choice_space(const OklabColour& colour)
{
    const double a_shrunk = colour.a / UNIT, b_shrunk = colour.b / UNIT;
    const double shrunk = std::sqrt(a_shrunk * a_shrunk + b_shrunk * b_shrunk);
    const double grow = shrunk > 0 ? (series_exp(CHROMA_K * shrunk) - 1) / (CHROMA_K * shrunk) : 1;
    const double a_wide = a_shrunk * grow, b = b_shrunk * grow;
    // G depends on the chroma before the widening: a few rounds settle it.
    double a = a_wide;
    for (int i = 0; i < 20; ++i)
        a = a_wide / (1 + cie_a_widening(std::sqrt(a * a + b * b)));
    return srgb_of({lightness_table().inverse(colour.l / UNIT), a, b});
}
