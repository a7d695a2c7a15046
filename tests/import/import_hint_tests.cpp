// tavro handed a scan: it refuses it with its header message, code and status as for any
// file that is not a PCX, and then points to tavro-import on standard error.
#include "case_name.h"
#include "import_runner.h"

namespace {

struct HintCase {
    std::string name;
    std::string file;
    std::function<bool(const std::string&)> write;
    std::string hint; // the whole of standard error
};

void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

std::vector<HintCase> hint_cases()
{
    const ScanPicture picture = known_picture(grid_colours(8));
    return {
        {"Png", "scan.png", [picture](const std::string& p) { return write_png_scan(p, picture, {}); },
         "tavro: scan.png - это изображение PNG; PCX из него делает tavro-import scan.png scan.pcx\n"},
        {"Tiff", "scan.tiff", [picture](const std::string& p) { return write_tiff_scan(p, picture, {}); },
         "tavro: scan.tiff - это изображение TIFF; PCX из него делает tavro-import scan.tiff scan.pcx\n"},
        {"Jpeg", "photo.jpg", [picture](const std::string& p) { return write_jpeg_scan(p, picture, {}); },
         "tavro: photo.jpg - это изображение JPEG; PCX из него делает tavro-import photo.jpg photo.pcx\n"},
        // Told by content: a PNG named .pcx gets a name of its own for the PCX.
        {"PngNamedPcx", "map.pcx", [picture](const std::string& p) { return write_png_scan(p, picture, {}); },
         "tavro: map.pcx - это изображение PNG; PCX из него делает tavro-import map.pcx map.pcx.pcx\n"},
        {"WithoutExtension", "scan", [picture](const std::string& p) { return write_jpeg_scan(p, picture, {}); },
         "tavro: scan - это изображение JPEG; PCX из него делает tavro-import scan scan.pcx\n"},
        {"NameWithABlankAndAQuote", "my map's.png", [picture](const std::string& p) { return write_png_scan(p, picture, {}); },
         "tavro: my map's.png - это изображение PNG; PCX из него делает tavro-import 'my map'\\''s.png' 'my map'\\''s.pcx'\n"},
        {"NameLikeAnOption", "-scan.png", [picture](const std::string& p) { return write_png_scan(p, picture, {}); },
         "tavro: -scan.png - это изображение PNG; PCX из него делает tavro-import -- -scan.png -scan.pcx\n"},
        // A PCX of 16 colours in planes: tavro refuses its header, the importer reads
        // it, but a PCX is not pointed to the importer.
        {"PcxOfSixteenColoursInPlanes", "ega.pcx", [](const std::string& p) {
             PcxVariant planes;
             planes.kind = PcxVariant::indexed;
             planes.bits = 1;
             planes.planes = 4;
             return write_pcx_scan(p, known_picture(grid_colours(16)), planes);
         }, ""},
        {"NotAScan", "notes.txt", [](const std::string& p) {
             write_bytes(p, {'n', 'o', 't', 'e', 's'});
             return true;
         }, ""},
    };
}

class ScansGivenToTavro : public ImportRun, public testing::WithParamInterface<HintCase> {};

TEST_P(ScansGivenToTavro, AreRefusedForTheirHeaderAndPointedToTheImporter)
{
    const HintCase& c = GetParam();
    ASSERT_TRUE(c.write(path(c.file)));
    std::string quoted = "'";
    for (const char ch : c.file)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    const RunResult r = run("", quoted + "'", "key Enter\n");
    EXPECT_EQ(r.status, 2);
    const std::string refusal = "\nЧто-то с заголовком: -5 . . .\n";
    ASSERT_GE(r.out.size(), refusal.size());
    EXPECT_EQ(r.out.substr(r.out.size() - refusal.size()), refusal);
    EXPECT_EQ(r.err, c.hint);
}

INSTANTIATE_TEST_SUITE_P(Table, ScansGivenToTavro, testing::ValuesIn(hint_cases()),
                         case_name<HintCase>);

}  // namespace
