// The clean-up of a block of rows against the rules applied plainly to the
// whole image: every piece found by a flood fill, its border counted pixel
// side by pixel side. Whatever the height of the blocks, the rows must be
// those of the whole image.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "case_name.h"
#include "category_rows.h"
#include "layer_cleanup.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> category;
    uint8_t at(int x, int y) const { return category[static_cast<size_t>(y * width + x)]; }
};

// Whether the category of a thin piece runs on from it to `length` less
// `gap`, over the whole picture: followed from either end of the box's longer side (x
// when it is at least as wide as tall), one column (row) at a time, on the
// row (column) where it was last seen or one beside it, the middle of its
// pixels at that end first; at most `gap` columns without it crossed.
bool runs_on_whole(const Picture& picture, int left, int right, int top, int bottom, uint8_t category,
                   const CleanupOptions& options)
{
    // The run asked of it: a line's length less one gap (10 of 12 at 300 dpi).
    const int run = options.length - options.gap;
    const bool wide = right - left >= bottom - top;
    const int along = wide ? picture.width : picture.height, across = wide ? picture.height : picture.width;
    const auto is = [&](int a, int b) {
        return b >= 0 && b < across && (wide ? picture.at(a, b) : picture.at(b, a)) == category;
    };
    int first = wide ? left : top, last = wide ? right : bottom;
    const int lo = wide ? top : left, hi = wide ? bottom : right;
    for (const int step : {1, -1}) {
        const int end = step > 0 ? last : first;
        std::vector<int> there;
        for (int b = lo; b <= hi; ++b)
            if (is(end, b))
                there.push_back(b);
        int b = (there.front() + there.back()) / 2, seen = end;
        for (int a = end + step; a >= 0 && a < along && last - first + 1 < run; a += step) {
            const int found = is(a, b) ? b : is(a, b - 1) ? b - 1 : is(a, b + 1) ? b + 1 : -1;
            if (found >= 0) {
                b = found;
                seen = a;
                (step > 0 ? last : first) = a;
            } else if (std::abs(a - seen) > options.gap) {
                break;
            }
        }
    }
    return last - first + 1 >= run;
}

