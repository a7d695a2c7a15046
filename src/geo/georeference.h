#pragma once
// Where a picture's pixels lie on the ground: an affine geotransform as GDAL
// writes it and the coordinate reference system as WKT. A picture without
// georeferencing has none of this; its layers keep pixel coordinates.
#include <array>
#include <optional>
#include <string>
#include <string_view>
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

// A scan's georeferencing, taken where GDAL takes it and in GDAL's order:
// the transform from NAME.aux.xml, else the GeoTIFF keys (`tiff`: the scan is
// a TIFF), else the world file; the CRS from NAME.aux.xml, else the GeoTIFF
// keys, else NAME.prj. None without a transform. Every sidecar there is is
// read; one that does not parse is a line in `warnings` (the file's name, then
// what is wrong) and the scan counts as having no georeferencing at all, so
// that a half-read one never lands anywhere.
std::optional<GeoReference> read_scan_georeference(const std::string& scan_path, bool tiff,
                                                   std::vector<std::string>& warnings);

// The sidecar names, by GDAL's rules. The world file written beside `path`:
// the first and last letters of its extension and "w" (map.pcx: map.pxw,
// classes.png: classes.pgw), "wld" for an extension shorter than two letters.
std::string world_file_name(const std::string& path);
// Every name GDAL looks for a world file of `path` under, in its order: that
// name in lower and upper case, the extension and "w" (map.pngw, map.PNGW),
// then map.wld and map.WLD.
std::vector<std::string> world_file_candidates(const std::string& path);
// map.pcx: map.prj; the CRS of a world-file raster, as an ESRI tool writes it.
std::string prj_file_name(const std::string& path);
// classes.png: classes.png.aux.xml, GDAL's own sidecar of any raster.
std::string aux_xml_file_name(const std::string& path);

// The six lines of a world file for `transform`: the pixel size and rotation
// terms, then the centre of the top-left pixel. Numbers in their shortest
// form that reads back exactly.
std::string world_file_text(const GeoTransform& transform);
// A world file's six numbers read back, nullopt with `problem` set when the
// text is no world file: fewer or more numbers, a word in place of one, a
// transform that maps the picture onto a line.
std::optional<GeoTransform> parse_world_file(std::string_view text, std::string& problem);

// The CRS as a .prj holds it: WKT 1 where the CRS has one, else WKT 2.
// Empty when `crs_wkt` is empty or no CRS.
std::string prj_text(const std::string& crs_wkt);
// NAME.aux.xml giving a picture its CRS (GDAL's PAM sidecar, read by GDAL and
// QGIS). Empty when `crs_wkt` is empty or no CRS.
std::string aux_xml_text(const std::string& crs_wkt);

// Writes the geotransform and CRS as GeoTIFF keys into a TIFF already complete
// on disk, leaving its pixels and their compression as they are. False with
// `error` (GDAL's words) when the file cannot be updated.
bool add_geotiff_keys(const std::string& tiff_path, const GeoReference& reference, std::string& error);
