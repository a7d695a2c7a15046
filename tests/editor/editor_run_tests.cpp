// The colour editor in the running program: F4 and F5 with the mode letter
// C (the categoriser is not run; the editor opens on the tavro.pr1 the test
// wrote), then the editor by script, judged by screenshots, text dumps and
// the files left behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <vector>

#include "cp866.h"
#include "png_frame.h"
#include "program_runner.h"

namespace {

struct Colour {
    float r, g, b;
};

// 6-bit register value of a colour on the 0..255 scale.
uint32_t six(const Colour& c)
{
    const auto level = [](float v) { return (static_cast<uint32_t>(static_cast<int>(v)) & 0xFF) >> 2; };
    return level(c.r) | level(c.g) << 8 | level(c.b) << 16;
}

constexpr uint32_t HIGHLIGHT = 0x00151515;

// A sync point: a mouse line runs only at a mouse read, so the line after it
// waits until the event before it has been acted on.
const std::string SYNC = "mouse 0 0 0\n";
const std::string START = "key Enter\n";
// A fragment at zoom 1 over columns 11..29 and rows 21..49 of the view,
// counted with F4 and handed off with F5: the editor then waits.
const std::string MARK = "click 5 5\nmouse 20 20 1\nmouse 60 50 1\nmouse 60 50 0\nkey F4\n" + SYNC + "key F5\n" + SYNC;
const std::string END = "key Esc\nkey Enter\n";

// Script lines, each one acted on before the next line runs.
std::string steps(std::initializer_list<std::string> lines)
{
    std::string script;
    for (const std::string& line : lines)
        script += line + "\n" + (line.rfind("click", 0) == 0 ? "" : SYNC);
    return script;
}
std::string click(int column, int row) { return "click " + std::to_string(column) + " " + std::to_string(row); }

// The fixture's categories and etalons.
const Colour C1{40, 80, 120}, C2{200.7f, 100.2f, 4}, C3{12, 250, 64};
const Colour E0{100.5f, 20, 250}, E1{252, 252, 0};

// The fragment is all index 250, so the palette order is 0..249, 251..255,
// 250: below 250 every index sits at the position of its own number.
// Etalon swatches borrow registers 16 and 17, category swatches 18..20;
// 21 stays an image colour, 22 is the highlight, 23 the reload threshold.
constexpr int FRAGMENT_INDEX = 250;

// tavro.pr1 numbers: 240..255 the third category, 100 the number 7 (above
// the count: shown as the third), odd indices the first, even the second.
int file_number(int i) { return i >= 240 ? 3 : i == 100 ? 7 : i % 2 ? 1 : 2; }
int shown(int i) { return std::min(file_number(i), 3) - 1; }

// Screen centres of the swatches in the 15-pixel, 5-column layout.
int etalon_x(int k) { return 230 + 15 * k + 2; }
constexpr int ETALON_Y = 17;
int category_x(int k) { return 230 + 15 * k + 2; }
constexpr int CATEGORY_Y = 47;

std::string cp866(std::string_view utf8) { return utf8_to_cp866(utf8); }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class EditorRun : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        write_fixture_image("map.pcx");
        write_result(3, {C1, C2, C3}, file_number);
        write_etalons({E0, E1});
    }

    IndexedImage fixture_image() const
    {
        IndexedImage image;
        image.width = 200;
        image.height = 150;
        image.pixels.resize(200 * 150);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                image.pixels[static_cast<size_t>(y) * 200 + x] =
                    x >= 5 && x <= 40 && y >= 15 && y <= 55 ? FRAGMENT_INDEX : static_cast<uint8_t>((x + y) % 240);
        for (size_t i = 0; i < 256; ++i) {
            image.palette[3 * i] = static_cast<uint8_t>(i);
            image.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
            image.palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
        }
        return image;
    }
    void write_fixture_image(const std::string& name, const PcxWriteOptions& options = {}) const
    {
        ASSERT_TRUE(write_pcx_file((folder / name).string(), fixture_image(), options));
    }

    void write_result(int count, const std::vector<Colour>& colours, const std::function<int(int)>& number) const
    {
        std::string text = std::to_string(count) + "\r\n";
        char line[80];
        for (const Colour& c : colours) {
            std::snprintf(line, sizeof line, "%.1f %.1f %.1f\r\n", c.r, c.g, c.b);
            text += line;
        }
        for (int i = 0; i < 256; ++i)
            text += std::to_string(number(i)) + "\r\n";
        write("tavro.pr1", text);
    }
    void write_etalons(const std::vector<Colour>& colours) const
    {
        std::string text = cp866("[Число классов]\r\n " + std::to_string(colours.size()) + "\r\n\r\n[RGB-координаты]\r\n");
        char line[80];
        for (const Colour& c : colours) {
            std::snprintf(line, sizeof line, "%.1f, %.1f, %.1f\r\n", c.r, c.g, c.b);
            text += line;
        }
        write("tavro.etl", text);
    }

    RunResult run_editor(const std::string& editor_script, const std::string& image = "map.pcx",
                         const std::string& environment = "") const
    {
        return run(environment, image + " 0 0 1 C", START + MARK + editor_script + END);
    }

    // The colour registers: at entry every index in its category's colour,
    // then the swatches and the highlight.
    static std::array<uint32_t, 256> entry_registers()
    {
        const Colour categories[3] = {C1, C2, C3};
        std::array<uint32_t, 256> r{};
        for (int i = 0; i < 256; ++i)
            r[static_cast<size_t>(i)] = six(categories[shown(i)]);
        r[16] = six(E0);
        r[17] = six(E1);
        for (int k = 0; k < 3; ++k)
            r[static_cast<size_t>(18 + k)] = six(categories[k]);
        r[22] = HIGHLIGHT;
        return r;
    }
    // A category given a colour: its swatch, and the indices of the category
    // past the threshold (position 23).
    static void give(std::array<uint32_t, 256>& r, int category, const Colour& colour)
    {
        r[static_cast<size_t>(18 + category)] = six(colour);
        for (int i = 24; i < 256; ++i)
            if (shown(i) == category)
                r[static_cast<size_t>(i)] = six(colour);
    }

    void expect_registers(const std::string& shot, const std::array<uint32_t, 256>& expected) const
    {
        const PngFrame frame = read_png_frame((folder / shot).string());
        ASSERT_TRUE(frame.ok) << shot;
        ASSERT_EQ(frame.palette.size(), 256u) << shot;
        for (size_t i = 0; i < 256; ++i)
            EXPECT_EQ(frame.palette[i], widened_register(expected[i])) << shot << ": register " << i;
    }

    // The two-pixel frame of a selected swatch at (left, top) is in the
    // highlight register 22, its inside in the swatch's own register.
    void expect_framed(const std::string& shot, int left, int top, int cell, int own) const
    {
        const PngFrame frame = read_png_frame((folder / shot).string());
        ASSERT_TRUE(frame.ok) << shot;
        for (int y = top; y < std::min(top + cell, 200); ++y)
            for (int x = left; x < left + cell; ++x) {
                const bool edge = x - left < 2 || y - top < 2 || x - left >= cell - 2 || y - top >= cell - 2;
                EXPECT_EQ(frame.at(x, y), edge ? 22 : own) << shot << " at " << x << "," << y;
            }
    }

    std::string image_bytes(const std::string& name = "map.pcx") const { return read(name); }

    // The bytes of an etalon file after its date and time line.
    static std::string etalon_body(const std::vector<std::string>& colour_lines)
    {
        std::string body = cp866("[Число классов]\r\n " + std::to_string(colour_lines.size()) + "\r\n\r\n[RGB-координаты]\r\n");
        for (const std::string& line : colour_lines)
            body += line + "\r\n";
        return body;
    }
    void expect_new_etalons(const std::vector<std::string>& colour_lines) const
    {
        const std::string file = read("tavronew.etl");
        const size_t first_end = file.find("\r\n");
        ASSERT_NE(first_end, std::string::npos) << file;
        const std::string date_line = cp866_to_utf8(file.substr(0, first_end));
        EXPECT_TRUE(std::regex_match(date_line, std::regex("//  дата:  \\d\\d/\\d\\d/\\d\\d,  время:  \\d\\d:\\d\\d:\\d\\d")))
            << date_line;
        EXPECT_EQ(file.substr(first_end + 2), etalon_body(colour_lines));
    }
};

}  // namespace