// The rules of layer_cleanup.h, one pixel at a time over the whole picture.
std::vector<uint8_t> cleaned_whole(const Picture& picture, const CleanupOptions& options)
{
    const int w = picture.width, h = picture.height;
    std::vector<int> piece(static_cast<size_t>(w * h), -1);
    struct Stats {
        int pixels = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        uint8_t category = 0;
        bool small = false;
        int given = -1;
    };
    std::vector<Stats> pieces;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (piece[static_cast<size_t>(start)] >= 0)
            continue;
        const int id = static_cast<int>(pieces.size());
        Stats& s = pieces.emplace_back();
        s.category = picture.category[static_cast<size_t>(start)];
        piece[static_cast<size_t>(start)] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            ++s.pixels;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int n = ny * w + nx;
                    if (piece[static_cast<size_t>(n)] < 0 && picture.category[static_cast<size_t>(n)] == s.category) {
                        piece[static_cast<size_t>(n)] = id;
                        stack.push_back(n);
                    }
                }
        }
        const int longer = std::max(s.right - s.left, s.bottom - s.top) + 1;
        const bool line = longer >= options.length && s.pixels <= longer * options.thickness;
        s.small = s.pixels <= options.size && !line;
        if (s.small && options.line_categories[s.category] && s.pixels >= 2 && s.pixels <= longer * options.thickness &&
            runs_on_whole(picture, s.left, s.right, s.top, s.bottom, s.category, options))
            s.small = false;
    }
    // Sides shared with other pieces, as (piece, neighbour) pairs.
    std::vector<std::vector<int>> sides(pieces.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int p = piece[static_cast<size_t>(y * w + x)];
            const std::array<std::array<int, 2>, 4> next = {{{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[1] >= 0 && n[0] < w && n[1] < h && piece[static_cast<size_t>(n[1] * w + n[0])] != p)
                    sides[static_cast<size_t>(p)].push_back(piece[static_cast<size_t>(n[1] * w + n[0])]);
        }
    const auto longest = [&](int p, bool second_round) {
        std::array<int, 256> border{};
        for (const int q : sides[static_cast<size_t>(p)]) {
            const Stats& n = pieces[static_cast<size_t>(q)];
            const int category = second_round ? (n.small ? n.given : -1) : (n.small ? -1 : n.category);
            if (category >= 0)
                ++border[static_cast<size_t>(category)];
        }
        int best = -1;
        for (int c = 0; c < 256; ++c)
            if (border[static_cast<size_t>(c)] > 0 && (best < 0 || border[static_cast<size_t>(c)] > border[static_cast<size_t>(best)]))
                best = c;
        return best;
    };
    for (size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p].small)
            pieces[p].given = longest(static_cast<int>(p), false);
    std::vector<int> result(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p) {
        result[p] = pieces[p].category;
        if (pieces[p].small) {
            const int around = pieces[p].given >= 0 ? pieces[p].given : longest(static_cast<int>(p), true);
            if (around >= 0)
                result[p] = around;
        }
    }
    std::vector<uint8_t> out(picture.category.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(result[static_cast<size_t>(piece[i])]);
    return out;
}

// The blocks as tavro-export cleans them: each from its rows and the
// margins, the rows beyond the picture left out.
std::vector<uint8_t> cleaned_in_blocks(const Picture& picture, const CleanupOptions& options, int block_rows)
{
    const int margin = margin_rows(options);
    std::vector<uint8_t> out(picture.category.size());
    BlockCleanup block;
    block.reserve(block_rows + 2 * margin, picture.width);
    for (int first = 0; first < picture.height; first += block_rows) {
        const int end = std::min(picture.height, first + block_rows);
        const int rows_first = std::max(0, first - margin);
        const int rows_end = std::min(picture.height, end + margin);
        block.clean(picture.category.data() + static_cast<size_t>(rows_first * picture.width), picture.width,
                    picture.height, rows_first, rows_end, first, end, options,
                    out.data() + static_cast<size_t>(first * picture.width));
    }
    return out;
}

// Areas of three categories, and over them specks, rings with a dot,
// lines of one pixel and blobs, in five categories more.
Picture scattered_picture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    const auto uniform = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height))};
    std::array<std::array<int, 2>, 6> centres{};
    for (auto& c : centres)
        c = {uniform(width), uniform(height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t nearest = 0;
            for (size_t i = 1; i < centres.size(); ++i) {
                const auto distance = [&](size_t k) {
                    return (x - centres[k][0]) * (x - centres[k][0]) + (y - centres[k][1]) * (y - centres[k][1]);
                };
                if (distance(i) < distance(nearest))
                    nearest = i;
            }
            picture.category[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(nearest % 3);
        }
    const auto set = [&](int x, int y, int category) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            picture.category[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(category);
    };
    for (int i = 0; i < width * height / 60; ++i) {
        const int x = uniform(width), y = uniform(height), kind = uniform(10), category = 3 + uniform(5);
        if (kind < 5) {  // a speck of 1 to 6 pixels
            for (int n = 1 + uniform(6), px = x, py = y; n > 0; --n, px += uniform(3) - 1, py += uniform(3) - 1)
                set(px, py, category);
        } else if (kind < 7) {  // a ring of one category round a dot of another
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    set(x + dx, y + dy, dx == 0 && dy == 0 ? 3 + (category - 2) % 5 : category);
        } else if (kind < 9) {  // a line, straight or diagonal, 4 to 40 long
            const int length = 4 + uniform(37), dx = uniform(2), dy = dx ? uniform(3) - 1 : 1;
            for (int n = 0; n < length; ++n)
                set(x + n * dx, y + n * dy, category);
        } else {  // a blob
            const int side = 2 + uniform(9);
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    set(x + dx, y + dy, category);
        }
    }
    // And a band of noise, where pieces of every size touch one another:
    // each pixel the one above it, the one left of it or one of four
    // categories.
    for (int y = height / 3; y < height / 2; ++y)
        for (int x = 1; x < width; ++x) {
            const int pick = uniform(8);
            set(x, y, pick < 3 ? picture.at(x, y - 1) : pick < 6 ? picture.at(x - 1, y) : 4 + uniform(4));
        }
    return picture;
}

struct BlockCase {
    const char* name;
    int size;  // 0: the default at 300 dpi; 120 pieces are small however thin, up to 30 rows
    int block_rows;
    bool lines;  // the categories of the specks and lines (3 to 7) are line categories
};

class CleanupBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CleanupBlocks, GiveTheRowsOfTheWholeImage)
{
    const BlockCase& c = GetParam();
    CleanupOptions options = cleanup_options(300, c.size);
    if (c.lines)
        for (const size_t category : {3, 4, 5, 6, 7})
            options.line_categories.set(category);
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Picture picture = scattered_picture(83, 301, seed);
        const std::vector<uint8_t> whole = cleaned_whole(picture, options);
        // The picture is changed, but not everywhere: the test has teeth.
        const auto changed = std::inner_product(whole.begin(), whole.end(), picture.category.begin(), 0, std::plus<>(),
                                                [](uint8_t a, uint8_t b) { return a != b ? 1 : 0; });
        EXPECT_GT(changed, 200);
        const std::vector<uint8_t> blocks = cleaned_in_blocks(picture, options, c.block_rows);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                ASSERT_EQ(blocks[static_cast<size_t>(y * picture.width + x)], whole[static_cast<size_t>(y * picture.width + x)])
                    << "at " << x << "," << y << ", a pixel of category " << int{picture.at(x, y)};
    }
}

