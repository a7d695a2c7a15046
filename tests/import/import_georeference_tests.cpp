// The scan's georeferencing carried beside the PCX: its world file found under
// every name GDAL looks for, a rotation kept as it is, nothing written for a
// scan without any, and a sidecar that does not parse said in one line and
// dropped, the PCX the same bytes as without it. What GDAL makes of the files
// is in tests/export, where the layers are read back through GDAL itself.
#include <cmath>
#include <fstream>
#include <sstream>

#include "case_name.h"
#include "import_runner.h"

namespace fs = std::filesystem;

namespace {

// 2.5 x 2.5 pixels turned by a shear, the top-left pixel's centre at the end.
const std::string ROTATED_WORLD_FILE = "2.5\n0.25\n0.5\n-2.5\n500001.5\n5999998.875\n";
const std::string WGS84_WKT =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]";

std::vector<double> numbers_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> numbers;
    for (double value = 0; in >> value;)
        numbers.push_back(value);
    return numbers;
}

class GeoreferencedImport : public ImportRun {
protected:
    // A small scan in the format its name tells (PNG without an extension).
    void write_scan(const std::string& name) const
    {
        const ScanPicture picture = known_picture(grid_colours(12), 40, 24);
        const std::string file = path(name);
        bool written = false;
        if (name.ends_with(".tif") || name.ends_with(".tiff"))
            written = write_tiff_scan(file, picture, {});
        else if (name.ends_with(".jpg"))
            written = write_jpeg_scan(file, picture, {});
        else if (name.ends_with(".PCX"))
            written = write_pcx_scan(file, picture, {});
        else
            written = write_png_scan(file, picture, {});
        ASSERT_TRUE(written) << name;
    }
};

struct WorldFileCase {
    std::string name;
    std::string scan;
    std::string world_file;
    std::string output = "out.pcx";
    std::string output_world_file = "out.pxw";
};

void PrintTo(const WorldFileCase& c, std::ostream* out) { *out << c.name; }

std::vector<WorldFileCase> world_file_cases()
{
    return {
        {"FirstAndLastLetter", "scan.png", "scan.pgw"},
        {"FirstAndLastLetterInUpperCase", "scan.png", "scan.PGW"},
        {"ExtensionAndW", "scan.png", "scan.pngw"},
        {"Wld", "scan.png", "scan.wld"},
        {"Tfw", "scan.tif", "scan.tfw"},
        {"TfwOfATiff", "scan.tiff", "scan.tfw"},
        {"Jgw", "scan.jpg", "scan.jgw"},
        {"PcxInUpperCase", "SCAN.PCX", "SCAN.PXW", "OUT.PCX", "OUT.pxw"},
        {"NoExtension", "scan", "scan.wld", "out", "out.wld"},
    };
}

class WorldFileNames : public GeoreferencedImport, public testing::WithParamInterface<WorldFileCase> {};

TEST_P(WorldFileNames, AreFoundAndTheTransformGoesBesideThePcxAsItIs)
{
    const WorldFileCase& c = GetParam();
    write_scan(c.scan);
    write(c.world_file, ROTATED_WORLD_FILE);
    write(fs::path(c.scan).replace_extension(".prj").string(), WGS84_WKT);
    const RunResult r = import("--quiet " + c.scan + " " + c.output);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<double> expected = numbers_of(ROTATED_WORLD_FILE);
    const std::vector<double> written = numbers_of(read(c.output_world_file));
    ASSERT_EQ(written.size(), expected.size()) << read(c.output_world_file);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(written[i], expected[i], 1e-9 * std::max(1.0, std::abs(expected[i]))) << i;
    const std::string prj = fs::path(c.output).replace_extension(".prj").string();
    EXPECT_EQ(read(prj).rfind("GEOGCS[\"WGS 84\"", 0), 0u) << read(prj);
}

INSTANTIATE_TEST_SUITE_P(Table, WorldFileNames, testing::ValuesIn(world_file_cases()), case_name<WorldFileCase>);

struct BadSidecarCase {
    std::string name;
    std::string file;
    std::string text;
    std::string message;
};

void PrintTo(const BadSidecarCase& c, std::ostream* out) { *out << c.name; }