TEST_F(EditorRun, EnterTwiceGivesTheEtalonColourToTheCategoryAndItsLaterIndices)
{
    const std::string before = image_bytes();
    const RunResult r = run_editor("screenshot entry.png\n" + steps({"key Enter"}) + "screenshot moved.png\n" +
                                   steps({"key Enter"}) + "screenshot given.png\n" + steps({"key Esc"}) +
                                   "screenshot after.png\ntext after.txt\n");
    ASSERT_EQ(r.status, 0) << r.err;

    std::array<uint32_t, 256> expected = entry_registers();
    expect_registers("entry.png", expected);
    expect_framed("entry.png", 230, 45, 15, 18);  // category 0 selected at entry

    // Enter in the category panel changes no colour and frames the etalon.
    expect_registers("moved.png", expected);
    expect_framed("moved.png", 230, 15, 15, 16);

    // The second Enter: category 0 takes etalon 0. Indices 1..15, 21 and 23
    // keep their colour though they belong to it.
    give(expected, 0, E0);
    expect_registers("given.png", expected);
    for (int i : {1, 3, 15, 21, 23})
        EXPECT_EQ(expected[static_cast<size_t>(i)], six(C1)) << i;
    EXPECT_EQ(expected[25], six(E0));
    expect_framed("given.png", 230, 45, 15, 18);

    // Esc: nothing written, the colours stay, the panels are gone.
    expect_registers("after.png", expected);
    const PngFrame after = read_png_frame((folder / "after.png").string());
    ASSERT_TRUE(after.ok);
    for (int y = 0; y < 184; ++y)
        for (int x = 215; x < 320; ++x)
            ASSERT_EQ(after.at(x, y), 0) << x << "," << y;
    EXPECT_FALSE(std::filesystem::exists(folder / "tavronew.etl"));
    EXPECT_EQ(image_bytes(), before);
    const std::vector<std::string> text = lines_of(read("after.txt"));
    ASSERT_EQ(text.size(), 25u);
    EXPECT_EQ(text[23], "");
    EXPECT_EQ(text[24], LEGEND_TEXT);
}

