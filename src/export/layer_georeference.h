#pragma once
// The layers of a georeferenced image put where the image lies: a world file
// and the CRS in GDAL's .aux.xml beside every PNG, the GeoTIFF keys in every
// TIFF mask. An image without georeferencing gets none of it.
#include <optional>
#include <string>
#include <vector>

#include "georeference.h"

// The georeferencing tavro-import left beside the image; every sidecar that
// does not parse is one "tavro-export: ..." line on standard error, and the
// layers then go out in pixels as without it.
std::optional<GeoReference> read_image_georeference(const std::string& image_path);

// A file beside a picture, what it holds and where it is written first.
struct LayerSidecar {
    std::string name;
    std::string text;
    std::string temporary;
};

// The sidecars of each picture named (classes.png, category-NN.png).
std::vector<LayerSidecar> picture_sidecars(const GeoReference& georeference, const std::vector<std::string>& pictures);

// A world file or .aux.xml in `folder` that an earlier run left beside one of
// `pictures`, which this run replaced without it, would give the new pixels
// the old place (or GDAL's statistics of the old ones): it goes.
void remove_stale_sidecars(const std::string& folder, const std::vector<std::string>& pictures,
                           const std::vector<LayerSidecar>& written);
