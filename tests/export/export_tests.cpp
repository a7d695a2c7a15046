#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "case_name.h"
#include "export_files.h"
#include "png_frame.h"
#include "pcx_writer.h"
#include "plain_pcx_decode.h"

namespace {

namespace fs = std::filesystem;

// Shared fixture: the tests work in `folder`, and the names they give to the program are relative
// to it.
class Export : public ProgramRun {
protected:
    // The last argument names the program to run and the second its arguments; one test passes
    // /bin/sh there instead, to set a limit first.
    RunResult export_run(const std::string& arguments) const { return run("", arguments, "", TAVRO_EXPORT); }

    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper:
    // the calling test goes on.
    void write_pcx(const std::string& name, const IndexedImage& image, const PcxWriteOptions& options = {}) const
    {
        ASSERT_TRUE(write_pcx_file((folder / name).string(), image, options));
    }

    // Bare names of files and folders directly in `dir`, hidden ones included, so a forgotten
    // temporary file shows up. A set makes the comparison independent of the order in which the
    // directory is read. It throws if `dir` does not exist, so create the folder first.
    std::set<std::string> listing(const std::string& dir) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / dir))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// A 4 x 2 image whose palette gives indices 0 and 1 one colour, and a result
// of three categories: {0, 1} agree in the palette, {2, 3} do not, and the
// rest hold one index of another colour.
IndexedImage tiny_image()
{
    IndexedImage image;
    image.width = 4;
    image.height = 2;
    // Index 0 occurs twice, index 1 three times, and 2, 3 and 5 once each. With tiny_categories()
    // that makes 5, 2 and 1 of 8 pixels, hence the shares 62.50, 25.00 and 12.50 in the expected
    // tables.
    image.pixels = {0, 1, 2, 3, 1, 1, 0, 5};
    // Every index starts as grey 200, so that index 5, set below, is the odd one out in category
    // 3.
    for (size_t i = 0; i < 256; ++i)
        image.palette[3 * i] = image.palette[3 * i + 1] = image.palette[3 * i + 2] = 200;
    // Each row is a palette index followed by its red, green and blue, which is why the copy below
    // reads e[c + 1].
    const uint8_t entries[][4] = {{0, 10, 20, 30}, {1, 10, 20, 30}, {2, 40, 50, 60}, {3, 70, 80, 90}, {5, 1, 2, 3}};
    for (const auto& e : entries)
        for (size_t c = 0; c < 3; ++c)
            image.palette[3 * e[0] + c] = e[c + 1];
    return image;
}

// Element i is the 1-based category of palette index i. All 256 indices need an entry, also those
// no pixel uses, as result_text() writes one line for each element.
std::vector<int> tiny_categories()
{
    std::vector<int> categories(256, 3);
    categories[0] = categories[1] = 1;
    categories[2] = categories[3] = 2;
    return categories;
}

// Chosen for the rounding: 12.5 and 254.5 must become 13 and 255, which rounding halves to even
// would make 12 and 254. 300 and -5 test the limits 255 and 0, and 7.49 must go down to 7. The
// first colour gives 0,0,0, which cannot be mistaken for the palette's 10,20,30.
const std::vector<std::array<float, 3>> TINY_COLOURS = {{0.4f, 0.4f, 0.4f}, {12.5f, 254.5f, 300}, {99.6f, -5, 7.49f}};

// Indices 4 to 255 with single spaces between them and none at the end, as the last field of
// category 3's row must hold them.
std::string rest_of_indices()
{
    std::string text;
    for (int i = 4; i < 256; ++i) {
        if (i > 4)
            text += ' ';
        text += std::to_string(i);
    }
    return text;
}

TEST_F(Export, TableHoldsEachCategorysColourCountShareAndIndices)
{
    write_pcx("tiny.pcx", tiny_image());
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    const RunResult r = export_run("tiny.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Category 1: the palette's own colour, on which its indices agree.
    // Category 2: its indices disagree, so the result's colour, rounded and
    // held to 0..255. Category 3: index 5 differs from the others.
    EXPECT_EQ(read("tiny-categories/categories.csv"),
              "category,red,green,blue,pixels,share,palette_indices\n"
              "1,10,20,30,5,62.50,0 1\n"
              "2,13,255,255,2,25.00,2 3\n"
              "3,100,0,7,1,12.50," + rest_of_indices() + "\n");
}

TEST_F(Export, ColoursFromTakeTheReferencesF10ColoursWhateverTheSheetsPaletteHolds)
{
    write_pcx("tiny.pcx", tiny_image());
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    // The reference after F10: every index of a category holds the category's colour.
    IndexedImage reference = tiny_image();
    const uint8_t given[3][3] = {{200, 16, 4}, {8, 120, 64}, {36, 36, 240}};
    for (size_t index = 0; index < 256; ++index) {
        const size_t category = index < 2 ? 0 : index < 4 ? 1 : 2;
        std::copy_n(given[category], 3, &reference.palette[3 * index]);
    }
    write_pcx("ref.pcx", reference);
    const RunResult r = export_run("--colours-from ref.pcx tiny.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    // The pixels and counts are the sheet's; the colours are the reference's.
    EXPECT_EQ(read("tiny-categories/categories.csv"),
              "category,red,green,blue,pixels,share,palette_indices\n"
              "1,200,16,4,5,62.50,0 1\n"
              "2,8,120,64,2,25.00,2 3\n"
              "3,36,36,240,1,12.50," + rest_of_indices() + "\n");
    const PngFrame classes = read_png_frame((folder / "tiny-categories/classes.png").string());
    EXPECT_EQ(classes.pixels, (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 0, 2}));

    write("notes.txt", "no image");
    const RunResult refused = export_run("--colours-from notes.txt --out other tiny.pcx");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "tavro-export: notes.txt: не PCX-изображение, которое tavro откроет: заголовок негоден (код -5)\n");
    EXPECT_FALSE(fs::exists(folder / "other"));
}

// Covers two ways to have no palette: version 3, and version 5 with the palette left out. Category
// 1 must then be 0,0,0, its 0.4 rounded, although its two indices would agree on 10,20,30 if a
// palette were there.
TEST_F(Export, ImageWithoutAPaletteTakesEveryColourFromTheResult)
{
    for (const int version : {3, 5}) {
        PcxWriteOptions options;
        options.version = version;
        options.include_palette = version == 5 ? false : true;
        write_pcx("tiny.pcx", tiny_image(), options);
        write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
        const RunResult r = export_run("--out out tiny.pcx");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string csv = read("out/categories.csv");
        EXPECT_NE(csv.find("\n1,0,0,0,5,62.50,0 1\n"), std::string::npos) << "version " << version << "\n" << csv;
    }
}

