/*
 * Defines the shared view state and a saturating conversion for its 16-bit fields.
 */
#include "view_geometry.h"

#include <cmath>
#include <limits>

ViewState view_state;

int16_t truncate_to_int16(double value)
{
    // NaN would fail both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (truncated >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(truncated);
}
