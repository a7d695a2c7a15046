// The clean-up of a block of rows against the rules applied plainly to the
// whole image: every piece found by a flood fill, its border counted pixel
// side by pixel side. Whatever the height of the blocks, the rows must be
// those of the whole image.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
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
};

class CleanupBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(CleanupBlocks, GiveTheRowsOfTheWholeImage)
{
    const BlockCase& c = GetParam();
    const CleanupOptions options = cleanup_options(300, c.size);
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
    {"OneRow", 0, 1},
    {"SevenRows", 0, 7},
    {"TheExportsBlock", 0, 128},
    {"TheWholeImage", 0, 301},
    {"LargeSizeOneRow", 120, 1},
    {"LargeSizeNineteenRows", 120, 19},
};

INSTANTIATE_TEST_SUITE_P(Table, CleanupBlocks, ::testing::ValuesIn(BLOCK_CASES), case_name<BlockCase>);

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
    EXPECT_LE(margin_rows(finest), 3 * 94 + 2);
}

}  // namespace