// A block of marker 10 holds 6-bit levels: 10, 20, 30 stand there as 2, 5
// and 7, which the screen shows as 8, 20 and 28 (the top bits repeated).
TEST_F(Export, SixBitPaletteBlockGivesTheColoursTheViewerShows)
{
    PcxWriteOptions options;
    // The two low bits are lost: 30 >> 2 is 7, and 7 << 2 | 7 >> 4 gives 28. The expected row thus
    // differs from the 10,20,30 of an ordinary palette.
    options.palette_marker = 10;
    write_pcx("tiny.pcx", tiny_image(), options);
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    const RunResult r = export_run("--out out tiny.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = read("out/categories.csv");
    EXPECT_NE(csv.find("\n1,8,20,28,5,62.50,0 1\n"), std::string::npos) << csv;
}

// An image of odd width with every palette index, five categories, and the
// dpi 150 x 150.
IndexedImage patterned_image(int width, int height)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A fixed seed gives the same image on every run, and the unsigned arithmetic wraps by
    // definition. The noise is taken from the top byte because the low bits of such a generator
    // repeat after short periods.
    uint32_t state = 12345;
    // In each 15 pixels the first five share the value i / 15, cut to 8 bits, and the next ten are
    // noise: pixels 15 to 19 are all 1, pixels 20 to 29 are random.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Runs of a few pixels among noise, so both packet kinds occur.
        image.pixels[i] = (i / 5) % 3 == 0 ? static_cast<uint8_t>(i / 15) : static_cast<uint8_t>(state >> 24);
    }
    // Red is 111 * index mod 256, and as 111 is odd no two indices share it. Any category of two
    // or more indices therefore disagrees in the palette and takes its colour from the result,
    // which the tests using this image rely on.
    for (size_t i = 0; i < 768; ++i)
        image.palette[i] = static_cast<uint8_t>(i * 37 % 256);
    return image;
}

// Index i goes to category i % count + 1, so the tests can compute a pixel's 0-based class as
// index % count. With count 5, index 7 is in category 3.
std::vector<int> modulo_categories(int count)
{
    std::vector<int> categories(256);
    for (int i = 0; i < 256; ++i)
        categories[static_cast<size_t>(i)] = i % count + 1;
    return categories;
}

TEST_F(Export, MasksPartitionTheImageAsAPlainDecodeSeesIt)
{
    // 37 is no multiple of 8: a mask row takes five bytes, of which the last holds only 5 pixels,
    // so a mistake in the spare bits or the row length shifts pixels and is seen.
    const int width = 37, height = 23, count = 5;
    PcxWriteOptions options;
    // The TIFF masks must carry this resolution over; it is checked for each of them below.
    options.hdpi = options.vdpi = 150;
    write_pcx("grid.pcx", patterned_image(width, height), options);
    std::vector<std::array<float, 3>> colours(count, {1, 2, 3});
    write("tavro.pr1", result_text(colours, modulo_categories(count)));
    const RunResult r = export_run("--tiff --svg --quiet grid.pcx");
    ASSERT_EQ(r.status, 0) << r.err;

    // The truth is decoded from the bytes on disk by plain_decode(), not taken from the generated
    // image, so the file itself is what both sides read.
    const std::string bytes = read("grid.pcx");
    const PlainPcx plain = plain_decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(plain.ok);
    const PngFrame classes = read_png_frame((folder / "grid-categories/classes.png").string());
    ASSERT_EQ(classes.width, width);
    ASSERT_EQ(classes.palette.size(), static_cast<size_t>(count));

    // Black pixels of each PNG mask, counted here and used twice later: against the table's counts
    // and for the order of the SVG groups.
    std::vector<int64_t> black(count, 0);
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "grid-categories/category-%02d", k + 1);
        const PngPicture mask = read_png_picture((folder / (std::string(name) + ".png")).string(), true);
        ASSERT_TRUE(mask.ok) << name;
        EXPECT_EQ(mask.bit_depth, 1);
        EXPECT_EQ(mask.colour_type, 0);
        const TiffMask tiff = read_tiff_mask((folder / (std::string(name) + ".tif")).string());
        ASSERT_TRUE(tiff.ok) << name;
        EXPECT_EQ(tiff.compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(tiff.xdpi, 150);
        EXPECT_EQ(tiff.ydpi, 150);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t index = plain.pixels[static_cast<size_t>(y * width + x)];
                // True for exactly one k at each pixel. Checking it in all the masks therefore
                // shows that they neither overlap nor leave a gap.
                const bool belongs = index % count == k;
                const bool is_black = *mask.at(x, y) == 0;
                ASSERT_EQ(is_black, belongs) << name << " at " << x << "," << y;
                ASSERT_EQ(tiff.black[static_cast<size_t>(y * width + x)] != 0, belongs) << name << ".tif";
                // classes.png does not depend on k, so one pass over it is enough.
                if (k == 0) {
                    ASSERT_EQ(classes.at(x, y), index % count);
                }
                black[static_cast<size_t>(k)] += is_black;
            }
    }
    // The table's counts are the masks' black pixels and sum to the image.
    const std::string csv = read("grid-categories/categories.csv");
    int64_t sum = 0;
    for (int k = 0; k < count; ++k) {
        // The newline in front ties the match to the start of a row, and the comma behind it keeps
        // 1 from matching 10. The header row gives category 1 its newline too.
        const std::string line = "\n" + std::to_string(k + 1) + ",";
        const size_t at = csv.find(line);
        ASSERT_NE(at, std::string::npos);
        // The search starts at the red value; the three nested finds step over the commas after
        // red, green and blue, leaving the start of the pixel count. In "1,1,2,3,170,..." that is
        // 170, and stoll stops at the comma after it.
        const size_t pixels_at = csv.find(',', csv.find(',', csv.find(',', at + line.size()) + 1) + 1) + 1;
        EXPECT_EQ(std::stoll(csv.substr(pixels_at)), black[static_cast<size_t>(k)]);
        sum += black[static_cast<size_t>(k)];
    }
    // All 37 * 23 = 851 pixels must be counted, none twice.
    EXPECT_EQ(sum, int64_t{width} * height);

    // One group a category, the largest first.
    const std::string svg = read("grid-categories/categories.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 37 23\""), std::string::npos);
    std::vector<int> order(count);
    for (int k = 0; k < count; ++k)
        order[static_cast<size_t>(k)] = k;
    // Stable, so of two categories with equal counts the lower number is expected first.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return black[static_cast<size_t>(a)] > black[static_cast<size_t>(b)]; });
    size_t previous = 0;
    for (const int k : order) {
        char id[48];
        // The fill is the result's colour 1, 2, 3 in hexadecimal, as the indices of a category
        // differ in the palette.
        std::snprintf(id, sizeof id, "<g id=\"category-%02d\" fill=\"#010203\">", k + 1);
        const size_t at = svg.find(id);
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_GT(at, previous) << id;
        previous = at;
    }
}

