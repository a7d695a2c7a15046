#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display_type.h"
#include "headless_backend.h"
#include "histogram.h"
#include "image_file.h"
#include "image_fixtures.h"
#include "pcx_kit.h"
#include "pixel_window.h"
#include "platform.h"
#include "sample_images.h"
#include "video_adapter.h"
#include "view_render.h"
#include "view_state.h"

namespace {

// What every window cell and screen pixel holds before a render; the images
// never contain it, so a cell that still holds it was not drawn.
constexpr uint8_t SENTINEL = 0xA5;
constexpr uint8_t PADDING = 0x77;
// Rows past the image that a magnification which is not a whole number can
// reach (at most the view's height).
constexpr int ROWS_PAST_IMAGE = 160;

IndexedImage avoiding_sentinel(IndexedImage image)
{
    for (auto& pixel : image.pixels)
        if (pixel == SENTINEL)
            pixel ^= 1;
    for (auto& component : image.palette)
        if (component == SENTINEL)
            component ^= 1;
    return image;
}

// value(r, c) = (3c + 5r) mod 160: every pixel tells where it came from.
IndexedImage ramp_image(int width, int height)
{
    IndexedImage image{width, height, {}, {}};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.pixels.push_back(static_cast<uint8_t>((3 * c + 5 * r) % 160));
    return image;
}

uint8_t ramp(int r, int c) { return static_cast<uint8_t>((3 * c + 5 * r) % 160); }

struct RenderFixture {
    std::string path;
    PlainRows plain;
    size_t size = 0;
    bool truncated_in_a_run = false;
};

std::vector<uint8_t> encoded(const IndexedImage& image, PcxWriteOptions options = {})
{
    return encode_pcx(avoiding_sentinel(image), options);
}

PcxWriteOptions padded(int bytes_per_line)
{
    PcxWriteOptions options;
    options.bytes_per_line = bytes_per_line;
    options.padding_value = PADDING;
    return options;
}

PcxWriteOptions crossing(int bytes_per_line)
{
    PcxWriteOptions options;
    options.bytes_per_line = bytes_per_line;
    options.runs_cross_rows = true;
    return options;
}

struct FixtureRecipe {
    const char* name;
    std::vector<uint8_t> (*make)();
};

const FixtureRecipe FIXTURES[] = {
    {"photo_640x480", [] { return encoded(make_photo_image(640, 480, 11)); }},
    {"flat_100x80", [] { return encoded(make_flat_image(100, 80, 12)); }},
    {"map_7x5_padded", [] { return encoded(make_map_image(7, 5, 13), padded(8)); }},
    {"photo_201x160_padded_to_204", [] { return encoded(make_photo_image(201, 160, 14), padded(204)); }},
    {"flat_334x170_runs_cross_rows", [] { return encoded(make_flat_image(334, 170, 15), crossing(334)); }},
    {"photo_150x120_empty_runs",
     [] { return with_empty_runs(encoded(make_photo_image(150, 120, 16)), 7, 0x3C); }},
    {"flat_301x141_crossing_and_empty_runs",
     [] { return with_empty_runs(encoded(make_flat_image(301, 141, 17), crossing(301)), 3, 0x11); }},
    {"photo_300x200_truncated_in_a_run",
     [] { return cut_inside_a_run(encoded(make_photo_image(300, 200, 18)), 0.6); }},
    {"flat_40x3000_tall", [] { return encoded(make_flat_image(40, 3000, 19)); }},
    {"photo_3000x40_wide", [] { return encoded(make_photo_image(3000, 40, 20)); }},
    {"map_2100x1700", [] { return encoded(make_map_image(2100, 1700, 21)); }},
    // Rows of more than 2048 bytes, entered near their ends when the view is
    // at the right: rows that end in a single pixel, in a run of one, in a
    // longer run (which the entry near the end must refuse), in a long
    // stretch of high bytes; scan lines longer than the rows with runs
    // across them; rows of high bytes only; data that ends inside a run.
    {"mixed_2600x44_wide", [] { return encoded(mixed_image(2600, 44, 22)); }},
    {"mixed_2599x44_padded_crossing",
     [] {
         // Rows that start with the padding's 0, so that the padding's run
         // goes on into the next row.
         IndexedImage image = mixed_image(2599, 44, 23);
         for (size_t r = 0; r < 44; ++r)
             std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(r * 2599), 5, uint8_t{0});
         return encoded(image, crossing(2601));
     }},
    {"all_high_2400x30", [] { return encoded(all_high_image(2400, 30)); }},
    {"mixed_2600x60_truncated_in_a_run",
     [] { return cut_inside_a_run(encoded(mixed_image(2600, 60, 24)), 0.6); }},
    {"flat_then_noise_6000x40", [] { return encoded(half_flat_image(6000, 40, true)); }},
    {"noise_then_flat_6000x40", [] { return encoded(half_flat_image(6000, 40, false)); }},
};
constexpr size_t FIXTURE_COUNT = std::size(FIXTURES);

