#pragma once
// The one pass over the image's rows that writes classes.png and every
// mask (PNG, and TIFF when asked), a row at a time, traces the categories'
// polygons into categories.gpkg when asked, and counts each category's
// pixels.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "category_rows.h"
#include "georeference.h"

struct LayerFiles {
    std::string classes;             // classes.png
    std::vector<std::string> masks;  // category-NN.png, one per category
    std::vector<std::string> tiffs;  // category-NN.tif, one per category, or none
    std::string polygons;            // categories.gpkg, a name not yet taken, or empty
    std::optional<GeoReference> place;  // where the polygons lie; none: pixel coordinates
};

// Takes the rows from `source` once. Fills `pixels` (one count per
// category, of the rows written). `rows_done` is called now and then with
// the rows written so far. False with `error` set when a file cannot be
// written.
bool write_layers(const CategoryRowSource& source, const LayerFiles& files, std::vector<int64_t>& pixels,
                  const std::function<void(int32_t)>& rows_done, std::string& error);