TEST_F(Export, TracedRegionKeepsItsHoleOpen)
{
    // A ring of category 1 around a hole of category 2, which also has the
    // border: category 2 is larger, so it is drawn first, and the ring drawn
    // over it must leave the hole showing it.
    IndexedImage image;
    // The ring has 16 * 16 - 8 * 8 = 192 pixels and the rest 400 - 192 = 208, so category 2 is
    // only just the larger. Changing the sizes can turn the drawing order round.
    image.width = image.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool ring = x >= 2 && x < 18 && y >= 2 && y < 18 && !(x >= 6 && x < 14 && y >= 6 && y < 14);
            image.pixels.push_back(ring ? 1 : 0);
        }
    std::vector<int> categories(256, 2);
    categories[1] = 1;
    write("tavro.pr1", result_text({{255, 0, 0}, {0, 0, 255}}, categories));
    // Version 3: no palette, so the colours are the result's.
    PcxWriteOptions no_palette;
    no_palette.version = 3;
    write_pcx("ring.pcx", image, no_palette);
    const RunResult r = export_run("--svg ring.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read("ring-categories/categories.svg");
    // SVG paints in document order, so the group that stands later covers the earlier one.
    EXPECT_LT(svg.find("<g id=\"category-02\" fill=\"#0000ff\">"), svg.find("<g id=\"category-01\" fill=\"#ff0000\">"));
    const std::string render = (folder / "ring.png").string();
    // Needs rsvg-convert on the PATH. A real renderer decides whether the hole is open, whatever
    // form the path data takes.
    ASSERT_EQ(std::system(("rsvg-convert -o '" + render + "' '" + (folder / "ring-categories/categories.svg").string() +
                           "'").c_str()),
              0);
    const PngPicture picture = read_png_picture(render, false);
    ASSERT_TRUE(picture.ok);
    const auto colour_at = [&](int x, int y) {
        const uint8_t* p = picture.at(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // 10,10 lies in the hole's 6..13 and 4,10 in the ring's 2..5, both clear of the edges, where
    // smoothing could mix the colours. A filled hole would show red here.
    EXPECT_EQ(colour_at(10, 10), (std::array<int, 4>{0, 0, 255, 255})) << "the hole";
    EXPECT_EQ(colour_at(4, 10), (std::array<int, 4>{255, 0, 0, 255})) << "the ring";
    EXPECT_EQ(colour_at(0, 0), (std::array<int, 4>{0, 0, 255, 255})) << "the border";
}

TEST_F(Export, TruncatedImageGivesItsMissingPixelsColourZero)
{
    const int width = 20, height = 10;
    IndexedImage image = patterned_image(width, height);
    std::vector<uint8_t> bytes = encode_pcx(image);
    ASSERT_FALSE(bytes.empty());
    // Cut inside the data, right after a run's count byte, so that its value
    // is missing too.
    size_t cut = 128 + 60;
    // Starts 60 bytes into the data, after the 128-byte header, and moves on until the last byte
    // kept has both top bits set, the form of a count byte.
    while ((bytes[cut - 1] & 0xC0) != 0xC0)
        ++cut;
    bytes.resize(cut);
    write("cut.pcx", std::string(bytes.begin(), bytes.end()));
    write("tavro.pr1", result_text({{0, 0, 0}, {9, 9, 9}}, modulo_categories(2)));
    const RunResult r = export_run("cut.pcx");
    ASSERT_EQ(r.status, 0) << r.err;

    // The truth: the whole packets the file holds, in order, then colour 0.
    // The writer lets no run cross a row's end, so the rows simply follow
    // one another.
    const size_t bytes_per_line = static_cast<size_t>(pcx_bytes_per_line(width, PcxWriteOptions{}));
    // Filled with 0 beforehand, so whatever the cut file does not supply is already colour 0. A
    // line can be longer than the image is wide, hence the stride of bytes_per_line when pixels
    // are read back.
    std::vector<uint8_t> lines(bytes_per_line * height, 0);
    size_t at = 128, out = 0;
    while (at < cut) {
        const uint8_t b = bytes[at++];
        // Both top bits mark a run, whose length is in the low six bits: 0xC5 0x07 stands for five
        // pixels of 7. A run's value may have those bits as well, so packets can only be told
        // apart by walking from the first one.
        if ((b & 0xC0) == 0xC0) {
            // A count whose value was cut off adds no pixels.
            if (at == cut)
                break;
            for (int n = 0; n < (b & 0x3F); ++n)
                lines[out++] = bytes[at];
            ++at;
        } else {
            lines[out++] = b;
        }
    }
    // Makes sure that pixels really are missing; otherwise the test would prove nothing about
    // them.
    ASSERT_LT(out, lines.size());
    const PngFrame classes = read_png_frame((folder / "cut-categories/classes.png").string());
    ASSERT_EQ(classes.height, height);
    int64_t zeros = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = lines[static_cast<size_t>(y) * bytes_per_line + static_cast<size_t>(x)];
            ASSERT_EQ(classes.at(x, y), index % 2) << x << "," << y;
            // Index 0 is even, so the missing pixels count towards category 1. The comma after the
            // number in the search below keeps 12 from matching 123.
            zeros += index % 2 == 0;
        }
    EXPECT_NE(read("cut-categories/categories.csv").find("\n1,0,0,0," + std::to_string(zeros) + ","),
              std::string::npos);
}

TEST_F(Export, RunAcrossARowsEndEndsWithThatRowAsTavroShowsIt)
{
    // Rows of 4 bytes. Row 0: a run of 6 pixels of index 5, decoded whole,
    // so its last two pixels fall away and row 1 starts with the packet
    // after it: a run of no pixels, then 7 8 9 10.
    PcxWriteOptions options;
    // Equal to the width, so the rows have no padding and each decoded byte is a visible pixel.
    options.bytes_per_line = 4;
    const auto header = make_pcx_header(4, 2, options);
    std::string bytes(header.begin(), header.end());
    // 0xC0 is a run of length 0: its value 0x33 is consumed but gives no pixel. The last four
    // bytes are below 0xC0 and stand for themselves. If the first run carried over into the next
    // row, row 1 would be 5 5 7 8.
    for (const int b : {0xC6, 5, 0xC0, 0x33, 7, 8, 9, 10})
        bytes += static_cast<char>(b);
    write("across.pcx", bytes);
    std::vector<int> categories(256);
    // Indices 0 to 10 each get a category of their own, so the class number in classes.png equals
    // the palette index and the decoded pixels can be read from it directly.
    for (int i = 0; i < 256; ++i)
        categories[static_cast<size_t>(i)] = i < 11 ? i + 1 : 1;
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(11, {0, 0, 0}), categories));
    const RunResult r = export_run("across.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    const PngFrame classes = read_png_frame((folder / "across-categories/classes.png").string());
    ASSERT_EQ(classes.pixels, (std::vector<uint8_t>{5, 5, 5, 5, 7, 8, 9, 10}));
}