const BlockCase BLOCK_CASES[] = {
    {"OneRow", 0, 1, false},
    {"SevenRows", 0, 7, false},
    {"TheExportsBlock", 0, 128, false},
    {"TheWholeImage", 0, 301, false},
    {"LargeSizeOneRow", 120, 1, false},
    {"LargeSizeNineteenRows", 120, 19, false},
    {"LinesOneRow", 0, 1, true},
    {"LinesSevenRows", 0, 7, true},
    {"LinesTheExportsBlock", 0, 128, true},
    {"LinesLargeSizeNineteenRows", 120, 19, true},
};

INSTANTIATE_TEST_SUITE_P(Table, CleanupBlocks, ::testing::ValuesIn(BLOCK_CASES), case_name<BlockCase>);

// A 1-pixel line broken by two-pixel gaps of an edge colour into pieces
// shorter than 1 mm is kept, since its category lies in such thin pieces;
// the same broken line in an area's category, two rows above, goes to the
// paper around it. At 300 dpi (a line from 12 pixels, gaps of 2, a broken
// line's run from 10), by hand: the line category's 32 pixels are thin
// (runs of 1 down their columns) and 17 have two neighbours of their
// category (all but the ends of its pieces and the lone pixel); the edge
// colour's pixels have one each; 90 of the area's 100 pixels lie in runs of
// 30 and 3. On row 3 the pieces at columns 2..6, 9..13 and 16..20 run 19
// columns with the gaps. On row 9 those at 2..5 and 8..11 run 10 (three
// columns of paper end it) and stay; 15..18 and 24..27 run 13 across the
// lone pixel at 21, which, a single pixel, goes to the paper around it. The
// edge colour's two-pixel pieces border the paper on 4 sides and a kept
// line piece on 1 or 2, and go to the paper; the area's stray pieces border
// the paper only.
TEST(CleanupLines, ABrokenLineOfALineCategoryStaysWhileAnAreasStrayPiecesGo)
{
    constexpr int W = 30, H = 16;
    constexpr uint8_t PAPER = 0, LINE = 1, EDGE = 2, AREA = 3;
    Picture picture{W, H, std::vector<uint8_t>(W * H, PAPER)};
    std::vector<uint8_t> expected(W * H, PAPER);
    for (int x = 0; x < W; ++x)
        for (int y = 13; y < H; ++y)
            picture.category[static_cast<size_t>(y * W + x)] = expected[static_cast<size_t>(y * W + x)] = AREA;
    for (const int x : {2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20}) {
        picture.category[static_cast<size_t>(3 * W + x)] = expected[static_cast<size_t>(3 * W + x)] = LINE;
        if (x <= 13)
            picture.category[static_cast<size_t>(1 * W + x)] = AREA;
    }
    for (const int x : {7, 8, 14, 15})
        picture.category[static_cast<size_t>(3 * W + x)] = EDGE;
    for (const int x : {2, 3, 4, 5, 8, 9, 10, 11, 15, 16, 17, 18, 24, 25, 26, 27})
        picture.category[static_cast<size_t>(9 * W + x)] = expected[static_cast<size_t>(9 * W + x)] = LINE;
    picture.category[static_cast<size_t>(9 * W + 21)] = LINE;
    for (const int x : {6, 7, 19, 20, 22, 23})
        picture.category[static_cast<size_t>(9 * W + x)] = EDGE;

    CategoryShapes shapes(W);
    for (int y = 0; y < H; ++y)
        shapes.add_row(picture.category.data() + y * W);
    CleanupOptions options = cleanup_options(300, 0);
    options.line_categories = shapes.line_categories();
    EXPECT_EQ(options.line_categories.count(), 1u);
    EXPECT_TRUE(options.line_categories[LINE]);
    EXPECT_EQ(cleaned_in_blocks(picture, options, H), expected);
    EXPECT_EQ(cleaned_whole(picture, options), expected);
    // The line's category taken for an area's: the line goes too.
    options.line_categories.reset();
    const std::vector<uint8_t> plain = cleaned_in_blocks(picture, options, H);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), LINE), 0);
}

