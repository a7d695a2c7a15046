/*
 * Writes traced polygons into a GeoPackage through GDAL. open() creates the file, its layer and
 * fields, begins the transaction and makes the one feature that add_polygon() refills for each
 * polygon; finish() commits and closes. Each of these holds a message guard while it runs, so
 * GDAL's first failure text ends up in detail_. A failed step sets failed_, after which
 * add_polygon() and finish() refuse to work, and the destructor releases whatever is still open.
 */
#include "geopackage_output.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr const char* LAYER_NAME = "categories";

// While it lives, GDAL's messages on this thread are kept instead of
// printed (the handler stack is the thread's own): the first failure's
// words go into `detail` when it is still empty.
class KeptMessages {
public:
    // Passing `this` as user data is how the static handler finds its object. `detail` is held by
    // reference and must outlive the guard.
    explicit KeptMessages(std::string& detail) : detail_(detail) { CPLPushErrorHandlerEx(keep, this); }
    ~KeptMessages() { CPLPopErrorHandler(); }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;

private:
    static void CPL_STDCALL keep(CPLErr level, CPLErrorNum, const char* message)
    {
        auto* self = static_cast<KeptMessages*>(CPLGetErrorHandlerUserData());
        // Warnings are dropped, and later failures do not replace the first one.
        if (self && level >= CE_Failure && self->detail_.empty() && message)
            self->detail_ = message;
    }

    std::string& detail_;
};

// Registers only the GeoPackage driver, once per process whichever thread comes first. Null when
// GDAL does not know the driver, which open() checks.
GDALDriver* geopackage_driver()
{
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterOGRGeoPackage(); });
    return GetGDALDriverManager()->GetDriverByName("GPKG");
}

// The class keeps its handles as void*, which spares its header the GDAL includes; these casts
// give the types back.
GDALDataset* dataset(void* handle) { return static_cast<GDALDataset*>(handle); }
OGRLayer* layer(void* handle) { return static_cast<OGRLayer*>(handle); }
OGRFeature* feature(void* handle) { return static_cast<OGRFeature*>(handle); }

}  // namespace

GeoPackageOutput::~GeoPackageOutput()
{
    // Closing may raise messages too; with nobody left to read them they are collected here and
    // dropped.
    std::string ignored;
    const KeptMessages kept(ignored);
    if (feature_)
        OGRFeature::DestroyFeature(feature(feature_));
    if (dataset_)
        GDALClose(dataset_);
}

// GDAL's own words when it gave any, else the step that failed.
bool GeoPackageOutput::fail(const std::string& what)
{
    failed_ = true;
    if (detail_.empty())
        detail_ = what;
    return false;
}

// When a step fails, everything made up to then stays in the members for the destructor to
// release.
bool GeoPackageOutput::open(const std::string& path, const std::optional<GeoReference>& place,
                            std::vector<std::string> colours)
{
    const KeptMessages kept(detail_);
    colours_ = std::move(colours);
    if (place)
        transform_ = place->transform;
    const auto& gt = transform_.gt;
    // A negative determinant means the transform mirrors the plane, which reverses every ring. A
    // north-up picture with gt[1] = 2 and gt[5] = -2 gives -4, so it is flipped.
    flipped_ = gt[1] * gt[5] - gt[2] * gt[4] < 0;

    GDALDriver* driver = geopackage_driver();
    if (!driver || !driver->GetMetadataItem(GDAL_DCAP_CREATE) || !driver->GetMetadataItem(GDAL_DCAP_VECTOR))
        return fail("в GDAL нет драйвера GeoPackage");
    // No size, no bands and an unknown pixel type are how GDAL is asked for a dataset with vectors
    // only.
    dataset_ = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset_)
        return fail("GDAL не создаёт файл");
    GDALDataset* file = dataset(dataset_);
    if (!file->TestCapability(ODsCCreateLayer) || !file->TestCapability(ODsCTransactions))
        return fail("драйвер GeoPackage не пишет слой одной транзакцией");

    std::unique_ptr<OGRSpatialReference> crs;
    if (place && !place->crs_wkt.empty()) {
        crs = std::make_unique<OGRSpatialReference>();
        // The corners are written x first; without this, a CRS that puts latitude first would have
        // them read the wrong way round.
        crs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (crs->importFromWkt(place->crs_wkt.c_str()) != OGRERR_NONE)
            return fail("система координат не в том WKT, что читает GDAL");
    }
    const char* const options[] = {"FID=fid", "GEOMETRY_NAME=geom", nullptr};
    layer_ = file->CreateLayer(LAYER_NAME, crs.get(), wkbPolygon, const_cast<char**>(options));
    if (!layer_)
        return fail("GDAL не создаёт слой");
    OGRLayer* polygons = layer(layer_);
    if (!polygons->TestCapability(OLCSequentialWrite) || !polygons->TestCapability(OLCCreateField))
        return fail("слой не принимает объекты");
    OGRFieldDefn category("category", OFTInteger);
    OGRFieldDefn colour("colour", OFTString);
    colour.SetWidth(7);
    // The order of creation gives the fields the indexes 0 and 1 that add_polygon() writes to.
    if (polygons->CreateField(&category) != OGRERR_NONE || polygons->CreateField(&colour) != OGRERR_NONE)
        return fail("GDAL не создаёт поля");
    if (file->StartTransaction() != OGRERR_NONE)
        return fail("GDAL не начинает транзакцию");
    // Made after the fields, because a feature takes its set of fields from the layer's
    // definition.
    feature_ = OGRFeature::CreateFeature(polygons->GetLayerDefn());
    return true;
}

