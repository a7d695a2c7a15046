// The halftone screen taken out: made pictures of known screens (dots or lines of one
// ink on paper, at a known period and angle, with solid lines through them), the
// period found again from the picture, the tint made even while a one-pixel line keeps
// its colour, a flat picture left as it was, and the same bytes whatever the strips and
// the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "case_name.h"
#include "descreen_filter.h"
#include "import_runner.h"
#include "parallel_chunks.h"

namespace {

constexpr std::array<int, 3> PAPER = {250, 248, 240};
constexpr std::array<int, 3> CYAN = {0, 160, 230};

struct Screen {
    double period = 4;
    double degrees = 45;
    double coverage = 0.3;
    bool lines = false; // a line screen: ink in bands, not dots
    bool blurred = true; // as a scanner sees it
};

// `width` x `height` RGB of one ink screened on paper, each pixel's ink share taken from
// 4 x 4 samples, then a scanner's blur of about 0.7 pixels (1 2 1 each way).
std::vector<uint8_t> halftone(int width, int height, const Screen& screen)
{
    const double angle = screen.degrees * std::numbers::pi / 180;
    // A round dot of the coverage's area in a cell of period^2; a band of its share.
    const double radius = std::sqrt(screen.coverage / std::numbers::pi);
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int inked = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4;
                    const double py = y + (sy + 0.5) / 4;
                    const double u = (px * std::cos(angle) + py * std::sin(angle)) / screen.period;
                    const double v = (-px * std::sin(angle) + py * std::cos(angle)) / screen.period;
                    const double du = u - std::round(u);
                    const double dv = v - std::round(v);
                    inked += screen.lines ? std::abs(du) < screen.coverage / 2 : du * du + dv * dv < radius * radius;
                }
            for (size_t c = 0; c < 3; ++c)
                rgb.push_back(static_cast<uint8_t>((PAPER[c] * (16 - inked) + CYAN[c] * inked + 8) / 16));
        }
    if (!screen.blurred)
        return rgb;
    std::vector<uint8_t> blurred(rgb.size());
    const auto at = [&](int x, int y, size_t c) {
        return int{rgb[(static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)) * 3 + c]};
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += at(x + dx, y + dy, c) * (2 - std::abs(dx)) * (2 - std::abs(dy));
                blurred[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>((sum + 8) / 16);
            }
    return blurred;
}

