// A georeferenced scan through tavro-import and tavro-export, the layers read
// back by GDAL (tests/export/georeference_eyes.py): every mask and class
// picture at the scan's geotransform and in its CRS, and categories.gpkg's
// polygons valid, in that CRS, each category's area its pixels' and
// rasterised back to classes.png (tests/support/check_polygons.py), for a
// GeoTIFF in UTM 33N, a rotated one and a PNG with gdal_translate's world file
// and .aux.xml; without georeferencing, the layers as ever, in pixels.
#include <set>

#include "case_name.h"
#include "export_files.h"

namespace fs = std::filesystem;

namespace {

// The script's path is in single quotes for the shell, while whatever a caller appends after a
// space stays unquoted and so splits into separate arguments.
const std::string EYES = "/usr/bin/python3 '" TAVRO_SOURCE "/tests/export/georeference_eyes.py'";

// A test first has the script make a scan, then imports it, exports the layers and has the script
// judge them. The order matters, as each step reads files the one before it left.
class GeoreferencedLayers : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        // The Python bindings and the command-line tools come in separate packages, so each is
        // probed. GTEST_SKIP leaves SetUp and keeps the test body from running, so a machine
        // without GDAL reports a skip, not a failure.
        if (std::system("/usr/bin/python3 -c 'from osgeo import gdal' 2>/dev/null") != 0 ||
            std::system("gdal_translate --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Debian's python3-gdal and gdal-bin are not installed (scripts/install-deps.sh --test)";
    }

    RunResult eyes(const std::string& arguments) const { return execute(EYES + " " + arguments); }

    // The scan imported as map.pcx, with a result of three categories for it.
    void import_scan(const std::string& scan) const
    {
        // An ASSERT here returns from this helper only: the calling test is marked failed but goes
        // on, without a tavro.pr1.
        const RunResult imported = execute("'" TAVRO_IMPORT "' --quiet " + scan + " map.pcx");
        ASSERT_EQ(imported.status, 0) << imported.err;
        ASSERT_EQ(imported.err, "");
        std::vector<int> categories;
        // Palette indices 0, 1, 2, 3 get categories 1, 2, 3, 1, and 255 gets 1 again. All 256
        // indices need a line, each from 1 to the number of colours.
        for (int i = 0; i < 256; ++i)
            categories.push_back(i % 3 + 1);
        write("tavro.pr1", result_text({{0, 0, 0}, {120, 120, 120}, {240, 240, 240}}, categories));
    }

    // Without --out in the options, the layers go to map-categories, named after the image.
    RunResult export_layers(const std::string& options = "") const
    {
        return execute("'" TAVRO_EXPORT "' --quiet --tiff --svg --gpkg " + options + " map.pcx");
    }

    // Takes one level of names, files and folders alike; the set makes comparisons independent of
    // directory order. A missing folder throws, which fails the test.
    std::set<std::string> listing(const std::string& dir) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / dir))
            names.insert(entry.path().filename().string());
        return names;
    }
};

