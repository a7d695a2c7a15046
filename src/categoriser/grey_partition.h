// The exact optimum for colours on one line through the colour space, such as greys: an
// optimal partition of points on a line cuts it into runs of neighbours, so dynamic
// programming over the colours in lightness order finds the least error.
#pragma once

#include "partition.h"

// Clusters are numbered in order of rising lightness. Needs 1 <= count <= colours.
Partition grey_optimum(const WeightedColours& colours, int count);
