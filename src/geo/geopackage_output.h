#pragma once
// categories.gpkg: the traced polygons as a GeoPackage written through
// GDAL/OGR, one polygon layer "categories" with an integer field `category`
// (1..N) and a text field `colour` ("#rrggbb"). The corners are put through
// the picture's geotransform and the layer carries its CRS; without
// georeferencing they stay pixel coordinates, as GDAL reads a plain picture
// (origin top-left, y downwards). Outer rings run counter-clockwise and holes
// clockwise in the output coordinates. Every feature goes in one transaction,
// committed by finish(); the spatial index is built then.
//
// The methods may be called from different threads one after another, never
// at once. GDAL's messages never reach the terminal: the first failure's
// words are kept for the program's one line.
#include <optional>
#include <string>
#include <vector>

#include "georeference.h"
#include "polygon_trace.h"

class GeoPackageOutput : public PolygonSink {
public:
    GeoPackageOutput() = default;
    GeoPackageOutput(const GeoPackageOutput&) = delete;
    GeoPackageOutput& operator=(const GeoPackageOutput&) = delete;
    ~GeoPackageOutput() override;

    // Creates `path`, which must not exist yet, with its layer. `colours`
    // holds the "#rrggbb" of each label (label k is category k + 1).
    bool open(const std::string& path, const std::optional<GeoReference>& place, std::vector<std::string> colours);
    bool add_polygon(const TracedPolygon& polygon) override;
    // Commits the features and closes the file.
    bool finish();

    // GDAL's own words for the failure, or empty.
    const std::string& detail() const { return detail_; }

private:
    bool fail(const std::string& what);

    void* dataset_ = nullptr;  // GDALDataset
    void* layer_ = nullptr;    // OGRLayer
    void* feature_ = nullptr;  // OGRFeature, reused for each polygon
    GeoTransform transform_;
    bool flipped_ = false;  // the transform turns rings the other way round
    std::vector<std::string> colours_;
    std::string detail_;
    bool failed_ = false;
};