struct ScanCase {
    std::string name;
    std::string kind;
    std::string scan;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

// Kept apart from the plain fixture so that the TEST_F cases below run once, not once per scan.
class GeoreferencedScans : public GeoreferencedLayers, public testing::WithParamInterface<ScanCase> {};

TEST_P(GeoreferencedScans, GiveEveryLayerTheScansPlaceAndCrs)
{
    const ScanCase& c = GetParam();
    const RunResult made = eyes("make " + c.kind + " " + c.scan);
    ASSERT_EQ(made.status, 0) << made.err;
    import_scan(c.scan);
    const RunResult exported = export_layers();
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const RunResult seen = eyes("check " + c.scan + " map-categories");
    EXPECT_EQ(seen.status, 0) << seen.out << seen.err;
    EXPECT_EQ(seen.out, "");
    const std::set<std::string> files = listing("map-categories");
    // The world file replaces the picture's extension (classes.pgw), while the other sidecar is
    // appended to the full name (classes.png.aux.xml).
    for (const std::string picture : {"classes", "category-01", "category-02", "category-03"}) {
        EXPECT_EQ(files.count(picture + ".pgw"), 1u) << picture;
        EXPECT_EQ(files.count(picture + ".png.aux.xml"), 1u) << picture;
    }
    // The vectors stay in image pixels, y downwards.
    EXPECT_NE(read("map-categories/categories.svg").find("viewBox=\"0 0 48 32\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, GeoreferencedScans,
                         testing::ValuesIn(std::vector<ScanCase>{
                             {"GeoTiff", "geotiff", "scan.tif"},
                             {"RotatedGeoTiff", "rotated-geotiff", "scan.tif"},
                             {"PngWithWorldFileAndAuxXml", "png-with-world-file", "scan.png"},
                         }),
                         case_name<ScanCase>);

TEST_F(GeoreferencedLayers, ImageWithoutGeoreferencingGivesLayersInPixelsAndNoSidecars)
{
    ASSERT_EQ(eyes("make plain scan.png").status, 0);
    import_scan("scan.png");
    ASSERT_EQ(export_layers().status, 0);
    const RunResult seen = eyes("plain map-categories");
    EXPECT_EQ(seen.status, 0) << seen.out << seen.err;
    // A list of allowed endings, so either kind of sidecar fails it: classes.png.aux.xml ends in
    // .xml, not .png.
    for (const std::string& name : listing("map-categories"))
        EXPECT_TRUE(name.ends_with(".png") || name.ends_with(".tif") || name.ends_with(".csv") ||
                    name.ends_with(".svg") || name.ends_with(".gpkg"))
            << name;
}

TEST_F(GeoreferencedLayers, WorldFileThatDoesNotParseIsOneLineAndTheLayersStayInPixels)
{
    ASSERT_EQ(eyes("make geotiff scan.tif").status, 0);
    import_scan("scan.tif");
    // Five numbers where a world file has six: the last one, the y of the upper-left pixel's
    // centre, is missing.
    write("map.pxw", "2.5\n0\n0\n-2.5\n500001.25\n");
    const RunResult exported = export_layers();
    // Unusable georeferencing is only a warning: the status stays 0 and the layers are still
    // written.
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, "tavro-export: map.pxw: не world-файл: чисел 5, а нужно 6; привязка не учтена\n");
    const RunResult seen = eyes("plain map-categories");
    EXPECT_EQ(seen.status, 0) << seen.out << seen.err;
    EXPECT_EQ(listing("map-categories").count("classes.pgw"), 0u);
}

TEST_F(GeoreferencedLayers, ExportWithoutGeoreferencingTakesItsOldSidecarsAway)
{
    ASSERT_EQ(eyes("make geotiff scan.tif").status, 0);
    import_scan("scan.tif");
    ASSERT_EQ(export_layers().status, 0);
    // Proves there was a sidecar to take away; otherwise the check at the end could pass with none
    // ever written.
    ASSERT_EQ(listing("map-categories").count("category-03.pgw"), 1u);
    // Has a sidecar's ending but no layer's name, so the last check exempts it.
    write("map-categories/notes.pgw", "the user's own");
    fs::remove(folder / "map.pxw");
    ASSERT_EQ(export_layers().status, 0);
    const RunResult seen = eyes("plain map-categories");
    EXPECT_EQ(seen.status, 0) << seen.out << seen.err;
    for (const std::string& name : listing("map-categories"))
        EXPECT_TRUE(name == "notes.pgw" || (!name.ends_with(".pgw") && !name.ends_with(".aux.xml"))) << name;
}

TEST_F(GeoreferencedLayers, FailedExportLeavesNoSidecarEither)
{
    ASSERT_EQ(eyes("make geotiff scan.tif").status, 0);
    import_scan("scan.tif");
    // A folder holding a sidecar's name makes the export fail, since a file cannot replace a
    // directory. This call also creates map-categories itself.
    fs::create_directories(folder / "map-categories/category-02.png.aux.xml");
    const RunResult exported = export_layers();
    EXPECT_EQ(exported.status, 3);
    // Only the blocking folder remains: no layer, no other sidecar and no temporary file.
    EXPECT_EQ(listing("map-categories"), (std::set<std::string>{"category-02.png.aux.xml"}));
}

}  // namespace