// A category lies mostly in thin pieces when most of its pixels lie in runs
// of at most 2 along their row or column; it is a line's when a quarter of
// them have two 8-neighbours of its category too. By hand, on 12 x 12: a
// chessboard's pixels are all thin, and all but two corners have two or
// more of their colour across their corners (both colours are lines); dots
// three apart are thin and alone, and of the paper between them only half
// is thin (runs of 2 between the dots, along and down); a 1-pixel diagonal
// is thin and joined but for its ends; stripes 3 pixels wide are runs of 3
// and 12, not thin.
TEST(CleanupLines, ALineCategoryIsThinAndJoined)
{
    struct Case {
        const char* name;
        uint8_t (*at)(int x, int y);
        std::bitset<256> lines;
    };
    const Case cases[] = {
        {"chessboard", [](int x, int y) { return static_cast<uint8_t>((x + y) % 2); }, std::bitset<256>(0b11)},
        {"dots", [](int x, int y) { return static_cast<uint8_t>(x % 3 == 0 && y % 3 == 0 ? 1 : 0); },
         std::bitset<256>(0b00)},
        {"diagonal", [](int x, int y) { return static_cast<uint8_t>(x == y ? 1 : 0); }, std::bitset<256>(0b10)},
        {"stripes", [](int, int y) { return static_cast<uint8_t>(y / 3 % 2); }, std::bitset<256>(0b00)},
    };
    for (const Case& c : cases) {
        CategoryShapes shapes(12);
        std::vector<uint8_t> row(12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x)
                row[static_cast<size_t>(x)] = c.at(x, y);
            shapes.add_row(row.data());
        }
        EXPECT_EQ(shapes.line_categories(), c.lines) << c.name;
    }
}

// A process given one core (taskset, a Slurm task, a sheet of tavro-series) cleans one
// block at a time: the window holds one block and its margins, twice.
TEST(CleanupWindow, HoldsOneBlockAtATimeWhereTheProcessMayRunOnOneCore)
{
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const ExportImage image;
    const ExportCategories categories;
    const CleanupOptions options = cleanup_options(300, 0);
    const int32_t window = CategoryRowSource(image, categories, options).window_rows();
    ::sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(window, 2 * (128 + 2 * margin_rows(options)));
}

// A header's dpi beyond any scanner's (the fuzzer's 27000) takes the rules
// of the finest the clean-up knows, so the rows held around a block stay few.
TEST(CleanupOptions, AHeadersDpiBeyondTheFinestTakesTheFinestsRules)
{
    const CleanupOptions finest = cleanup_options(CLEANUP_DPI_MOST, 0);
    for (const int32_t dpi : {CLEANUP_DPI_MOST + 1, 26996, 65535}) {
        const CleanupOptions options = cleanup_options(dpi, 0);
        EXPECT_EQ(options.size, finest.size) << dpi;
        EXPECT_EQ(options.length, finest.length) << dpi;
        EXPECT_EQ(options.thickness, finest.thickness) << dpi;
    }
    EXPECT_EQ(finest.length, 94);
    EXPECT_EQ(finest.gap, 16);
    EXPECT_LE(margin_rows(finest), 4 * 94 + 2 + 16);
}

}  // namespace