std::vector<BadSidecarCase> bad_sidecar_cases()
{
    const std::string not_taken = "; привязка не учтена\n";
    return {
        {"WorldFileOfFiveLines", "scan.pgw", "2\n0\n0\n-2\n101\n",
         "tavro-import: scan.pgw: не world-файл: чисел 5, а нужно 6" + not_taken},
        {"WorldFileWithAWordForANumber", "scan.pgw", "2\r\n0\r\nzero\r\n-2\r\n101\r\n199\r\n",
         "tavro-import: scan.pgw: не world-файл: в строке 3 не число: «zero»" + not_taken},
        {"WorldFileWithADecimalComma", "scan.pgw", "2,5\n0\n0\n-2,5\n101\n199\n",
         "tavro-import: scan.pgw: не world-файл: в строке 1 не число: «2,5»" + not_taken},
        {"WorldFileOfSevenNumbers", "scan.pgw", "2\n0\n0\n-2\n101\n199\n7\n",
         "tavro-import: scan.pgw: не world-файл: чисел больше шести" + not_taken},
        {"WorldFileOfPixelsWithoutArea", "scan.pgw", "2\n0\n0\n0\n101\n199\n",
         "tavro-import: scan.pgw: не world-файл: пиксель нулевой площади или числа вне предела" + not_taken},
        {"PrjThatIsNoWkt", "scan.prj", "this is no WKT\n",
         "tavro-import: scan.prj: не описание системы координат (WKT)" + not_taken},
        // GDAL takes this WKT but writes it back with the code unquoted, which it cannot read.
        {"PrjWhoseCodeGdalCannotWriteBack", "scan.prj",
         WGS84_WKT.substr(0, WGS84_WKT.size() - 1) + ",AUTHORITY[\"EPSG\",\"43\u201c26\"]]",
         "tavro-import: scan.prj: не описание системы координат (WKT)" + not_taken},
        {"AuxXmlThatIsNoXml", "scan.png.aux.xml", "<PAMDataset><SRS>",
         "tavro-import: scan.png.aux.xml: не XML-файл GDAL (нет <PAMDataset>)" + not_taken},
        {"AuxXmlWhoseSrsIsNone", "scan.png.aux.xml", "<PAMDataset><SRS>nowhere</SRS></PAMDataset>",
         "tavro-import: scan.png.aux.xml: в <SRS> не система координат «nowhere»" + not_taken},
    };
}

class BadSidecars : public GeoreferencedImport, public testing::WithParamInterface<BadSidecarCase> {};

TEST_P(BadSidecars, SayOneLineAndTheImportGoesOnWithoutGeoreferencing)
{
    const BadSidecarCase& c = GetParam();
    write_scan("scan.png");
    ASSERT_EQ(import("--quiet scan.png plain.pcx").status, 0);
    // A good world file beside the bad sidecar is dropped with it.
    if (c.file != "scan.pgw")
        write("scan.pgw", ROTATED_WORLD_FILE);
    write(c.file, c.text);
    const std::set<std::string> before = names();
    const RunResult r = import("--quiet scan.png out.pcx");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(read_bytes(path("out.pcx")), read_bytes(path("plain.pcx")));
    std::set<std::string> expected = before;
    expected.insert("out.pcx");
    EXPECT_EQ(names(), expected); // neither out.pxw nor out.prj
}

INSTANTIATE_TEST_SUITE_P(Table, BadSidecars, testing::ValuesIn(bad_sidecar_cases()), case_name<BadSidecarCase>);

TEST_F(GeoreferencedImport, ScanWithoutGeoreferencingGetsNoSidecars)
{
    write_scan("scan.png");
    write("scan.prj", WGS84_WKT); // a CRS alone puts no pixel anywhere
    const RunResult r = import("--quiet scan.png out.pcx");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(names(), (std::set<std::string>{"out.pcx", "scan.png", "scan.prj"}));
}

TEST_F(GeoreferencedImport, ImportWithoutGeoreferencingTakesTheOldSidecarsAwayButNotTheInputs)
{
    write_scan("map.png");
    write("map.pgw", ROTATED_WORLD_FILE);
    write("map.prj", WGS84_WKT);
    ASSERT_EQ(import("--quiet map.png out.pcx").status, 0);
    ASSERT_TRUE(fs::exists(path("out.pxw")) && fs::exists(path("out.prj")));
    write_scan("plain.png");
    ASSERT_EQ(import("--quiet plain.png out.pcx").status, 0);
    EXPECT_FALSE(fs::exists(path("out.pxw")));
    EXPECT_FALSE(fs::exists(path("out.prj")));
    // map.prj is the input's own, though it is the .prj of map.pcx too.
    fs::remove(path("map.pgw"));
    ASSERT_EQ(import("--quiet map.png map.pcx").status, 0);
    EXPECT_EQ(read("map.prj"), WGS84_WKT);
    EXPECT_FALSE(fs::exists(path("map.pxw")));
}

TEST_F(GeoreferencedImport, InputsOwnPrjIsNeverWrittenOver)
{
    write_scan("map.png");
    write("map.pgw", ROTATED_WORLD_FILE);
    write("map.prj", WGS84_WKT);
    ASSERT_EQ(import("--quiet map.png map.pcx").status, 0);
    EXPECT_EQ(read("map.prj"), WGS84_WKT); // as the user wrote it, not as GDAL would
    EXPECT_EQ(numbers_of(read("map.pxw")).size(), 6u);
}

}  // namespace