// Made, written and decoded on first use: each test process makes only the
// images its tests draw.
const RenderFixture& render_fixture(size_t index)
{
    static std::array<std::unique_ptr<RenderFixture>, FIXTURE_COUNT> made;
    if (!made[index]) {
        const std::vector<uint8_t> file = FIXTURES[index].make();
        auto fixture = std::make_unique<RenderFixture>();
        fixture->path = write_test_file(std::string(FIXTURES[index].name) + ".pcx", file);
        fixture->plain = plain_rows(file, ROWS_PAST_IMAGE);
        fixture->size = file.size();
        fixture->truncated_in_a_run = !file.empty() && file.back() >= 0xC0;
        made[index] = std::move(fixture);
    }
    return *made[index];
}

void use_headless_screen(int mode)
{
    if (!platform_backend())
        platform_use_backend(std::make_unique<HeadlessBackend>());
    set_display_mode(mode);
}

void open_test_image(const std::string& path)
{
    view_state = ViewState{};
    histogram = {};
    image_file.line_buffer = {};
    image_file.image_stream = open_image(path);
    ASSERT_TRUE(image_file.image_stream) << path;
}

void set_zoom(float zoom, int16_t step_before = 1)
{
    view_state.zoom = zoom;
    view_state.pixel_step = step_before;
    derive_view_steps();
}

// The view by the rendering rules, sampled from the plain decode.
struct ExpectedView {
    int width = 0;
    int height = 0;
    std::array<uint8_t, PIXEL_WINDOW_WIDTH * PIXEL_WINDOW_HEIGHT> cells{};
};

ExpectedView expected_view(const PlainRows& plain, int origin_x, int origin_y)
{
    const ViewState& v = view_state;
    const int x0 = std::max(origin_x, 0), y0 = std::max(origin_y, 0);
    const double zoom = v.zoom, inv_zoom = v.inv_zoom;
    ExpectedView view;
    view.cells.fill(SENTINEL);
    view.width = std::trunc(x0 + 200 * inv_zoom) > plain.width ? static_cast<int>((plain.width - x0) * zoom) : 200;
    view.height = y0 + 150 * inv_zoom > plain.height ? static_cast<int>((plain.height - y0) * zoom) : 150;
    view.width = std::min(view.width, 200);
    view.height = std::min(view.height, 150);
    for (int s = 0; s < view.height; ++s) {
        for (int i = 0; i < view.width; ++i) {
            int64_t row = 0, column = 0;
            if (v.pixel_step > 0) {
                row = y0 + s / v.pixel_step;
                column = x0 + i / v.pixel_step;
            } else {
                const auto n = static_cast<int64_t>(inv_zoom);
                row = y0 + n - 1 + s * n;
                column = x0 + i * n;
            }
            view.cells[static_cast<size_t>(s) * 200 + static_cast<size_t>(i)] = plain.at(row, column);
        }
    }
    return view;
}

