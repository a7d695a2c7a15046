#pragma once
// categories.csv: UTF-8, LF line ends, a header line, then one line per
// category 1..N: number, colour, pixel count, share in percent, palette
// indices separated by blanks.
#include <cstdint>
#include <string>
#include <vector>

#include "category_colours.h"

std::string category_table(const ExportCategories& categories, const std::vector<int64_t>& pixels, int64_t total);
