// The road of the README: the walkthrough on the sample map (F4, F5, the
// editor, F10), then tavro-export with every output.
#include <gtest/gtest.h>

#include <sstream>

#include "export_files.h"
#include "png_frame.h"
#include "plain_pcx_decode.h"
#include "walkthrough_run.h"

namespace {

// Two runs feed this test: the program plays the walkthrough and saves map.pcx, then tavro-export
// splits that file into layers, so the order matters. The rest compares the outputs with one
// another and with the map. The table from categories.csv ties them together: it gives
// category_of, which takes a palette index to its category, and the PNG masks, TIFF masks and
// classes.png are held against it or its pixel counts. The SVG is rendered and compared with
// classes.png by colour.
class ExportWalkthrough : public ProgramRun {};

// One row of categories.csv. Categories count from 1 here, while the masks and classes.png count
// from 0.
struct TableLine {
    int category = 0;
    std::array<uint8_t, 3> colour{};
    int64_t pixels = 0;
    // The palette indices gathered into this category, separated by blanks in the last field.
    std::vector<int> indices;
};

std::vector<TableLine> parse_table(const std::string& csv)
{
    std::vector<TableLine> lines;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            fields.push_back(cell);
        // Splitting with getline gives no cell after a trailing comma, so "1,164,202,106,500,x,"
        // yields six cells. The empty list of indices is put back as the seventh.
        if (fields.size() == 6)
            fields.emplace_back();
        // A row of any other width empties the whole result, and the caller's check for three rows
        // then fails.
        if (fields.size() != 7)
            return {};
        TableLine t;
        t.category = std::stoi(fields[0]);
        for (size_t c = 0; c < 3; ++c)
            t.colour[c] = static_cast<uint8_t>(std::stoi(fields[c + 1]));
        t.pixels = std::stoll(fields[4]);
        // The sixth field, fields[5], is not read. An empty list leaves the loop at once with no
        // indices.
        std::istringstream indices(fields[6]);
        for (int index; indices >> index;)
            t.indices.push_back(index);
        lines.push_back(t);
    }
    return lines;
}