void render_at(int origin_x, int origin_y, PixelWindow& window, bool stream_at_end = false)
{
    window.cells.fill(SENTINEL);
    std::fill(video.frame.begin(), video.frame.end(), SENTINEL);
    // Wherever the stream stands, the render seeks first.
    std::fseek(image_file.image_stream.get(), 0, stream_at_end ? SEEK_END : SEEK_SET);
    render_view(static_cast<int16_t>(origin_y), static_cast<int16_t>(origin_x), window, image_file.row_offsets,
                image_file.read_buffer);
}

std::string window_difference(const ExpectedView& expected, const PixelWindow& window)
{
    for (size_t cell = 0; cell < window.cells.size(); ++cell) {
        if (window.cells[cell] != expected.cells[cell]) {
            std::ostringstream out;
            out << "window row " << cell / 200 << " column " << cell % 200 << ": " << int{window.cells[cell]}
                << " instead of " << int{expected.cells[cell]} << " (drawn " << expected.width << " x "
                << expected.height << ")";
            return out.str();
        }
    }
    return {};
}

// The screen of mode 19 shows the window's cells; mode 16 their top four bits.
std::string screen_difference(const ExpectedView& expected)
{
    const bool sixteen_colours = video.mode == EGA_MODE;
    for (int y = 0; y < video.height; ++y) {
        for (int x = 0; x < video.width; ++x) {
            uint8_t want = SENTINEL;
            if (x < expected.width && y < expected.height) {
                want = expected.cells[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)];
                if (sixteen_colours)
                    want = static_cast<uint8_t>(want >> 4);
            }
            const uint8_t got = video.frame[static_cast<size_t>(y) * static_cast<size_t>(video.width) + x];
            if (got != want) {
                std::ostringstream out;
                out << "screen (" << x << ", " << y << "): " << int{got} << " instead of " << int{want} << " (drawn "
                    << expected.width << " x " << expected.height << ")";
                return out.str();
            }
        }
    }
    return {};
}

struct ZoomCase {
    const char* name;
    float zoom;
    int16_t step_before;  // pixel_step before derive_view_steps
};

// The zooms of the keys from 1, then zooms from the command line: 3, and 0.85
// (between the thresholds, so it keeps step 1, or step 0 when reached from
// 0.425 by plus); 2.5 and 1.7 magnify by 2 and 1 while their views are
// sized by the real zoom, which reaches below and right of the image.
const ZoomCase ZOOMS[] = {
    {"x16", 16.0f, 1},      {"x8", 8.0f, 1},         {"x4", 4.0f, 1},          {"x2", 2.0f, 1},
    {"x1", 1.0f, 1},        {"div2", 0.5f, 1},       {"div4", 0.25f, 1},       {"div8", 0.125f, 1},
    {"div16", 0.0625f, 1},  {"div32", 0.03125f, 1},  {"div64", 0.015625f, 1},  {"div128", 0.0078125f, 1},
    {"x3", 3.0f, 1},        {"z0_85", 0.85f, 1},     {"z0_85_reduced", 0.85f, 0}, {"z2_5", 2.5f, 1},
    {"z1_7", 1.7f, 1},      {"z0_3", 0.3f, 1},
};

// Corners, edges, the far-edge clamps of the keys, origins just inside,
// at and past the right and bottom edges, and a negative one (counted as 0).
std::vector<std::pair<int, int>> origins_for(int width, int height)
{
    const double span_x = 200 * static_cast<double>(view_state.inv_zoom);
    const double span_y = 150 * static_cast<double>(view_state.inv_zoom);
    const int clamp_x = std::max(0, static_cast<int>(width - span_x));
    const int clamp_y = std::max(0, static_cast<int>(height - span_y));
    // The far edge of the view exactly at the image's edge: a magnification
    // that does not divide 200 then reaches the column just past the width.
    const int exact_x = std::max(0, width - static_cast<int>(std::floor(span_x)));
    const int exact_y = std::max(0, height - static_cast<int>(std::floor(span_y)));
    return {{0, 0},
            {width / 2, height / 2},
            {clamp_x, 0},
            {0, clamp_y},
            {clamp_x, clamp_y},
            {exact_x, exact_y},
            {width / 3, height - 1},
            {width - 3, height - 2},
            {width - 1, height - 1},
            {width, height},
            {width + 40, 3},
            {3, height + 40},
            {1, 1},
            {-7, -3}};
}

