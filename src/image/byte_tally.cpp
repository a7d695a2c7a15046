/*
 * Folds the pair and single counters into one count per byte value.
 */
#include "byte_tally.h"

void ByteTally::add_to(std::array<int32_t, 256>& counts) const
{
    for (size_t pair = 0; pair < pairs.size(); ++pair) {
        const auto n = static_cast<int32_t>(pairs[pair]);
        // Pair 0x4141 adds n to counts[0x41] twice.
        counts[pair & 0xFF] += n;
        counts[pair >> 8] += n;
    }
    for (size_t value = 0; value < singles.size(); ++value)
        counts[value] += static_cast<int32_t>(singles[value]);
}