// One case of the refusal test: what to put in the folder, what to run, and the exit status and
// message to expect.
struct Refusal {
    const char* name;
    // Called after the folder has been emptied. It takes the base class, as ExportRefusals is
    // declared only below, and the setups cast back to it; that holds because the test object is
    // an ExportRefusals.
    std::function<void(Export&)> setup;
    const char* arguments;
    // In the cases below 1 is a mistake on the command line, 2 an unusable image or result, and 3
    // a folder that cannot be created or written.
    int status;
    const char* message;  // a part of the one line on standard error
};

// Public wrappers around the fixture's protected helpers: the setup lambdas reach the fixture
// through a reference, by which protected members are not accessible.
class ExportRefusals : public Export {
public:
    void put(const std::string& name, const std::string& bytes) const { write(name, bytes); }
    void put_image() const { write_pcx("map.pcx", tiny_image()); }
    void put_result(const std::string& text) const { write("tavro.pr1", text); }
    void put_folder(const std::string& name) const { fs::create_directories(folder / name); }
    // Reading and searching stay allowed, so the test can still list the folder after the run,
    // while nothing can be created in it.
    void lock_folder(const std::string& name) const
    {
        fs::create_directories(folder / name);
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_exec);
    }
};

std::string result_with(const std::function<void(std::vector<std::string>&)>& change)
{
    const std::string text = result_text(TINY_COLOURS, tiny_categories());
    std::vector<std::string> lines;
    // Each piece keeps its "\r\n", so a replacement line must bring its own. The text ends in a
    // newline, so the find succeeds each time.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end + 1 - at));
        at = end + 1;
    }
    change(lines);
    std::string joined;
    for (const auto& line : lines)
        joined += line;
    return joined;
}