class RenderMatchesFullDecode : public testing::TestWithParam<std::tuple<size_t, size_t>> {
protected:
    static void SetUpTestSuite() { use_headless_screen(VGA_MODE); }
};

TEST_P(RenderMatchesFullDecode, InWindowAndOnScreen)
{
    const auto& fixture = render_fixture(std::get<0>(GetParam()));
    const ZoomCase& zoom = ZOOMS[std::get<1>(GetParam())];
    display_type = DISPLAY_VGA_320x200x256;
    open_test_image(fixture.path);
    set_zoom(zoom.zoom, zoom.step_before);
    PixelWindow window;
    bool at_end = false;
    // One open image, many renders: each starts from whatever the one
    // before left in the stream, the read buffer and the line buffer.
    for (const auto& [x, y] : origins_for(fixture.plain.width, fixture.plain.height)) {
        SCOPED_TRACE("origin (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        render_at(x, y, window, at_end = !at_end);
        const ExpectedView expected = expected_view(fixture.plain, x, y);
        EXPECT_EQ(window_difference(expected, window), "");
        EXPECT_EQ(screen_difference(expected), "");
        EXPECT_EQ(view_state.view_width, 200);
        EXPECT_EQ(view_state.view_height, 150);
    }
}

// The read buffer is the caller's: with a few bytes in it, blocks end in
// every possible place of a packet and of a row.
TEST_P(RenderMatchesFullDecode, ThroughATinyReadBuffer)
{
    const auto& fixture = render_fixture(std::get<0>(GetParam()));
    const ZoomCase& zoom = ZOOMS[std::get<1>(GetParam())];
    display_type = DISPLAY_VGA_320x200x256;
    open_test_image(fixture.path);
    set_zoom(zoom.zoom, zoom.step_before);
    PixelWindow window;
    for (const size_t size : {1, 2, 13}) {
        std::vector<uint8_t> buffer(size);
        for (const auto& [x, y] : origins_for(fixture.plain.width, fixture.plain.height)) {
            SCOPED_TRACE("buffer of " + std::to_string(size) + ", origin (" + std::to_string(x) + ", " +
                         std::to_string(y) + ")");
            window.cells.fill(SENTINEL);
            render_view(static_cast<int16_t>(y), static_cast<int16_t>(x), window, image_file.row_offsets, buffer);
            EXPECT_EQ(window_difference(expected_view(fixture.plain, x, y), window), "");
        }
    }
}

// Read buffers around the 64 bytes that the walks take at once: blocks end
// in every place of a packet and of a row, and the entry near a row's end
// finds its bytes too many for the buffer.
TEST(RenderBlockEdges, ReadBuffersAroundTheBlockSize)
{
    use_headless_screen(VGA_MODE);
    display_type = DISPLAY_VGA_320x200x256;
    const size_t fixtures[] = {0, 4, 5, 6, 11, 12, 13, 15, 16};
    const size_t zooms[] = {0, 4, 5, 7, 9, 11, 12, 16};
    PixelWindow window;
    for (const size_t f : fixtures) {
        const auto& fixture = render_fixture(f);
        open_test_image(fixture.path);
        for (const size_t z : zooms) {
            set_zoom(ZOOMS[z].zoom, ZOOMS[z].step_before);
            for (const size_t size : {63, 64, 65, 130, 3000}) {
                std::vector<uint8_t> buffer(size);
                for (const auto& [x, y] : origins_for(fixture.plain.width, fixture.plain.height)) {
                    SCOPED_TRACE(std::string(FIXTURES[f].name) + " zoom " + ZOOMS[z].name + ", buffer of " +
                                 std::to_string(size) + ", origin (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ")");
                    window.cells.fill(SENTINEL);
                    render_view(static_cast<int16_t>(y), static_cast<int16_t>(x), window, image_file.row_offsets,
                                buffer);
                    ASSERT_EQ(window_difference(expected_view(fixture.plain, x, y), window), "");
                }
            }
        }
    }
}

std::string case_name(const testing::TestParamInfo<std::tuple<size_t, size_t>>& param)
{
    return std::string(FIXTURES[std::get<0>(param.param)].name) + "_" + ZOOMS[std::get<1>(param.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Images, RenderMatchesFullDecode,
                         testing::Combine(testing::Range<size_t>(0, FIXTURE_COUNT), testing::Range<size_t>(0, std::size(ZOOMS))),
                         case_name);

TEST(RenderFixtures, HaveTheFeaturesTheyAreNamedFor)
{
    for (size_t i = 0; i < FIXTURE_COUNT; ++i)
        EXPECT_GT(render_fixture(i).size, 128u) << FIXTURES[i].name;
    EXPECT_GT(render_fixture(4).plain.crossing_runs, 10);
    EXPECT_GT(render_fixture(5).plain.empty_runs, 100);
    EXPECT_GT(render_fixture(6).plain.crossing_runs, 10);
    EXPECT_GT(render_fixture(6).plain.empty_runs, 100);
    // The truncated file ends inside a run, before its last rows.
    const auto& truncated = render_fixture(7);
    EXPECT_TRUE(truncated.truncated_in_a_run);
    EXPECT_EQ(truncated.plain.offsets[199], static_cast<int32_t>(truncated.size));
    EXPECT_LT(truncated.plain.offsets[100], static_cast<int32_t>(truncated.size));
    // The wide ones have rows long enough to be entered near their ends.
    for (const size_t i : {11, 12, 13, 15, 16})
        EXPECT_GT(render_fixture(i).plain.offsets[2] - render_fixture(i).plain.offsets[1], 2048) << FIXTURES[i].name;
    EXPECT_GE(render_fixture(12).plain.crossing_runs, 2);
    const auto& wide_truncated = render_fixture(14);
    EXPECT_TRUE(wide_truncated.truncated_in_a_run);
    EXPECT_EQ(wide_truncated.plain.offsets[59], static_cast<int32_t>(wide_truncated.size));
}

class RenderRules : public testing::Test {
protected:
    static void SetUpTestSuite() { use_headless_screen(VGA_MODE); }
    void SetUp() override { display_type = DISPLAY_VGA_320x200x256; }
    void open(const std::string& name, const IndexedImage& image, PcxWriteOptions options = {})
    {
        open_test_image(write_test_file(name, encode_pcx(image, options)));
    }
    uint8_t cell(int row, int column) const
    {
        return window.cells[static_cast<size_t>(row) * 200 + static_cast<size_t>(column)];
    }
    PixelWindow window;
};

TEST_F(RenderRules, ZoomOneShowsTheTopLeftColumnsAndRows)
{
    open("ramp640.pcx", ramp_image(640, 480));
    render_at(0, 0, window);
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 200; ++c)
            ASSERT_EQ(cell(r, c), ramp(r, c)) << r << ", " << c;
    EXPECT_EQ(video.frame[149 * 320 + 199], ramp(149, 199));
    EXPECT_EQ(video.frame[149 * 320 + 200], SENTINEL);
    EXPECT_EQ(video.frame[150 * 320], SENTINEL);
}

TEST_F(RenderRules, MagnificationAndReductionSampleAsTheTablesSay)
{
    open("ramp640.pcx", ramp_image(640, 480));
    set_zoom(2.0f);
    render_at(0, 0, window);
    EXPECT_EQ(cell(0, 0), ramp(0, 0));
    EXPECT_EQ(cell(1, 1), ramp(0, 0));
    EXPECT_EQ(cell(148, 198), ramp(74, 99));
    EXPECT_EQ(cell(149, 199), ramp(74, 99));

    // Thirteen columns at 16: the thirteenth only for screen columns 192..199.
    set_zoom(16.0f);
    render_at(20, 30, window);
    EXPECT_EQ(cell(0, 191), ramp(30, 31));
    EXPECT_EQ(cell(0, 192), ramp(30, 32));
    EXPECT_EQ(cell(149, 199), ramp(39, 32));

    // Half size: columns 0, 2, 4, ... of rows 1, 3, 5, ...
    set_zoom(0.5f);
    render_at(0, 0, window);
    EXPECT_EQ(cell(0, 0), ramp(1, 0));
    EXPECT_EQ(cell(0, 1), ramp(1, 2));
    EXPECT_EQ(cell(2, 3), ramp(5, 6));
    EXPECT_EQ(cell(149, 199), ramp(299, 398));

    // 1/128 from (5, 7): row 7 + 127 + 128k, column 5 + 128i; the 635
    // columns and 473 rows from there make a view of 4 x 3.
    set_zoom(0.0078125f);
    render_at(5, 7, window);
    EXPECT_EQ(cell(0, 3), ramp(134, 389));
    EXPECT_EQ(cell(2, 0), ramp(390, 5));
    EXPECT_EQ(cell(0, 4), SENTINEL);
    EXPECT_EQ(cell(3, 0), SENTINEL);
}

TEST_F(RenderRules, ASmallImageLeavesTheRestOfViewAndScreenAlone)
{
    open("ramp100.pcx", ramp_image(100, 80));
    EXPECT_EQ(view_state.view_bottom, 79);
    render_at(0, 0, window);
    EXPECT_EQ(cell(79, 99), ramp(79, 99));
    EXPECT_EQ(cell(79, 100), SENTINEL);
    EXPECT_EQ(cell(80, 0), SENTINEL);
    EXPECT_EQ(video.frame[79 * 320 + 99], ramp(79, 99));
    EXPECT_EQ(video.frame[79 * 320 + 100], SENTINEL);
    EXPECT_EQ(video.frame[80 * 320], SENTINEL);
    EXPECT_EQ(view_state.view_width, 200);
    EXPECT_EQ(view_state.view_height, 150);

    // An origin past the image draws nothing at all.
    for (const auto& [x, y] : {std::pair{100, 0}, std::pair{0, 80}, std::pair{300, 300}}) {
        render_at(x, y, window);
        EXPECT_TRUE(std::all_of(window.cells.begin(), window.cells.end(), [](uint8_t c) { return c == SENTINEL; }));
        EXPECT_TRUE(std::all_of(video.frame.begin(), video.frame.end(), [](uint8_t c) { return c == SENTINEL; }));
    }
}

// At 16 the view is 12.5 image columns wide; with the far edge at the image's
// edge the last block is the column just past the width: the scan line's
// padding byte when there is one, colour 0 when the line ends with the pixels.
TEST_F(RenderRules, TheColumnPastTheWidthShowsThePaddingByteOrZero)
{
    const struct {
        int width, bytes_per_line;
        float zoom;
        int first_column;  // screen column where the column past the width starts
        uint8_t shown;
    } cases[] = {
        {12, 14, 16.0f, 192, PADDING}, {12, 12, 16.0f, 192, 0}, {66, 68, 3.0f, 198, PADDING}, {66, 66, 3.0f, 198, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.bytes_per_line) + " bytes per line");
        open("edge.pcx", ramp_image(c.width, 60), padded(c.bytes_per_line));
        set_zoom(c.zoom);
        render_at(0, 0, window);
        EXPECT_EQ(cell(0, c.first_column - 1), ramp(0, c.width - 1));
        for (int column = c.first_column; column < 200; ++column)
            EXPECT_EQ(cell(5, column), c.shown) << column;
        EXPECT_EQ(video.frame[5 * 320 + 199], c.shown);
        EXPECT_EQ(video.frame[5 * 320 + 200], SENTINEL);
    }
}

// Three pixels a row, four bytes per line, typed by hand: a run of six that
// carries past row 0's end, empty runs (0xC0) in rows 1 and 2, and a file that
// ends after the count byte of a run in row 3, so rows 3 to 5 lack data.
TEST_F(RenderRules, HandMadeRowsShowTheirPixelsAndZeroWhereDataEnds)
{
    const std::vector<uint8_t> data = {0xC6, 0x07,                                // row 0: 7 x 6
                                       0x01, 0xC0, 0x09, 0x02, 0xC2, 0x03,        // row 1: 1, -, 2, 3, 3
                                       0xC0, 0x05, 0xC0, 0x05, 0xC4, 0x0B,        // row 2: -, -, 11 x 4
                                       0x08, 0xC5};                               // row 3: 8, then the end
    open_test_image(write_test_file("hand.pcx", raw_pcx(3, 6, 4, data)));
    render_at(0, 0, window);
    const uint8_t rows[6][3] = {{7, 7, 7}, {1, 2, 3}, {11, 11, 11}, {8, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(cell(r, c), rows[r][c]) << r << ", " << c;
            EXPECT_EQ(video.frame[static_cast<size_t>(r) * 320 + static_cast<size_t>(c)], rows[r][c]);
        }
        EXPECT_EQ(cell(r, 3), SENTINEL);
    }
    EXPECT_EQ(cell(6, 0), SENTINEL);
}

// Every length the file can be cut to: the view shows what the bytes hold
// and colour 0 for the rest, whatever zoom reaches it (1.7 also reaches
// rows below the image, which show colour 0 as well).
TEST_F(RenderRules, EveryCutOfAFileShowsOnlyTheBytesItHolds)
{
    PcxWriteOptions options = crossing(9);
    const auto whole = with_empty_runs(encode_pcx(avoiding_sentinel(make_map_image(9, 7, 5)), options), 5, 0x30);
    for (size_t size = 128; size <= whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        const std::vector<uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const PlainRows plain = plain_rows(file, ROWS_PAST_IMAGE);
        open_test_image(write_test_file("render-cut.pcx", file));
        for (const float zoom : {1.0f, 16.0f, 3.0f, 0.5f, 1.7f}) {
            set_zoom(zoom);
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 1}}) {
                render_at(x, y, window);
                const ExpectedView expected = expected_view(plain, x, y);
                ASSERT_EQ(window_difference(expected, window), "") << "zoom " << zoom;
                ASSERT_EQ(screen_difference(expected), "") << "zoom " << zoom;
            }
        }
    }
}

