// The space the palette is chosen in: its way back reaches every grid colour, and its
// distances follow CIEDE2000 more evenly than the matching space's, across the gamut.
#include "choice_space.h"
#include "cie_difference.h"
#include "colour_grid.h"
#include "metric_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

SrgbColour grid_colour(int cell) { return {double(cell_red(cell)), double(cell_green(cell)), double(cell_blue(cell))}; }

double distance(const OklabColour& x, const OklabColour& y) { return std::sqrt(squared_distance(x, y)); }

struct Spread {
    double median = 0;
    double ratio_of_deciles = 0; // the 90th percentile over the 10th: 1 for a perfect match
};

Spread spread_of(std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    const auto at = [&](double q) { return ratios[static_cast<size_t>(q * static_cast<double>(ratios.size() - 1))]; };
    return {at(0.5), at(0.9) / at(0.1)};
}

} // namespace

TEST(ChoiceSpace, ComesBackToEveryGridColour)
{
    for (int cell = 0; cell < GRID_CELLS; ++cell) {
        const SrgbColour c = grid_colour(cell);
        const SrgbColour back = from_choice_space(to_choice_space(c));
        ASSERT_NEAR(back.red, c.red, 0.01) << cell;
        ASSERT_NEAR(back.green, c.green, 0.01) << cell;
        ASSERT_NEAR(back.blue, c.blue, 0.01) << cell;
    }
}

// Neighbours one grid step apart along each axis, all over the gamut: the distance in
// each space against CIEDE2000. The choice space is in hundredths of CIEDE2000, so its
// ratios lie about 1; the matching space's only follow it up to a scale.
TEST(ChoiceSpace, DistancesFollowCiede2000MoreEvenlyThanTheMatchingSpace)
{
    std::vector<double> choice, matching;
    for (int r = 0; r < GRID_LEVELS - 1; r += 3)
        for (int g = 0; g < GRID_LEVELS - 1; g += 3)
            for (int b = 0; b < GRID_LEVELS - 1; b += 3)
                for (const int step : {1 << 12, 1 << 6, 1}) {
                    const int cell = cell_of_levels(r, g, b);
                    const SrgbColour x = grid_colour(cell), y = grid_colour(cell + step);
                    const double de = cie_de2000(cielab_of(x), cielab_of(y));
                    choice.push_back(100 * distance(to_choice_space(x), to_choice_space(y)) / de);
                    matching.push_back(distance(to_metric(x), to_metric(y)) / de);
                }
    const Spread ours = spread_of(choice), before = spread_of(matching);
    EXPECT_GT(ours.median, 0.85);
    EXPECT_LT(ours.median, 1.15);
    EXPECT_LT(ours.ratio_of_deciles, 0.8 * before.ratio_of_deciles)
        << "choice " << ours.ratio_of_deciles << ", matching " << before.ratio_of_deciles;
}