// Overwrites a 16-bit header field, low byte first, in an otherwise good image. Offset 66 with 2,
// 0 makes 2 bytes per line, fewer than the width of 4.
std::string header_with(size_t offset, uint8_t low, uint8_t high)
{
    std::vector<uint8_t> bytes = encode_pcx(tiny_image());
    bytes[offset] = low;
    bytes[offset + 1] = high;
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ExportRefusals, RefuseWithOneLineAndWriteNothing)
{
    const auto good = [](Export& e) {
        static_cast<ExportRefusals&>(e).put_image();
        static_cast<ExportRefusals&>(e).put_result(result_text(TINY_COLOURS, tiny_categories()));
    };
    const auto bad_result = [](std::string text) {
        return [text](Export& e) {
            static_cast<ExportRefusals&>(e).put_image();
            static_cast<ExportRefusals&>(e).put_result(text);
        };
    };
    const auto bad_image = [](std::string bytes) {
        return [bytes](Export& e) {
            static_cast<ExportRefusals&>(e).put("map.pcx", bytes);
            static_cast<ExportRefusals&>(e).put_result(result_text(TINY_COLOURS, tiny_categories()));
        };
    };
    const Refusal cases[] = {
        {"no image", good, "", 1, "не задано имя файла изображения"},
        {"two images", good, "map.pcx map.pcx", 1, "лишний аргумент"},
        {"unknown option", good, "--png map.pcx", 1, "неизвестный ключ --png"},
        {"result option without a name", good, "map.pcx --result", 1, "после --result нужно имя"},
        {"clean size without a number", good, "map.pcx --clean-size", 1, "после --clean-size нужен размер"},
        {"clean size not a number", good, "--clean-size abc map.pcx", 1, "размер чистки «abc» не число пикселей"},
        {"clean size negative", good, "--clean-size=-5 map.pcx", 1, "«-5» не число пикселей от 1 до 1000"},
        {"clean size with a fraction", good, "--clean-size 2.5 map.pcx", 1, "«2.5» не число пикселей"},
        {"clean size empty", good, "--clean-size= map.pcx", 1, "«» не число пикселей"},
        {"clean size 0", good, "--clean --clean-size 0 map.pcx", 1, "размер чистки 0 пикселей вне пределов от 1 до 1000"},
        {"clean size above the limit", good, "--clean-size 1001 map.pcx", 1, "1001 пикселей вне пределов"},
        {"clean size far above the limit", good, "--clean-size 99999999999999999999 map.pcx", 1, "вне пределов"},
        {"missing image", bad_image(""), "none.pcx", 2, "не открывается изображение none.pcx"},
        {"empty image", bad_image(""), "map.pcx", 2, "заголовок негоден (код -5)"},
        {"not a PCX file", bad_image(std::string(200, 'x')), "map.pcx", 2, "(код -5)"},
        {"image shorter than its header", bad_image(std::string(100, '\x0A')), "map.pcx", 2, "(код -5)"},
        {"image a folder", [](Export& e) {
             static_cast<ExportRefusals&>(e).put_folder("map.pcx");
             static_cast<ExportRefusals&>(e).put_result(result_text(TINY_COLOURS, tiny_categories()));
         }, "map.pcx", 2, "(код -5)"},
        {"width below 1", bad_image(header_with(8, 0xFF, 0xFF)), "map.pcx", 2, "(код -5)"},
        {"bytes per line below the width", bad_image(header_with(66, 2, 0)), "map.pcx", 2, "(код -5)"},
        {"missing result", [](Export& e) { static_cast<ExportRefusals&>(e).put_image(); }, "map.pcx", 2,
         "нет результата классификации tavro.pr1"},
        {"result a folder", [](Export& e) {
             static_cast<ExportRefusals&>(e).put_image();
             static_cast<ExportRefusals&>(e).put_folder("tavro.pr1");
         }, "map.pcx", 2, "не файл результата"},
        {"empty result", bad_result(""), "map.pcx", 2, "tavro.pr1 пуст"},
        {"count not a number", bad_result("abc\r\n"), "map.pcx", 2, "число классов «abc»"},
        {"count after a carriage return", bad_result(result_with([](auto& l) { l[0] = "\r3\r\n"; })), "map.pcx", 2,
         "число классов «?3»"},
        {"count in code page 866 letters", bad_result("\x8D\xA5\xE2\r\n"), "map.pcx", 2, "число классов «Нет»"},
        {"count 0", bad_result(result_with([](auto& l) { l[0] = "0\r\n"; })), "map.pcx", 2, "от 1 до 80"},
        {"count 81", bad_result("81\r\n"), "map.pcx", 2, "от 1 до 80"},
        {"count but no lines", bad_result("3\r\n"), "map.pcx", 2, "кончается раньше своих строк"},
        {"ends among the category lines", bad_result(result_with([](auto& l) { l.resize(100); })), "map.pcx", 2,
         "3 классов требуют 260 строк, в нём 100"},
        {"colour line without three numbers", bad_result(result_with([](auto& l) { l[2] = "1 2\r\n"; })),
         "map.pcx", 2, "строка 3: цвет класса 2 не три числа"},
        {"colour not a number", bad_result(result_with([](auto& l) { l[1] = "nan 1 2\r\n"; })), "map.pcx", 2,
         "цвет класса 1"},
        {"category 0", bad_result(result_with([](auto& l) { l[4] = "0\r\n"; })), "map.pcx", 2,
         "индекс палитры 0 отнесён к классу «0»"},
        {"category above N", bad_result(result_with([](auto& l) { l[259] = "4\r\n"; })), "map.pcx", 2,
         "индекс палитры 255 отнесён к классу «4», а классов 3"},
        {"category line without a number", bad_result(result_with([](auto& l) { l[10] = "x\r\n"; })), "map.pcx",
         2, "не подходит к палитре"},
        {"folder name taken by a file", [good](Export& e) {
             good(e);
             static_cast<ExportRefusals&>(e).put("out", "a file");
         }, "--out out map.pcx", 3, "не создаётся папка out"},
        {"folder under a file", [good](Export& e) {
             good(e);
             static_cast<ExportRefusals&>(e).put("file", "a file");
         }, "--out file/out map.pcx", 3, "не создаётся папка file/out"},
    };
    std::vector<Refusal> all(std::begin(cases), std::end(cases));
    // Root may write into any folder.
    if (geteuid() != 0)
        all.push_back({"folder without write permission", [good](Export& e) {
                           good(e);
                           static_cast<ExportRefusals&>(e).lock_folder("locked");
                       }, "--out locked map.pcx", 3, "в папку locked не записать"});
    for (const Refusal& c : all) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.setup(*this);
        const auto before = [&] {
            std::set<std::string> names;
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                names.insert(entry.path().string());
            return names;
        }();
        const RunResult r = export_run(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("tavro-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        std::set<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            after.insert(entry.path().string());
        after.erase((folder / "out.txt").string());
        after.erase((folder / "err.txt").string());
        std::set<std::string> expected = before;
        expected.erase((folder / "out.txt").string());
        expected.erase((folder / "err.txt").string());
        EXPECT_EQ(after, expected) << "something was written";
    }
}

TEST_F(Export, ReplacesItsOwnFilesAndLeavesOthersInTheFolder)
{
    write_pcx("tiny.pcx", tiny_image());
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    fs::create_directories(folder / "layers");
    write("layers/notes.txt", "mine");
    write("layers/category-01.png", "stale");
    // The image has three categories, so this run has no file of that name to write; it must not
    // clear away what it did not make.
    write("layers/category-09.png", "from an older run");
    const RunResult r = export_run("--out layers --svg tiny.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("layers/notes.txt"), "mine");
    EXPECT_EQ(read("layers/category-09.png"), "from an older run");
    // The old content was the word "stale", so a readable PNG proves that the file was replaced.
    EXPECT_TRUE(read_png_picture((folder / "layers/category-01.png").string(), true).ok);
    // No temporary file is left behind.
    EXPECT_EQ(listing("layers"),
              (std::set<std::string>{"categories.csv", "categories.svg", "category-01.png", "category-02.png",
                                     "category-03.png", "category-09.png", "classes.png", "legend.png",
                                     "notes.txt"}));
    const PngPicture legend = read_png_picture((folder / "layers/legend.png").string(), false);
    ASSERT_TRUE(legend.ok);
    EXPECT_GT(legend.height, 3 * 16);
}

TEST_F(Export, FileThatCannotBeWrittenLeavesTheFolderAsItWas)
{
    write_pcx("big.pcx", patterned_image(300, 300));
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    fs::create_directories(folder / "layers");
    write("layers/categories.csv", "old");
    // Files may grow to a few kilobytes only: classes.png cannot be
    // written whole. The program ignores SIGXFSZ itself, so the write fails
    // as on a full disk, and the failing write's own error is the reason.
    const RunResult r = run("", "-c \"ulimit -f 8; exec '" TAVRO_EXPORT "' --out layers big.pcx\"", "", "/bin/sh");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Named by the file it was meant for, not by its temporary name.
    EXPECT_EQ(r.err.rfind("tavro-export: не записать layers/", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("layers/."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(".png: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("файл больше дозволенного размера"), std::string::npos) << r.err;
    EXPECT_EQ(listing("layers"), std::set<std::string>{"categories.csv"});
    EXPECT_EQ(read("layers/categories.csv"), "old");
}

TEST_F(Export, FolderUnderTheNameOfALayerIsRefusedBeforeAnythingIsReplaced)
{
    write_pcx("tiny.pcx", tiny_image());
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    // A file cannot be renamed over a folder. If that came to light only when the finished files
    // are put in place, categories.csv could already be new; its old content below shows that it
    // was not touched.
    fs::create_directories(folder / "layers/classes.png");
    write("layers/categories.csv", "old");
    const RunResult r = export_run("--out layers tiny.pcx");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind("tavro-export: не записать layers/classes.png: ", 0), 0u) << r.err;
    EXPECT_EQ(listing("layers"), (std::set<std::string>{"categories.csv", "classes.png"}));
    EXPECT_EQ(read("layers/categories.csv"), "old");
    EXPECT_TRUE(fs::is_directory(folder / "layers/classes.png"));
}

TEST_F(Export, SignalEndsTheRunWithoutLeavingItsTemporaryFiles)
{
    write_pcx("big.pcx", patterned_image(3000, 3000));
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(4, {1, 2, 3}), modulo_categories(4)));
    fs::create_directories(folder / "layers");
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execl(TAVRO_EXPORT, TAVRO_EXPORT, "--quiet", "--svg", "--out", "layers", "big.pcx", nullptr);
        _exit(127);
    }
    // Once its eight temporary files are there (the table, the legend,
    // classes.png, four masks, the vectors), the run has some seconds of
    // tracing before it.
    for (int i = 0; i < 1000 && listing("layers").size() < 8; ++i)
        usleep(10000);
    ASSERT_EQ(listing("layers").size(), 8u);
    usleep(100000);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Ended by the signal itself, as every tool is, so that a parent sees which one.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(listing("layers"), std::set<std::string>{});
}

// check_polygons.py on an export's categories.gpkg and classes.png: its
// summary, or the reasons it fails.
testing::AssertionResult polygons_check(const fs::path& layers, std::string& summary)
{
    const std::string command = "/usr/bin/python3 '" TAVRO_SOURCE "/tests/support/check_polygons.py' '" +
                                (layers / "categories.gpkg").string() + "' '" + (layers / "classes.png").string() +
                                "' >'" + (layers / "summary.txt").string() + "' 2>'" +
                                (layers / "problems.txt").string() + "'";
    const int status = std::system(command.c_str());
    summary = slurp(layers / "summary.txt");
    const std::string problems = slurp(layers / "problems.txt");
    fs::remove(layers / "summary.txt");
    fs::remove(layers / "problems.txt");
    if (status != 0)
        return testing::AssertionFailure() << "check_polygons.py: " << problems;
    return testing::AssertionSuccess();
}

// Category 1 everywhere but a ring of category 2 across rows 55..75, the
// rows of the second batch's start among them, with category 1 in its hole,
// and two pixels of category 3 touching at a corner.
IndexedImage ring_and_corner_image()
{
    IndexedImage image;
    image.width = 41;
    image.height = 150;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool ring = x >= 5 && x < 26 && y >= 55 && y < 76 && !(x >= 10 && x < 21 && y >= 60 && y < 71);
            const bool corner_pair = (x == 30 && y == 10) || (x == 31 && y == 11);
            image.pixels.push_back(ring ? 1 : corner_pair ? 2 : 0);
        }
    for (size_t i = 0; i < 768; ++i)
        image.palette[i] = static_cast<uint8_t>(i * 37 % 256);
    return image;
}

TEST_F(Export, PolygonsKeepHolesApartCornersAndGiveTheClassPictureBack)
{
    write_pcx("ring.pcx", ring_and_corner_image());
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(3, {1, 2, 3}), modulo_categories(3)));
    const RunResult r = export_run("--gpkg --quiet --out layers ring.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string summary;
    ASSERT_TRUE(polygons_check(folder / "layers", summary));
    // Category 1: the field, with the ring and the two corner pixels as
    // holes (touching each other at their corner), and the ring's inside.
    EXPECT_EQ(summary,
              "category 1: 2 polygons, 3 holes\n"
              "category 2: 1 polygons, 1 holes\n"
              "category 3: 2 polygons, 0 holes\n");
}