TEST_F(RenderRules, LineBufferIsMadeOnceWithTheScanLineLength)
{
    open("ramp201.pcx", ramp_image(201, 90), padded(204));
    EXPECT_TRUE(image_file.line_buffer.empty());
    render_at(0, 0, window);
    ASSERT_EQ(image_file.line_buffer.size(), 204u);
    const uint8_t* storage = image_file.line_buffer.data();
    for (const float zoom : {16.0f, 1.0f, 0.25f, 3.0f}) {
        set_zoom(zoom);
        render_at(50, 20, window);
        EXPECT_EQ(image_file.line_buffer.data(), storage);
    }
}

class SixteenColourRender : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        use_headless_screen(EGA_MODE);
        display_type = DISPLAY_EGA_640x350x16;
    }
    void TearDown() override
    {
        display_type = DISPLAY_VGA_320x200x256;
        use_headless_screen(VGA_MODE);
    }
};

// The window keeps whole indices; each screen pixel is the index's top four
// bits, placed in the 640-wide frame at the view's own coordinates.
TEST_P(SixteenColourRender, DrawsTheTopFourBitsOfEachIndex)
{
    const auto& fixture = render_fixture(GetParam());
    open_test_image(fixture.path);
    PixelWindow window;
    for (const float zoom : {1.0f, 16.0f, 3.0f, 0.5f, 0.0078125f}) {
        set_zoom(zoom);
        for (const auto& [x, y] : origins_for(fixture.plain.width, fixture.plain.height)) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " origin (" + std::to_string(x) + ", " +
                         std::to_string(y) + ")");
            render_at(x, y, window);
            const ExpectedView expected = expected_view(fixture.plain, x, y);
            EXPECT_EQ(window_difference(expected, window), "");
            EXPECT_EQ(screen_difference(expected), "");
        }
    }
}

std::string fixture_name(const testing::TestParamInfo<size_t>& param) { return FIXTURES[param.param].name; }

INSTANTIATE_TEST_SUITE_P(Images, SixteenColourRender, testing::Values<size_t>(0, 2, 3, 7), fixture_name);

}  // namespace
