// The tracer's polygons written by GeoPackageOutput at a given geotransform
// and CRS, and read back by GDAL's Python bindings (tests/support/
// check_polygons.py): valid, of the right areas, rasterised back exactly to
// the labels, in the CRS given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "geopackage_output.h"
#include "polygon_trace.h"

namespace {

namespace fs = std::filesystem;

// UTM zone 33N on WGS 84, as WKT 1.
const char* const UTM_33N =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
    "AUTHORITY[\"EPSG\",\"32633\"]]";

// Gives each test a folder of its own under the temporary directory, named after the process and
// the test, so that runs side by side do not meet.
class GeoPackageFiles : public testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        // Names of parameterised tests contain slashes, as in Places/GeoPackagePlaces, which would
        // make nested folders out of one name.
        for (char& c : name)
            c = c == '/' ? '.' : c;
        folder = fs::temp_directory_path() / ("tavro-geo-" + std::to_string(getpid()) + "-" + name);
        // A failed test leaves its folder behind, and a process number can come round again. An
        // old categories.gpkg would make the output refuse to open.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // After a failure the files stay for a look at what was written.
        if (!HasFailure())
            fs::remove_all(folder);
    }
};

// A picture of three labels: a ring with a hole, two pixels touching at a
// corner, a staircase and pseudo-random specks, as one byte a pixel.
std::vector<uint8_t> labels_picture(int width, int height)
{
    std::vector<uint8_t> labels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same specks on every
    // run.
    uint32_t state = 99;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& label = labels[static_cast<size_t>(y * width + x)];
            // A square of 10 by 10 pixels less a hole of 4 by 4, so 84 pixels. The branches below
            // go by order: the ring comes first, then the corner pair, then the staircase, whose
            // row 15 fills columns 0 to 4 and row 16 one more, and specks only where none of these
            // lie.
            const bool ring = x >= 2 && x < 12 && y >= 2 && y < 12 && !(x >= 5 && x < 9 && y >= 5 && y < 9);
            // The state advances at every pixel, used or not, so changing a shape does not shift
            // the specks elsewhere.
            state = state * 1103515245u + 12345u;
            if (ring)
                label = 1;
            else if ((x == 15 && y == 3) || (x == 16 && y == 4))
                label = 2;
            else if (y > 14 && x < y - 10)
                label = 1;
            else if (y > 14 && (state >> 16) % 7 == 0)
                label = static_cast<uint8_t>(1 + (state >> 8) % 2);
        }
    return labels;
}

// Binary PGM: a short text header, then one byte a pixel, row by row, which is how the labels
// already lie in memory.
bool write_pgm(const fs::path& path, const std::vector<uint8_t>& labels, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(labels.data()), static_cast<std::streamsize>(labels.size()));
    return static_cast<bool>(out);
}

struct PlaceCase {
    const char* name;
    // Without a value the polygons stay in pixel coordinates. A value with an empty crs_wkt has a
    // transform but no CRS.
    std::optional<GeoReference> place;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of PlaceCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class GeoPackagePlaces : public GeoPackageFiles, public testing::WithParamInterface<PlaceCase> {};

TEST_P(GeoPackagePlaces, PolygonsLieWhereThePixelsDoInTheCrsGiven)
{
    const PlaceCase& c = GetParam();
    const int width = 30, height = 40;
    const std::vector<uint8_t> labels = labels_picture(width, height);
    ASSERT_TRUE(write_pgm(folder / "labels.pgm", labels, width, height));
    const std::string path = (folder / "categories.gpkg").string();
    {
        // The inner block destroys the tracer and then the output before the Python script opens
        // the file.
        GeoPackageOutput output;
        ASSERT_TRUE(output.open(path, c.place, {"#ff0000", "#00ff00", "#0000ff"})) << output.detail();
        // The tracer writes its polygons into output, so output must be open first and outlive it.
        // At the end the tracer finishes before the output for the same reason.
        PolygonTracer tracer(width, output);
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE(tracer.add_row(labels.data() + y * width)) << output.detail();
        ASSERT_TRUE(tracer.finish()) << output.detail();
        ASSERT_TRUE(output.finish()) << output.detail();
    }
    std::string command = "/usr/bin/python3 '" TAVRO_SOURCE "/tests/support/check_polygons.py' '" + path + "' '" +
                          (folder / "labels.pgm").string() + "'";
    if (c.place) {
        const auto& gt = c.place->transform.gt;
        char numbers[200];
        // 17 significant digits bring a double back exactly. Six numbers of at most 24 characters,
        // five commas and the final zero need 150 bytes.
        std::snprintf(numbers, sizeof numbers, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", gt[0], gt[1], gt[2], gt[3],
                      gt[4], gt[5]);
        command += std::string(" --geotransform ") + numbers;
        if (!c.place->crs_wkt.empty()) {
            // The WKT is full of quotes, so it goes to the script in a file and not on the command
            // line. The temporary stream closes at the end of the statement, before the command
            // runs.
            std::ofstream(folder / "crs.wkt") << c.place->crs_wkt;
            command += " --crs '" + (folder / "crs.wkt").string() + "'";
        }
    }
    command += " >'" + (folder / "summary.txt").string() + "' 2>'" + (folder / "problems.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream summary_file(folder / "summary.txt"), problems_file(folder / "problems.txt");
    std::stringstream summary, problems;
    summary << summary_file.rdbuf();
    problems << problems_file.rdbuf();
    EXPECT_EQ(status, 0) << problems.str();
    // The ring's hole and the corner pair, whatever the place.
    EXPECT_NE(summary.str().find("category 1: "), std::string::npos) << summary.str();
    EXPECT_EQ(summary.str().find("category 1: 0 polygons"), std::string::npos) << summary.str();
}

// A corner at column c, row r lies at x = gt[0] + c * gt[1] + r * gt[2] and y = gt[3] + c * gt[4]
// + r * gt[5]. For NorthUpUtm the corner at 30, 40 is 500075, 6199900. In the last case y grows
// downwards with the rows, which turns the rings the other way round from the two UTM cases.
const PlaceCase PLACES[] = {
    {"PixelCoordinates", std::nullopt},
    {"NorthUpUtm", GeoReference{{{500000.0, 2.5, 0.0, 6200000.0, 0.0, -2.5}}, UTM_33N}},
    // Rotated and sheared, the rings still counter-clockwise outside.
    {"RotatedUtm", GeoReference{{{400000.0, 2.0, 0.75, 6100000.0, 0.5, -2.0}}, UTM_33N}},
    {"TransformWithoutACrs", GeoReference{{{10.0, 0.5, 0.0, 20.0, 0.0, 0.5}}, ""}},
};

INSTANTIATE_TEST_SUITE_P(Places, GeoPackagePlaces, testing::ValuesIn(PLACES), case_name<PlaceCase>);

TEST_F(GeoPackageFiles, RefusesAFileAlreadyThereWithGdalsWordsAndLeavesItAlone)
{
    const fs::path path = folder / "categories.gpkg";
    std::ofstream(path) << "mine";
    GeoPackageOutput output;
    EXPECT_FALSE(output.open(path.string(), std::nullopt, {}));
    EXPECT_NE(output.detail(), "");
    // The detail must be a single line.
    EXPECT_EQ(output.detail().find('\n'), std::string::npos) << output.detail();
    std::ifstream in(path);
    std::string kept;
    in >> kept;
    // The refused open must not have emptied or replaced the file.
    EXPECT_EQ(kept, "mine");
}

}  // namespace