TEST_F(Export, PolygonsOfNoiseAreValidAndCoverEachPixelOnce)
{
    PcxWriteOptions options;
    options.hdpi = options.vdpi = 150;
    write_pcx("grid.pcx", patterned_image(97, 131), options);
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(5, {1, 2, 3}), modulo_categories(5)));
    const RunResult r = export_run("--gpkg --tiff --quiet grid.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string summary;
    EXPECT_TRUE(polygons_check(folder / "grid-categories", summary));
}

TEST_F(Export, OlderGeoPackageIsReplacedAndNothingElseLeftBeside)
{
    write_pcx("ring.pcx", ring_and_corner_image());
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(3, {1, 2, 3}), modulo_categories(3)));
    fs::create_directories(folder / "layers");
    write("layers/categories.gpkg", "from an older run");
    const RunResult r = export_run("--gpkg --out layers ring.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string summary;
    EXPECT_TRUE(polygons_check(folder / "layers", summary));
    EXPECT_EQ(listing("layers"),
              (std::set<std::string>{"categories.csv", "categories.gpkg", "category-01.png", "category-02.png",
                                     "category-03.png", "classes.png", "legend.png"}));
}

TEST_F(Export, GeoPackageThatCannotBeWrittenLeavesNeitherItNorItsJournal)
{
    // Small PNGs, but a GeoPackage is some 100 kB from its start: only it
    // fails under the limit.
    write_pcx("ring.pcx", ring_and_corner_image());
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(3, {1, 2, 3}), modulo_categories(3)));
    fs::create_directories(folder / "layers");
    write("layers/categories.gpkg", "old");
    const RunResult r =
        run("", "-c \"ulimit -f 64; exec '" TAVRO_EXPORT "' --gpkg --out layers ring.pcx\"", "", "/bin/sh");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("tavro-export: не записать layers/categories.gpkg: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("layers/."), std::string::npos) << r.err;
    EXPECT_EQ(listing("layers"), std::set<std::string>{"categories.gpkg"});
    EXPECT_EQ(read("layers/categories.gpkg"), "old");
}

TEST_F(Export, SignalDuringThePolygonsLeavesNoTemporaryFileNorJournal)
{
    write_pcx("big.pcx", patterned_image(3000, 3000));
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(4, {1, 2, 3}), modulo_categories(4)));
    fs::create_directories(folder / "layers");
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execl(TAVRO_EXPORT, TAVRO_EXPORT, "--quiet", "--gpkg", "--out", "layers", "big.pcx", nullptr);
        _exit(127);
    }
    // A run that outlives a failed assertion would go on writing into the
    // next test's folder.
    pid_t running = child;
    const std::unique_ptr<pid_t, void (*)(pid_t*)> reaper(&running, [](pid_t* pid) {
        if (*pid > 0 && kill(*pid, SIGKILL) == 0)
            waitpid(*pid, nullptr, 0);
    });
    // The table, the legend, classes.png, four masks, the GeoPackage and
    // its journal, which SQLite keeps while a transaction is open. The
    // GeoPackage's tables are made in short transactions of their own before
    // the long one of the features, so a journal seen may be gone a moment
    // later: the signal goes at once, the run is among the polygons either way.
    const auto journal_there = [&] {
        for (const std::string& name : listing("layers"))
            if (name.ends_with("-journal"))
                return true;
        return false;
    };
    int status = 0;
    pid_t ended = 0;
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = journal_there()) && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
        usleep(10000);
    ASSERT_EQ(ended, 0) << "the run ended first, status " << status;
    ASSERT_TRUE(seen);
    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    running = 0;
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(listing("layers"), std::set<std::string>{});
}

