#pragma once
// Where a picture's pixels lie on the ground: an affine geotransform as GDAL
// writes it and the coordinate reference system as WKT. A picture without
// georeferencing has none of this; its layers keep pixel coordinates.
#include <array>
#include <optional>
#include <string>
#include <vector>

// GDAL's six coefficients: x = gt[0] + col * gt[1] + row * gt[2],
// y = gt[3] + col * gt[4] + row * gt[5], at a pixel's top-left *corner*
// (a world file names the centre of the top-left pixel instead). The identity
// is pixel coordinates as GDAL reads a plain picture: origin top-left, y down.
struct GeoTransform {
    std::array<double, 6> gt{0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

struct GeoReference {
    GeoTransform transform;
    std::string crs_wkt; // empty: the CRS is not known
};

// The georeferencing tavro-import left beside a PCX, if any. A sidecar that
// does not parse is no georeferencing; its one line goes to `warnings`.
std::optional<GeoReference> read_georeference_beside(const std::string& pcx_path,
                                                     std::vector<std::string>& warnings);