bool GeoPackageOutput::add_polygon(const TracedPolygon& polygon)
{
    if (failed_ || !feature_)
        return false;
    const KeptMessages kept(detail_);
    const auto& gt = transform_.gt;
    auto shape = std::make_unique<OGRPolygon>();
    const auto add_ring = [&](const CornerRing& corners) {
        auto ring = std::make_unique<OGRLinearRing>();
        const auto n = static_cast<int>(corners.size());
        // One point more than the corners, to close the ring; FALSE skips the zeroing, as each
        // point is set below.
        ring->setNumPoints(n + 1, FALSE);
        for (int i = 0; i < n; ++i) {
            // Reversal keeps the starting corner: four corners are visited as 0, 3, 2, 1.
            const PixelCorner& corner = corners[static_cast<size_t>(flipped_ ? (n - i) % n : i)];
            const double x = corner.x, y = corner.y;
            // With gt = {1000, 2, 0, 5000, 0, -2}, corner (10, 20) becomes (1020, 4960).
            ring->setPoint(i, gt[0] + x * gt[1] + y * gt[2], gt[3] + x * gt[4] + y * gt[5]);
        }
        ring->setPoint(n, ring->getX(0), ring->getY(0));
        shape->addRingDirectly(ring.release());
    };
    add_ring(polygon.outer);
    for (const CornerRing& hole : polygon.holes)
        add_ring(hole);
    OGRFeature* row = feature(feature_);
    // CreateFeature stores the assigned id in the feature; unless it is cleared, the next polygon
    // would ask for the same id.
    row->SetFID(OGRNullFID);
    row->SetField(0, polygon.label + 1);
    row->SetField(1, polygon.label < colours_.size() ? colours_[polygon.label].c_str() : "");
    // The feature takes ownership of the shape and frees the previous polygon's.
    row->SetGeometryDirectly(shape.release());
    if (layer(layer_)->CreateFeature(row) != OGRERR_NONE)
        return fail("GDAL не добавляет полигон");
    return true;
}

bool GeoPackageOutput::finish()
{
    const KeptMessages kept(detail_);
    if (failed_ || !dataset_)
        return false;
    if (dataset(dataset_)->CommitTransaction() != OGRERR_NONE)
        return fail("GDAL не сохраняет полигоны");
    OGRFeature::DestroyFeature(feature(feature_));
    feature_ = nullptr;
    // Closing writes the spatial index and the file's last pages; a failure
    // there shows only as a message.
    GDALClose(dataset_);
    // Cleared so that the destructor does not close it again, and a second finish() returns false.
    dataset_ = nullptr;
    layer_ = nullptr;
    // Also fails on a message kept during an earlier call that itself reported success.
    if (!detail_.empty())
        return fail(detail_);
    return true;
}