TEST_F(EditorRun, ClicksPickCategoriesAndEtalonsAndASecondClickGivesTheColour)
{
    const RunResult r = run_editor(
        // Pixel (150, 100) has index 10: the second category. Etalon 1 once,
        // then again: the second click gives its colour.
        steps({click(150, 100), click(etalon_x(1), ETALON_Y)}) + "screenshot picked.png\n" +
        steps({click(etalon_x(1), ETALON_Y)}) + "screenshot given.png\n" +
        // Del gives the category back its colour from tavro.pr1.
        steps({"key Del"}) + "screenshot restored.png\n" +
        // Category 2 twice: the second click only moves to the etalons.
        steps({click(category_x(2), CATEGORY_Y), click(category_x(2), CATEGORY_Y)}) + "screenshot second.png\n" +
        // A press below the panels acts as Enter: category 2 takes etalon 1.
        steps({click(300, 120)}) + "screenshot below.png\n" +
        // The last column of category 0's cell is no hit: as Enter, to the
        // etalons; Ins back to the categories.
        steps({click(244, CATEGORY_Y)}) + "screenshot edge.png\n" + steps({"key Ins"}) + "screenshot ins.png\n" +
        // Pixel (60, 40) has index 100, whose number 7 is above the count:
        // the last category is selected. Column 200 still belongs to the
        // image area (its pixel is index 0, the second category); column
        // 201 does not, and acts as Enter.
        steps({click(60, 40)}) + "screenshot clamped.png\n" + steps({click(200, 60)}) + "screenshot column200.png\n" +
        steps({click(201, 60)}) + "screenshot column201.png\n" + steps({"key Esc"}));
    ASSERT_EQ(r.status, 0) << r.err;

    std::array<uint32_t, 256> expected = entry_registers();
    expect_registers("picked.png", expected);
    expect_framed("picked.png", 245, 15, 15, 17);

    give(expected, 1, E1);
    expect_registers("given.png", expected);
    EXPECT_EQ(expected[10], six(C2));  // the clicked pixel's own index is among the first 16
    expect_framed("given.png", 245, 45, 15, 19);

    give(expected, 1, C2);
    expect_registers("restored.png", expected);
    EXPECT_EQ(expected, entry_registers());

    expect_registers("second.png", expected);
    expect_framed("second.png", 245, 15, 15, 17);

    give(expected, 2, E1);
    expect_registers("below.png", expected);
    EXPECT_EQ(expected[100], six(E1));  // number 7 in tavro.pr1: shown as the last category
    expect_framed("below.png", 260, 45, 15, 20);

    expect_framed("edge.png", 245, 15, 15, 17);
    expect_framed("ins.png", 260, 45, 15, 20);
    expect_registers("ins.png", expected);

    expect_framed("clamped.png", 260, 45, 15, 20);
    expect_framed("column200.png", 245, 45, 15, 19);
    expect_framed("column201.png", 245, 15, 15, 17);
    expect_registers("column201.png", expected);
}

