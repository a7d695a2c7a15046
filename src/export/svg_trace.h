#pragma once
// categories.svg: each category's regions traced by libpotrace into filled
// paths, in image pixel coordinates (viewBox 0 0 W H, y downwards), one
// group a category, the category with the most pixels first. One
// category's bitmap, one bit a pixel, is in memory at a time, and the rows
// are taken from the source once more for each; cleaned rows, which cost a
// clean-up each time, fill the bitmaps of as many categories as 64 MB hold
// in one pass.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "category_rows.h"

// pixels: each category's count, for the order. `traced` is told now and
// then the share of the work done, 0..1, the tracer's own progress included. False with `error` set when the file cannot be written or
// the tracer fails.
bool write_category_svg(const std::string& path, const CategoryRowSource& source, const std::vector<int64_t>& pixels, const std::function<void(double)>& traced,
                        std::string& error);