TEST_F(ExportWalkthrough, LayersAfterTheEditorCarryItsColoursAndCoverEveryPixelOnce)
{
    copy_sample(folder);
    write("input.txt", read_file_text(WALKTHROUGH));
    ASSERT_EQ(run("TAVRO_INPUT=input.txt", "map.pcx").status, 0);
    const RunResult r = run("", "--tiff --svg map.pcx", "", TAVRO_EXPORT);
    ASSERT_EQ(r.status, 0) << r.err;
    // Not a terminal: no progress bar.
    EXPECT_EQ(r.err, "");

    const std::string bytes = read("map.pcx");
    const PlainPcx map = plain_decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(map.ok);
    const std::vector<TableLine> table = parse_table(read("map-categories/categories.csv"));
    // The walkthrough's fragments hold three inks: three categories.
    ASSERT_EQ(table.size(), 3u);

    // The colours are those the editor wrote into the palette: each
    // category's indices all carry its colour, and one has the etalon the
    // walkthrough adjusted.
    bool adjusted = false;
    // -1 marks an index that no category has claimed yet.
    std::vector<int> category_of(256, -1);
    for (const TableLine& t : table) {
        for (const int index : t.indices) {
            category_of[static_cast<size_t>(index)] = t.category - 1;
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(map.palette[static_cast<size_t>(index) * 3 + c], t.colour[c]) << "category " << t.category;
        }
        adjusted = adjusted || t.colour == std::array<uint8_t, 3>{164, 202, 106};
    }
    EXPECT_TRUE(adjusted);
    // All 256 indices need a category, even those no pixel uses, so the lookups by pixel below
    // never meet -1.
    EXPECT_EQ(std::count(category_of.begin(), category_of.end(), -1), 0);

    const PngFrame classes = read_png_frame((folder / "map-categories/classes.png").string());
    // The loops below run over the map's width and height and read classes.png at the same places,
    // so a difference in size has to stop the test here.
    ASSERT_EQ(classes.width, map.width);
    ASSERT_EQ(classes.height, map.height);
    std::vector<PngPicture> masks;
    for (const TableLine& t : table) {
        char name[48];
        // Category 1 is looked for as category-01.png and category-01.tif.
        std::snprintf(name, sizeof name, "map-categories/category-%02d", t.category);
        masks.push_back(read_png_picture((folder / (std::string(name) + ".png")).string(), true));
        ASSERT_TRUE(masks.back().ok) << name;
        const TiffMask tiff = read_tiff_mask((folder / (std::string(name) + ".tif")).string());
        ASSERT_TRUE(tiff.ok) << name;
        EXPECT_EQ(tiff.compression, COMPRESSION_CCITTFAX4);
        // Differences are counted rather than asserted pixel by pixel, so a bad mask gives one
        // message with its extent. Black must match the table's count, and the two formats must
        // agree on black and white alike.
        int64_t black = 0, differing = 0;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x) {
                const bool is_black = *masks.back().at(x, y) == 0;
                black += is_black;
                differing += is_black != (tiff.black[static_cast<size_t>(y * map.width + x)] != 0);
            }
        EXPECT_EQ(black, t.pixels) << name;
        EXPECT_EQ(differing, 0) << name;
    }
    int64_t total = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const uint8_t index = map.pixels[static_cast<size_t>(y * map.width + x)];
            // No owner would be a hole between the layers, two an overlap.
            int owners = 0;
            for (size_t k = 0; k < masks.size(); ++k)
                if (*masks[k].at(x, y) == 0) {
                    ++owners;
                    // The position in masks is compared with the category less 1, so the table's
                    // rows must come in the order 1, 2, 3.
                    ASSERT_EQ(static_cast<int>(k), category_of[index]) << x << "," << y;
                }
            ASSERT_EQ(owners, 1) << x << "," << y;
            ASSERT_EQ(classes.at(x, y), category_of[index]);
            ++total;
        }
    // Total has reached width times height by now, since a failed assertion above would have left
    // the test.
    int64_t counted = 0;
    for (const TableLine& t : table)
        counted += t.pixels;
    EXPECT_EQ(counted, total);
    // The README shows this legend and one category's layer.
    const PngPicture legend = read_png_picture((folder / "map-categories/legend.png").string(), false);
    ASSERT_TRUE(legend.ok);
    const std::filesystem::path docs = std::filesystem::path(TAVRO_SOURCE) / "docs";
    // The decoded samples are compared, not the bytes of the files, so a different PNG compression
    // does not matter.
    EXPECT_EQ(read_png_picture((docs / "export-legend.png").string(), false).samples, legend.samples)
        << "docs/export-legend.png is out of date: scripts/update-export-pictures.sh makes it anew";

    // A real renderer draws the vectors: its picture agrees with classes.png
    // but for the tracer's smoothing at the edges.
    const std::string render = (folder / "rendered.png").string();
    const std::string command = "rsvg-convert -o '" + render + "' '" + (folder / "map-categories/categories.svg").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const PngPicture rendered = read_png_picture(render, false);
    ASSERT_TRUE(rendered.ok);
    ASSERT_EQ(rendered.width, map.width);
    ASSERT_EQ(rendered.height, map.height);
    // Where regions meet, the renderer's smoothing mixes their colours: a
    // pixel agrees when its colour (before the blend with what is behind
    // the picture) is nearer to its category's colour than to any other.
    int64_t agreeing = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const uint8_t* p = rendered.at(x, y);
            // A wholly transparent pixel has no colour to judge. It still counts in total, and so
            // weighs against the share.
            if (p[3] == 0)
                continue;
            // The squared distance in RGB, at most 3 * 255 * 255 = 195075, which fits an int.
            const auto distance = [&](const std::array<uint8_t, 3>& colour) {
                int sum = 0;
                for (size_t c = 0; c < 3; ++c)
                    sum += (int{p[c]} - int{colour[c]}) * (int{p[c]} - int{colour[c]});
                return sum;
            };
            const int own = distance(classes.colour_at(x, y));
            // A tie counts as agreement: with the own colour at 300, another at 300 passes and one
            // at 299 does not.
            bool nearest = true;
            for (const auto& other : classes.palette)
                nearest = nearest && (other == classes.colour_at(x, y) || distance(other) >= own);
            agreeing += nearest;
        }
    const double share = static_cast<double>(agreeing) / static_cast<double>(total);
    EXPECT_GE(share, 0.97) << "rendered SVG agrees with classes.png on " << share * 100 << " % of the pixels";
    std::printf("rendered SVG agrees with classes.png on %.2f %% of the pixels\n", share * 100);
}

}  // namespace