TEST_F(EditorRun, KeysAdjustTheEtalonAndCapitalFWritesThem)
{
    const std::string before = image_bytes();
    const RunResult r = run_editor(steps({"key Enter", "type R", "type g", "type I", "type F"}) +
                                   "screenshot adjusted.png\n" + steps({"key Esc"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // R, g and I on (100.5, 20, 250): (120.5, 32, 255); the other etalon as read.
    expect_new_etalons({"120.5,   32.0,  255.0", "252.0,  252.0,    0.0"});
    std::array<uint32_t, 256> expected = entry_registers();
    expected[16] = six({120.5f, 32, 255});
    expect_registers("adjusted.png", expected);
    // Esc after F: the image is not written.
    EXPECT_EQ(image_bytes(), before);
}

TEST_F(EditorRun, F10WritesExactlyThePaletteBlockThenTheEtalons)
{
    const std::string before = image_bytes();
    // Category 0 takes etalon 0; etalon 1 is made darker by i.
    const RunResult r = run_editor(steps({"key Enter", "key Enter", click(etalon_x(1), ETALON_Y), "type i"}) +
                                   steps({"key F10"}) + "text after.txt\n");
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string after = image_bytes();
    ASSERT_EQ(after.size(), before.size());
    const size_t block = before.size() - 768;
    EXPECT_EQ(after.substr(0, block), before.substr(0, block));
    // Every index of a category in its colour, the first 16 included; a
    // fraction is cut off.
    const Colour committed[3] = {E0, C2, C3};
    for (int i = 0; i < 256; ++i) {
        const Colour& c = committed[shown(i)];
        const std::string rgb = {static_cast<char>(static_cast<int>(c.r)), static_cast<char>(static_cast<int>(c.g)),
                                 static_cast<char>(static_cast<int>(c.b))};
        EXPECT_EQ(after.substr(block + 3 * static_cast<size_t>(i), 3), rgb) << "index " << i;
    }
    expect_new_etalons({"100.5,   20.0,  250.0", "236.0,  236.0,    0.0"});
    const std::vector<std::string> text = lines_of(read("after.txt"));
    ASSERT_EQ(text.size(), 25u);
    EXPECT_EQ(text[23], "");
    EXPECT_EQ(text[24], LEGEND_TEXT);
}

TEST_F(EditorRun, PanelsFollowTheLayoutOfTheirCounts)
{
    struct Case {
        int etalons, categories;
        int cell, columns;
    };
    for (const Case& c : {Case{24, 30, 15, 5}, Case{30, 80, 11, 7}, Case{10, 80, 13, 7}}) {
        SCOPED_TRACE(std::to_string(c.etalons) + " etalons, " + std::to_string(c.categories) + " categories");
        std::vector<Colour> categories, etalons;
        for (int k = 0; k < c.categories; ++k)
            categories.push_back({static_cast<float>(3 * k), 100, static_cast<float>(255 - 3 * k)});
        for (int k = 0; k < c.etalons; ++k)
            etalons.push_back({static_cast<float>(8 * k), 200, 50});
        write_result(c.categories, categories, [](int i) { return i % 5 + 1; });
        write_etalons(etalons);
        const RunResult r = run_editor("screenshot panels.png\n" + steps({"key Esc"}));
        ASSERT_EQ(r.status, 0) << r.err;

        const PngFrame shot = read_png_frame((folder / "panels.png").string());
        ASSERT_TRUE(shot.ok);
        // Etalon k in register 16 + k, category k in 16 + NE + k (the palette
        // order is the identity there); the highlight is 16 + NE + NC + 1.
        // With 30 etalons and 80 categories the last category row starts at
        // y = 198: its top two pixel rows are checked.
        const int etalon_rows = (c.etalons + c.columns - 1) / c.columns;
        const int highlight = 16 + c.etalons + c.categories + 1;
        const auto check_cell = [&](int top, int left, int own, bool selected) {
            for (int y = top; y < std::min(top + c.cell, 200); ++y)
                for (int x = left; x < left + c.cell; ++x) {
                    const bool edge =
                        x - left < 2 || y - top < 2 || x - left >= c.cell - 2 || y - top >= c.cell - 2;
                    ASSERT_EQ(shot.at(x, y), selected && edge ? highlight : own) << x << "," << y;
                }
        };
        for (int k = 0; k < c.etalons; ++k)
            check_cell((k / c.columns + 1) * c.cell, 215 + (k % c.columns + 1) * c.cell, 16 + k, false);
        for (int k = 0; k < c.categories; ++k)
            check_cell((etalon_rows + 1 + k / c.columns + 1) * c.cell, 215 + (k % c.columns + 1) * c.cell,
                       16 + c.etalons + k, k == 0);
        EXPECT_EQ(shot.palette[static_cast<size_t>(highlight)], widened_register(HIGHLIGHT));
        EXPECT_EQ(shot.palette[16 + static_cast<size_t>(c.etalons) + 5],
                  widened_register(six(categories[5])));

        // Nothing is drawn in the first cell column, in the empty row between
        // the panels or right of the last column (above the text rows).
        const int right = 215 + (c.columns + 1) * c.cell;
        for (int y = 0; y < 184; ++y) {
            for (int x = 215; x < 215 + c.cell; ++x)
                ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
            for (int x = right; x < 320; ++x)
                ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
        }
        for (int y = 0; y < c.cell; ++y)
            for (int x = 215; x < 320; ++x)
                ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
        for (int y = (etalon_rows + 1) * c.cell; y < (etalon_rows + 2) * c.cell; ++y)
            for (int x = 215; x < 320; ++x)
                ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
    }
}

TEST_F(EditorRun, MoreEtalonsThanCategoriesAreCutToTheCategoryCount)
{
    std::vector<Colour> etalons;
    for (int k = 0; k < 5; ++k)
        etalons.push_back({static_cast<float>(k), 1, 2});
    write_etalons(etalons);
    const RunResult r = run_editor(steps({"key F10"}));
    ASSERT_EQ(r.status, 0) << r.err;
    expect_new_etalons({"  0.0,    1.0,    2.0", "  1.0,    1.0,    2.0", "  2.0,    1.0,    2.0"});
}

TEST_F(EditorRun, FailedSavesAreNamedOnRow24UnderTheLegend)
{
    // A PCX file whose palette block holds 6-bit values (marker 10) loads,
    // but it is no block the editor may overwrite; tavronew.etl as a folder
    // cannot be replaced, by root either.
    PcxWriteOptions six_bit;
    six_bit.palette_marker = 10;
    const std::string long_name = "a-rather-long-image-name-for-row.pcx";
    write_fixture_image(long_name, six_bit);
    write_fixture_image("six.pcx", six_bit);
    PcxWriteOptions no_block;
    no_block.include_palette = false;
    write_fixture_image("bare.pcx", no_block);
    // A file the user may not write. Root writes whatever the mode says, so
    // as root the run goes as the unprivileged user "nobody".
    write_fixture_image("locked.pcx");
    std::filesystem::permissions(folder / "locked.pcx", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const std::string as_user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";

    struct Case {
        const char* what;
        std::string image;
        bool etalons_blocked;
        std::string editor_keys;
        std::string message;
    };
    const Case cases[] = {
        {"image refused on F10", "six.pcx", false, steps({"key F10"}), "Не записан файл six.pcx"},
        {"image without a palette block", "bare.pcx", false, steps({"key F10"}), "Не записан файл bare.pcx"},
        {"image the user may not write", "locked.pcx", false, steps({"key F10"}), "Не записан файл locked.pcx"},
        {"etalons on F, then Esc", "map.pcx", true, steps({"type F", "key Esc"}), "Не записан файл tavronew.etl"},
        {"etalons on F10", "map.pcx", true, steps({"key F10"}), "Не записан файл tavronew.etl"},
        {"both, the long name shortened", long_name, true, steps({"key F10"}),
         "Не записаны ...for-row.pcx, tavronew.etl"},
        {"saves that work leave no message", "map.pcx", false, steps({"type F", "key F10"}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"tavronew.etl", "after.txt", "cleared.txt"})
            std::filesystem::remove_all(folder / name);
        if (c.etalons_blocked)
            std::filesystem::create_directory(folder / "tavronew.etl");
        const std::string before = image_bytes(c.image);
        // The wrapper comes last among the settings: env runs it, and it runs the program.
        const RunResult r = run_editor(c.editor_keys + "text after.txt\nkey F5\n" + SYNC + "text cleared.txt\n", c.image,
                                       c.image == "locked.pcx" ? as_user : "");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> text = lines_of(read("after.txt"));
        ASSERT_EQ(text.size(), 25u);
        EXPECT_EQ(text[23], c.message);
        EXPECT_LE(utf8_to_cp866(text[23]).size(), 40u);
        EXPECT_EQ(text[24], LEGEND_TEXT);
        if (c.image != "map.pcx") {  // refused: not a byte changed
            EXPECT_EQ(image_bytes(c.image), before);
        }
        // The next command clears the message area.
        EXPECT_EQ(lines_of(read("cleared.txt"))[23], "");
    }
}

TEST_F(EditorRun, SixteenColourScreenHandsOffButDoesNotOpenTheEditor)
{
    const RunResult r = run("TAVRO_ADAPTER=ega", "map.pcx 0 0 1 C",
                            START + MARK + "text after.txt\n" + END);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> text = lines_of(read("after.txt"));
    ASSERT_EQ(text.size(), 25u);
    EXPECT_EQ(text[23], "Цвета правятся только на экране VGA");
    EXPECT_EQ(text[24], LEGEND_TEXT);
    EXPECT_FALSE(std::filesystem::exists(folder / "tavronew.etl"));
}

TEST_F(EditorRun, ZoomAndPanRedrawOnlyTheView)
{
    const RunResult r = run_editor("screenshot before.png\n" + steps({"type +"}) + "screenshot zoomed.png\n" +
                                   steps({"key Right"}) + "screenshot panned.png\n" + steps({"key Esc"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const PngFrame before = read_png_frame((folder / "before.png").string());
    const PngFrame zoomed = read_png_frame((folder / "zoomed.png").string());
    const PngFrame panned = read_png_frame((folder / "panned.png").string());
    ASSERT_TRUE(before.ok && zoomed.ok && panned.ok);
    const auto view_differs = [](const PngFrame& a, const PngFrame& b) {
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (a.at(x, y) != b.at(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(view_differs(before, zoomed));
    EXPECT_TRUE(view_differs(zoomed, panned));
    // The panels and the rest of the screen right of the view stay.
    for (int y = 0; y < 200; ++y)
        for (int x = 200; x < 320; ++x) {
            ASSERT_EQ(zoomed.at(x, y), before.at(x, y)) << x << "," << y;
            ASSERT_EQ(panned.at(x, y), before.at(x, y)) << x << "," << y;
        }
    // At zoom 2 every image pixel is two screen pixels wide.
    EXPECT_EQ(zoomed.at(100, 100), zoomed.at(101, 100));
    EXPECT_EQ(zoomed.palette, before.palette);
}

TEST_F(EditorRun, WithoutEtalonsOrCategoriesNothingIsGivenAndBothExitsWork)
{
    const std::string before = image_bytes();
    const std::string presses = steps({"key Enter", "key Enter", "key Del", "key Ins", click(category_x(0), CATEGORY_Y),
                                       click(60, 40), click(300, 120), "type R", "type I"});

    // No etalons: the categories keep their colours whatever is pressed.
    write_etalons({});
    RunResult r = run_editor(presses + "screenshot no-etalons.png\n" + steps({"key Esc"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::array<uint32_t, 256> expected = entry_registers();
    // With no etalon the category swatches start at register 16 and the
    // highlight moves to 16 + 0 + 3 + 1.
    const Colour categories[3] = {C1, C2, C3};
    for (int k = 0; k < 3; ++k)
        expected[static_cast<size_t>(16 + k)] = six(categories[k]);
    expected[19] = six(categories[shown(19)]);
    expected[20] = HIGHLIGHT;
    expected[22] = six(categories[shown(22)]);
    expect_registers("no-etalons.png", expected);
    EXPECT_EQ(image_bytes(), before);

    // No categories (a count of 0): no etalon either, no colour loaded,
    // F10 writes only an empty tavronew.etl and leaves the image alone.
    write_result(0, {}, [](int) { return 1; });
    write_etalons({E0, E1});
    r = run_editor(presses + "screenshot no-categories.png\n" + steps({"key F10"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const PngFrame shot = read_png_frame((folder / "no-categories.png").string());
    ASSERT_TRUE(shot.ok);
    // The image's own palette, loaded at start-up; only register 17 (the
    // highlight, 16 + 0 + 0 + 1) is borrowed.
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t own = i >> 2 | ((255 - i) >> 2) << 8 | ((i / 2) >> 2) << 16;
        EXPECT_EQ(shot.palette[i], widened_register(i == 17 ? HIGHLIGHT : own)) << "register " << i;
    }
    for (int y = 0; y < 184; ++y)
        for (int x = 215; x < 320; ++x)
            ASSERT_EQ(shot.at(x, y), 0) << x << "," << y;
    EXPECT_EQ(image_bytes(), before);
    expect_new_etalons({});
}