TEST_F(Export, FolderIsNamedAfterTheImageInTheCurrentFolder)
{
    // Only the last extension is dropped, in either case of letters, and a name without one is
    // taken whole. The output goes to the current folder and not to `sub`.
    const std::pair<const char*, const char*> names[] = {
        {"sub/Map.PCX", "Map-categories"},
        {"sub/noext", "noext-categories"},
        {"sub/a.b.pcx", "a.b-categories"},
    };
    fs::create_directories(folder / "sub");
    // Written once, outside `sub`: the result is looked for in the current folder, not beside the
    // image.
    write("tavro.pr1", result_text(TINY_COLOURS, tiny_categories()));
    for (const auto& [image, dir] : names) {
        write_pcx(image, tiny_image());
        const RunResult r = export_run(image);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(folder / dir / "categories.csv")) << image;
    }
}

TEST_F(Export, PrintsItsVersionAndUsage)
{
    RunResult r = export_run("--version");
    EXPECT_EQ(r.status, 0);
    // Compared in full, so a change to the program's version text has to be made here too.
    EXPECT_EQ(r.out, "tavro-export " TAVRO_VERSION "\n"
                     "Copyright (C) 2026 Tavro\n"
                     "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>.\n"
                     "Это свободная программа: её можно изменять и распространять.\n"
                     "Нет никаких гарантий в пределах, допускаемых законом.\n");
    r = export_run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Использование: tavro-export [--result ФАЙЛ]", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

// A sheet as a digitiser meets it, 60 x 200 at 300 dpi (specks of at most
// 27 pixels; lines and letters from 12 pixels long): forest (index 1,
// category 1) above, water (3, category 3) below, and in them what --clean
// must remove and what it must keep. Specks are category 2 (index 2), the
// line and the letter category 4 (index 4).
struct CleanSheet {
    static constexpr int WIDTH = 60, HEIGHT = 200;
    IndexedImage image;
    std::vector<uint8_t> cleaned;  // the categories, 1-based, --clean should give

    void set(int x, int y, uint8_t index, uint8_t after)
    {
        image.pixels[static_cast<size_t>(y * WIDTH + x)] = index;
        cleaned[static_cast<size_t>(y * WIDTH + x)] = after;
    }

    CleanSheet()
    {
        image.width = WIDTH;
        image.height = HEIGHT;
        image.pixels.resize(WIDTH * HEIGHT);
        cleaned.resize(WIDTH * HEIGHT);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                set(x, y, y < 100 ? 1 : 3, y < 100 ? 1 : 3);
        for (size_t i = 0; i < 768; ++i)
            image.palette[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 : 90);
        // A speck of two pixels, and one across rows 63 and 64, where the
        // export's first batch of rows ends.
        set(10, 20, 2, 1);
        set(11, 20, 2, 1);
        set(40, 63, 2, 1);
        set(40, 64, 2, 1);
        // A hole of forest in the water across rows 127 and 128, where the
        // clean-up's first block ends.
        for (int y = 127; y <= 128; ++y)
            for (int x = 30; x <= 31; ++x)
                set(x, y, 1, 3);
        // A dot in a ring of specks: the ring goes to the forest around it,
        // and the dot, with no forest beside it, with the ring.
        for (int y = 40; y <= 42; ++y)
            for (int x = 10; x <= 12; ++x)
                set(x, y, x == 11 && y == 41 ? 4 : 2, 1);
        // A speck on the border of forest and water, three pixel sides on
        // each: the tie goes to the lower category number, the forest.
        set(50, 99, 2, 1);
        set(50, 100, 2, 1);
        // A one-pixel line across the sheet, and a diagonal one of 14 pixels
        // whose pixels touch at their corners only.
        for (int x = 0; x < WIDTH; ++x)
            set(x, 80, 4, 4);
        for (int i = 0; i < 14; ++i)
            set(45 + i, 30 + i, 2, 2);
        // A letter T in one-pixel strokes, 9 x 14: 22 pixels, fewer than a
        // speck may have, but as tall as lettering.
        for (int x = 20; x <= 28; ++x)
            set(x, 150, 4, 4);
        for (int y = 151; y <= 163; ++y)
            set(24, y, 4, 4);
        // A blob of 6 x 6: above the speck size at 300 dpi.
        for (int y = 50; y <= 55; ++y)
            for (int x = 20; x <= 25; ++x)
                set(x, y, 2, 2);
    }
};

std::vector<int> sheet_categories()
{
    std::vector<int> categories(256, 1);
    categories[2] = 2;
    categories[3] = 3;
    categories[4] = 4;
    return categories;
}

const std::vector<std::array<float, 3>> SHEET_COLOURS = {{0, 120, 0}, {200, 0, 0}, {0, 0, 200}, {0, 0, 0}};

// classes.png, each mask and the table agree with `expected` (1-based
// categories a pixel), and the counts sum to the image.
::testing::AssertionResult layers_are(const fs::path& out, const std::vector<uint8_t>& expected, int width,
                                      int height, const std::string& csv)
{
    const PngFrame classes = read_png_frame((out / "classes.png").string());
    if (classes.width != width || classes.height != height)
        return ::testing::AssertionFailure() << "classes.png is " << classes.width << " x " << classes.height;
    int64_t sum = 0;
    for (int k = 1; k <= 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "category-%02d.png", k);
        const PngPicture mask = read_png_picture((out / name).string(), true);
        int64_t black = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t want = expected[static_cast<size_t>(y * width + x)];
                if (classes.at(x, y) + 1 != want)
                    return ::testing::AssertionFailure() << "classes.png at " << x << "," << y << " holds category "
                                                         << classes.at(x, y) + 1 << ", not " << int{want};
                if ((*mask.at(x, y) == 0) != (want == k))
                    return ::testing::AssertionFailure() << name << " at " << x << "," << y;
                black += want == k;
            }
        // Appended piece by piece: GCC 12 at -O3 takes "\n" + to_string() for an
        // overlapping copy (a false -Wrestrict).
        std::string line = "\n";
        line += std::to_string(k);
        line += ',';
        const size_t at = csv.find(line);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no line for category " << k << " in\n" << csv;
        const size_t pixels_at = csv.find(',', csv.find(',', csv.find(',', at + line.size()) + 1) + 1) + 1;
        if (std::stoll(csv.substr(pixels_at)) != black)
            return ::testing::AssertionFailure() << "category " << k << ": the table says " << csv.substr(pixels_at)
                                                 << ", the mask " << black;
        sum += black;
    }
    if (sum != int64_t{width} * height)
        return ::testing::AssertionFailure() << "the counts sum to " << sum;
    return ::testing::AssertionSuccess();
}