// A black line one pixel wide across row `y`, and one down column `x`.
void draw_lines(std::vector<uint8_t>& rgb, int width, int height, int y, int x)
{
    for (int i = 0; i < width; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[(static_cast<size_t>(y) * width + i) * 3 + c] = 10;
    for (int i = 0; i < height; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[(static_cast<size_t>(i) * width + x) * 3 + c] = 10;
}

// The picture through the filter, `strip` rows at a time.
std::vector<uint8_t> descreened(const std::vector<uint8_t>& rgb, int width, int box, int strip)
{
    DescreenFilter filter(width, {box});
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    const int height = static_cast<int>(rgb.size() / row_bytes);
    std::vector<uint8_t> out;
    for (int y = 0; y < height; y += strip) {
        const int rows = std::min(strip, height - y);
        int rows_out = -1;
        const std::span<const uint8_t> got =
            filter.filter_rows(std::span(rgb).subspan(static_cast<size_t>(y) * row_bytes), rows, rows_out);
        EXPECT_EQ(got.size(), static_cast<size_t>(rows_out) * row_bytes);
        out.insert(out.end(), got.begin(), got.end());
    }
    int rows_out = -1;
    const std::span<const uint8_t> rest = filter.flush(rows_out);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out.size(), rgb.size());
    return out;
}

double distance(const uint8_t* a, const std::array<double, 3>& b)
{
    double sum = 0;
    for (size_t c = 0; c < 3; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

struct ScreenCase {
    std::string name;
    Screen screen;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

std::vector<ScreenCase> screen_cases()
{
    return {
        {"Dots150Lpi", {.period = 2, .degrees = 45, .coverage = 0.3}},
        {"Dots100LpiAt15Degrees", {.period = 3, .degrees = 15, .coverage = 0.4}},
        {"Dots85Lpi", {.period = 3.53, .degrees = 75, .coverage = 0.3}},
        {"Dots75LpiUpright", {.period = 4, .degrees = 0, .coverage = 0.5}},
        {"Dots75LpiAt45Degrees", {.period = 4, .degrees = 45, .coverage = 0.3}},
        {"Dots60Lpi", {.period = 5, .degrees = 15, .coverage = 0.2}},
        {"Dots50Lpi", {.period = 6, .degrees = 45, .coverage = 0.4}},
        {"Lines75Lpi", {.period = 4, .degrees = 45, .coverage = 0.4, .lines = true}},
        {"Lines50Lpi", {.period = 6, .degrees = 15, .coverage = 0.3, .lines = true}},
    };
}

class Screens : public testing::TestWithParam<ScreenCase> {};

TEST_P(Screens, AreFoundAtTheirPeriod)
{
    const Screen& screen = GetParam().screen;
    constexpr int WIDTH = 256;
    constexpr int HEIGHT = 160;
    Screen sharp = screen;
    sharp.blurred = false; // the finest screens would be all but gone
    const std::vector<uint8_t> rgb = halftone(WIDTH, HEIGHT, sharp);
    ScreenProbe probe(WIDTH);
    probe.add_rows(rgb, HEIGHT);
    EXPECT_NEAR(probe.period(), screen.period, 0.25);
}

// The tint comes out even, a line one pixel wide across it keeps its black, and the
// pixels beside the line take the tint, not a mixture of the two.
TEST_P(Screens, BecomeTheirTintWhileAOnePixelLineStays)
{
    const Screen& screen = GetParam().screen;
    constexpr int WIDTH = 120;
    constexpr int HEIGHT = 90;
    constexpr int LINE_ROW = 40;
    constexpr int LINE_COLUMN = 70;
    std::vector<uint8_t> rgb = halftone(WIDTH, HEIGHT, screen);
    // The tint the screen prints: its mean over whole periods.
    std::array<double, 3> tint{};
    for (size_t at = 0; at < rgb.size(); ++at)
        tint[at % 3] += rgb[at];
    for (double& value : tint)
        value /= static_cast<double>(rgb.size() / 3);
    draw_lines(rgb, WIDTH, HEIGHT, LINE_ROW, LINE_COLUMN);
    const std::vector<uint8_t> out = descreened(rgb, WIDTH, box_for_screen_period(screen.period), HEIGHT);

    // Spreads as standard deviations about the tint; the line's pixels counted when
    // within 16 levels of its black.
    double screened = 0;
    double area = 0;
    double beside = 0;
    size_t area_pixels = 0;
    size_t beside_pixels = 0;
    size_t line_pixels = 0;
    size_t black_pixels = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const size_t at = (static_cast<size_t>(y) * WIDTH + x) * 3;
            const int from_line = std::min(std::abs(y - LINE_ROW), std::abs(x - LINE_COLUMN));
            if (from_line == 0) {
                ++line_pixels;
                black_pixels += distance(&out[at], {10, 10, 10}) < 16;
            } else if (from_line == 1) {
                beside += std::pow(distance(&out[at], tint), 2);
                ++beside_pixels;
            } else {
                screened += std::pow(distance(&rgb[at], tint), 2);
                area += std::pow(distance(&out[at], tint), 2);
                ++area_pixels;
            }
        }
    const double before = std::sqrt(screened / static_cast<double>(area_pixels));
    EXPECT_GT(before, 8) << "the picture holds no real screen";
    EXPECT_LT(std::sqrt(area / static_cast<double>(area_pixels)), std::max(0.4 * before, 6.0)) << "from " << before;
    EXPECT_LT(std::sqrt(beside / static_cast<double>(beside_pixels)), 24);
    EXPECT_GT(static_cast<double>(black_pixels), 0.8 * static_cast<double>(line_pixels));
}

// Whatever the strip heights and the threads, the same bytes.
TEST_P(Screens, GiveTheSameRowsWhateverTheStripsAndThreads)
{
    const Screen& screen = GetParam().screen;
    constexpr int WIDTH = 300; // more than one tile across, with a part tile
    constexpr int HEIGHT = 75;
    std::vector<uint8_t> rgb = halftone(WIDTH, HEIGHT, screen);
    draw_lines(rgb, WIDTH, HEIGHT, 3, 297);
    const int box = box_for_screen_period(screen.period);
    const std::vector<uint8_t> whole = descreened(rgb, WIDTH, box, HEIGHT);
    EXPECT_NE(whole, rgb);
    for (const unsigned threads : {1U, 8U}) {
        colour_worker_limit = threads;
        for (const int strip : {1, 7, HEIGHT})
            EXPECT_EQ(descreened(rgb, WIDTH, box, strip), whole) << threads << " threads, strips of " << strip;
    }
    colour_worker_limit = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, Screens, testing::ValuesIn(screen_cases()), case_name<ScreenCase>);

TEST(Descreen, LeavesAFlatPictureAsItWasAtEveryBoxAndSize)
{
    for (const int box : {DESCREEN_MIN_BOX, 4, DESCREEN_MAX_BOX})
        for (const int height : {1, 5, 40}) {
            const std::vector<uint8_t> flat = [&] {
                std::vector<uint8_t> rgb;
                for (int i = 0; i < 33 * height; ++i)
                    rgb.insert(rgb.end(), {201, 37, 118});
                return rgb;
            }();
            EXPECT_EQ(descreened(flat, 33, box, 3), flat) << "box " << box << ", " << height << " rows";
        }
}

// The filter as it is described, pixel by pixel, with no running sums, tiles or strips:
// beyond the picture it is mirrored (row -1 is row 0); the tent is box x box mirrored,
// (box - |i|)(box - |j|) at each offset; the wide mean a square of 2 box + 1; both in
// sixteenths of a level, rounded. A pixel is solid that stands out from the wide mean by
// more than 24 levels, pulls the tent's mean at least 1 / (2 box) of the way towards it
// and in much the same direction; the others become the tent's mean over the pixels
// that are not solid.
std::vector<uint8_t> plainly_descreened(const std::vector<uint8_t>& rgb, int width, int box)
{
    const int height = static_cast<int>(rgb.size() / 3 / static_cast<size_t>(width));
    const auto mirror = [](int at, int last) {
        if (at < 0)
            at = -1 - at;
        if (at > last)
            at = 2 * last + 1 - at;
        return std::clamp(at, 0, last);
    };
    const auto level = [&](int x, int y, int c) {
        return int64_t{rgb[(static_cast<size_t>(mirror(y, height - 1)) * width + mirror(x, width - 1)) * 3 + c]};
    };
    const auto rounded = [](int64_t n, int64_t d) { return (2 * n + d) / (2 * d); };
    const auto means = [&](int x, int y, int c, int64_t& tent, int64_t& wide) {
        int64_t t = 0, w = 0;
        for (int j = -box; j <= box; ++j)
            for (int i = -box; i <= box; ++i) {
                const int64_t v = level(x + i, y + j, c);
                w += v;
                if (std::abs(i) < box && std::abs(j) < box)
                    t += (box - std::abs(i)) * (box - std::abs(j)) * v;
            }
        tent = rounded(t * 16, int64_t{box} * box * box * box);
        wide = rounded(w * 16, int64_t{2 * box + 1} * (2 * box + 1));
    };
    const auto solid = [&](int x, int y) {
        int64_t dd = 0, mm = 0, md = 0;
        for (int c = 0; c < 3; ++c) {
            int64_t tent = 0, wide = 0;
            means(x, y, c, tent, wide);
            const int64_t d = level(x, y, c) * 16 - wide, m = tent - wide;
            dd += d * d;
            mm += m * m;
            md += m * d;
        }
        return dd > 24 * 24 * 16 * 16 && mm * box * box * 4 >= dd && md > 0 && md * md * 2 > dd * mm;
    };
    // Solid or not, for the picture and a margin of box - 1 around it.
    const int margin = box - 1;
    const int span = width + 2 * margin;
    std::vector<char> solids(static_cast<size_t>(span) * (height + 2 * margin));
    for (int y = -margin; y < height + margin; ++y)
        for (int x = -margin; x < width + margin; ++x)
            solids[static_cast<size_t>(y + margin) * span + (x + margin)] = solid(x, y);
    std::vector<uint8_t> out(rgb.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int64_t sums[3] = {}, weight = 0;
            for (int j = 1 - box; j < box; ++j)
                for (int i = 1 - box; i < box; ++i) {
                    if (solids[static_cast<size_t>(y + j + margin) * span + (x + i + margin)])
                        continue;
                    const int64_t tap = (box - std::abs(i)) * (box - std::abs(j));
                    weight += tap;
                    for (int c = 0; c < 3; ++c)
                        sums[c] += tap * level(x + i, y + j, c);
                }
            const bool keep = solids[static_cast<size_t>(y + margin) * span + (x + margin)] || weight == 0;
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(keep ? level(x, y, c) : rounded(sums[c], weight));
        }
    return out;
}

// Against that plain account of it, at every box, across the tiles' edges (a picture
// taller and, at one box, wider than a tile), fed a few rows at a time: a dot screen with
// a line across and one down, and scattered specks of other colours.
TEST(Descreen, GivesWhatThePlainAccountOfTheFilterGives)
{
    const auto picture = [](int width, int height, double period) {
        std::vector<uint8_t> rgb = halftone(width, height, {.period = period, .degrees = 30, .coverage = 0.35});
        draw_lines(rgb, width, height, height / 3, width / 2);
        uint32_t state = 12345;
        for (int i = 0; i < width * height / 40; ++i) {
            state = state * 1103515245 + 12345;
            const size_t at = (state >> 8) % (static_cast<size_t>(width) * height);
            for (size_t c = 0; c < 3; ++c)
                rgb[at * 3 + c] = static_cast<uint8_t>((state >> (c * 3)) & 0xff);
        }
        return rgb;
    };
    for (int box = DESCREEN_MIN_BOX; box <= DESCREEN_MAX_BOX; ++box) {
        const std::vector<uint8_t> rgb = picture(45, 70, box - 0.2);
        EXPECT_EQ(descreened(rgb, 45, box, 9), plainly_descreened(rgb, 45, box)) << "box " << box;
    }
    const std::vector<uint8_t> wide = picture(270, 12, 4);
    EXPECT_EQ(descreened(wide, 270, 4, 5), plainly_descreened(wide, 270, 4));
}

TEST(Descreen, WithoutAScreenPassesTheRowsThrough)
{
    std::vector<uint8_t> rgb = halftone(50, 20, {});
    draw_lines(rgb, 50, 20, 4, 9);
    EXPECT_EQ(descreened(rgb, 50, 0, 6), rgb);
    ScreenProbe probe(64);
    const std::vector<uint8_t> paper(64 * 64 * 3, 240);
    probe.add_rows(paper, 64);
    EXPECT_EQ(probe.period(), 0);
    EXPECT_EQ(box_for_screen_period(0), 0);
}

// `rgb` as a 300 dpi PNG scan.
bool write_rgb_scan(const std::string& name, const std::vector<uint8_t>& rgb, int width, int height)
{
    ScanPicture picture;
    picture.width = width;
    picture.height = height;
    for (size_t at = 0; at < rgb.size(); at += 3) {
        picture.index.push_back(static_cast<int>(picture.colours.size()));
        picture.colours.push_back({rgb[at], rgb[at + 1], rgb[at + 2], 255});
    }
    return write_png_scan(name, picture, {.dpi = 300});
}

// The whole program: the scan's screen found and taken out before the palette is
// chosen, with and without dithering, and with the ruling given.
TEST_F(ImportRun, DescreenedImportsShowAnEvenTintAndKeepTheLine)
{
    constexpr int WIDTH = 160;
    constexpr int HEIGHT = 128;
    std::vector<uint8_t> rgb = halftone(WIDTH, HEIGHT, {.period = 4, .degrees = 15, .coverage = 0.35});
    draw_lines(rgb, WIDTH, HEIGHT, 60, 100);
    ASSERT_TRUE(write_rgb_scan(path("scan.png"), rgb, WIDTH, HEIGHT));
    double plain_spread = 0;
    for (const std::string options : {"", "--descreen", "--descreen --dither", "--screen 75", "--descreen --colours 8"}) {
        const RunResult r = import(options + " scan.png out.pcx");
        ASSERT_EQ(r.status, 0) << options << ": " << r.err;
        const PlainPcx file = pcx("out.pcx");
        ASSERT_TRUE(file.ok);
        const std::vector<uint8_t> shown = shown_rgb(file);
        std::array<double, 3> tint{};
        size_t area = 0;
        size_t line_pixels = 0;
        size_t black_pixels = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const size_t at = (static_cast<size_t>(y) * WIDTH + x) * 3;
                if (y == 60 || x == 100) {
                    ++line_pixels;
                    black_pixels += distance(&shown[at], {10, 10, 10}) < 16;
                } else if (std::abs(y - 60) > 1 && std::abs(x - 100) > 1) {
                    for (size_t c = 0; c < 3; ++c)
                        tint[c] += shown[at + c];
                    ++area;
                }
            }
        for (double& value : tint)
            value /= static_cast<double>(area);
        double spread = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (std::abs(y - 60) > 1 && std::abs(x - 100) > 1)
                    spread += std::pow(distance(&shown[(static_cast<size_t>(y) * WIDTH + x) * 3], tint), 2);
        spread = std::sqrt(spread / static_cast<double>(area));
        if (options.empty()) {
            plain_spread = spread;
            continue;
        }
        EXPECT_LT(spread, 0.4 * plain_spread) << options;
        EXPECT_GT(static_cast<double>(black_pixels), 0.9 * static_cast<double>(line_pixels)) << options;
    }
}

// The writing pass reads back the rows the colour pass filtered, from an unnamed file
// beside the output. Where that file cannot be written (here a file-size limit that the
// PCX fits under but three bytes a pixel do not), the scan is read and filtered again:
// the same bytes either way, and nothing left in the folder.
TEST_F(ImportRun, DescreenedRowsTheDiskCannotKeepAreMadeAgain)
{
    constexpr int WIDTH = 300;
    constexpr int HEIGHT = 300;
    // 512-byte blocks as sh counts them (1024 in bash: still below the rows' 270 000 bytes).
    constexpr int LIMIT_BLOCKS = 190;
    std::vector<uint8_t> rgb = halftone(WIDTH, HEIGHT, {.period = 3, .degrees = 45, .coverage = 0.4});
    draw_lines(rgb, WIDTH, HEIGHT, 150, 77);
    ASSERT_TRUE(write_rgb_scan(path("scan.png"), rgb, WIDTH, HEIGHT));
    // At most 8 colours: no index needs the two-byte form, the PCX stays under a pixel a byte.
    for (const std::string options : {"--descreen --colours 8", "--descreen --dither --colours 8"}) {
        const RunResult kept = import(options + " scan.png kept.pcx");
        ASSERT_EQ(kept.status, 0) << options << ": " << kept.err;
        const std::vector<uint8_t> expected = read_bytes(path("kept.pcx"));
        ASSERT_LT(expected.size(), size_t{LIMIT_BLOCKS} * 512) << options;
        const RunResult limited = import(options + " scan.png out.pcx", "ulimit -f " + std::to_string(LIMIT_BLOCKS) + ";");
        ASSERT_EQ(limited.status, 0) << options << ": " << limited.err;
        EXPECT_EQ(limited.err, "");
        EXPECT_EQ(read_bytes(path("out.pcx")), expected) << options;
        EXPECT_EQ(names(), (std::set<std::string>{"scan.png", "kept.pcx", "out.pcx"})) << options;
        std::filesystem::remove(path("kept.pcx"));
        std::filesystem::remove(path("out.pcx"));
    }
}

}  // namespace