TEST_F(Export, CleanRemovesSpecksAndFillsHolesButKeepsLinesAndLetters)
{
    const CleanSheet sheet;
    write_pcx("sheet.pcx", sheet.image);
    write("tavro.pr1", result_text(SHEET_COLOURS, sheet_categories()));
    const RunResult r = export_run("--clean --tiff --svg --quiet sheet.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(layers_are(folder / "sheet-categories", sheet.cleaned, CleanSheet::WIDTH, CleanSheet::HEIGHT,
                           read("sheet-categories/categories.csv")));
    // The TIFF masks and the legend describe the same layers.
    const TiffMask tiff = read_tiff_mask((folder / "sheet-categories/category-02.tif").string());
    ASSERT_TRUE(tiff.ok);
    EXPECT_EQ(std::count(tiff.black.begin(), tiff.black.end(), 1),
              std::count(sheet.cleaned.begin(), sheet.cleaned.end(), 2));
    // The vectors: the water's hole is gone, so its group is one ring.
    const std::string svg = read("sheet-categories/categories.svg");
    const size_t water = svg.find("<g id=\"category-03\"");
    ASSERT_NE(water, std::string::npos);
    const std::string water_group = svg.substr(water, svg.find("</g>", water) - water);
    EXPECT_EQ(std::count(water_group.begin(), water_group.end(), 'M'), 2) << water_group;  // water, and the T in it

    // Without --clean, the layers are the image's.
    ASSERT_EQ(export_run("--quiet --out plain sheet.pcx").status, 0);
    std::vector<uint8_t> plain(sheet.image.pixels.size());
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(sheet_categories()[sheet.image.pixels[i]]);
    EXPECT_TRUE(layers_are(folder / "plain", plain, CleanSheet::WIDTH, CleanSheet::HEIGHT,
                           read("plain/categories.csv")));
}

// The speck size follows the header's dpi, and --clean-size sets it.
TEST_F(Export, CleanSizeFollowsTheResolutionOrTheOption)
{
    struct Case {
        const char* name;
        int dpi;
        const char* arguments;
        bool blob_removed;
        bool letter_removed;  // and the diagonal line: 14 pixels long
    };
    const Case cases[] = {
        {"300 dpi: at most 27 pixels, lines from 12", 300, "--clean", false, false},
        {"600 dpi: at most 110 pixels, lines from 24", 600, "--clean", true, true},
        {"no dpi: as at 300", 0, "--clean", false, false},
        {"40 pixels", 300, "--clean-size 40", true, false},
        {"40 pixels, after an equals sign", 300, "--clean-size=40", true, false},
        {"35 pixels", 300, "--clean --clean-size 35", false, false},
        {"1000 pixels: the lines stay", 300, "--clean-size 1000", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanSheet sheet;
        PcxWriteOptions options;
        options.hdpi = options.vdpi = c.dpi;
        write_pcx("sheet.pcx", sheet.image, options);
        write("tavro.pr1", result_text(SHEET_COLOURS, sheet_categories()));
        const RunResult r = export_run(std::string(c.arguments) + " --quiet --out out sheet.pcx");
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.blob_removed)
            for (int y = 50; y <= 55; ++y)
                for (int x = 20; x <= 25; ++x)
                    sheet.cleaned[static_cast<size_t>(y * CleanSheet::WIDTH + x)] = 1;
        if (c.letter_removed) {
            for (int i = 0; i < 14; ++i)
                sheet.cleaned[static_cast<size_t>((30 + i) * CleanSheet::WIDTH + 45 + i)] = 1;
            for (int y = 150; y <= 163; ++y)
                for (int x = 20; x <= 28; ++x)
                    sheet.cleaned[static_cast<size_t>(y * CleanSheet::WIDTH + x)] = 3;
        }
        EXPECT_TRUE(
            layers_are(folder / "out", sheet.cleaned, CleanSheet::WIDTH, CleanSheet::HEIGHT, read("out/categories.csv")));
    }
}

// Blocks of 16 x 16 pixels of pseudo-random palette indices: polygons of a
// few blocks each, as many more of them as the image is taller.
IndexedImage block_image(int width, int height)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t block = static_cast<uint32_t>((y / 16) * 7919 + (x / 16)) * 2654435761u;
            block ^= block >> 13;
            image.pixels.push_back(static_cast<uint8_t>(block >> 7));
        }
    return image;
}

// Each streamed output keeps a window of rows, whatever the image's height: the peak
// for many times the rows is the peak for a few.
struct TallImageCase {
    const char* name;
    const char* option;
    IndexedImage (*image)(int width, int height);
    int short_height;
    int tall_height;
    const char* window; // what stays the same
};

void PrintTo(const TallImageCase& c, std::ostream* out) { *out << c.name; }

class TallImages : public Export, public testing::WithParamInterface<TallImageCase> {};

TEST_P(TallImages, TakeNoMoreMemoryThanShortOnes)
{
    const TallImageCase& c = GetParam();
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks aside (256 MB of them) and GDAL
    // frees some for every feature: the peak says nothing of the program.
    if (std::string(c.option) == "--gpkg")
        GTEST_SKIP() << "peak memory under AddressSanitizer";
#endif
    long peak[2] = {0, 0};
    const int heights[2] = {c.short_height, c.tall_height};
    write("tavro.pr1", result_text(std::vector<std::array<float, 3>>(8, {1, 2, 3}), modulo_categories(8)));
    for (int i = 0; i < 2; ++i) {
        const std::string name = "tall-" + std::to_string(i) + ".pcx";
        write_pcx(name, c.image(1000, heights[i]));
        ASSERT_EQ(run_measured(folder.string(), std::string("--quiet ") + c.option + " " + name, peak[i]), 0);
    }
    EXPECT_LT(peak[1], peak[0] + 4096) << c.window << ": " << peak[0] << " kB for " << heights[0] << " rows, "
                                       << peak[1] << " kB for " << heights[1];
}

INSTANTIATE_TEST_SUITE_P(Table, TallImages, testing::ValuesIn(std::vector<TallImageCase>{
    {"Layers", "--tiff", patterned_image, 1000, 30000, "the same buffers"},
    {"Clean", "--clean", patterned_image, 2000, 30000, "the same window"},
    // Polygons of a few blocks each, 16 times as many of them: the same rows and edges open.
    {"Polygons", "--gpkg", block_image, 1000, 16000, "the same rows and edges open"},
}), case_name<TallImageCase>);

}  // namespace
