// The tracer on label grids small enough to count the vertices by hand, its
// polygons checked against the grid itself: each pixel centre lies in exactly
// one polygon, of its own label, and the areas are the pixel counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "polygon_trace.h"

namespace {

struct MemorySink : PolygonSink {
    std::vector<TracedPolygon> polygons;
    bool add_polygon(const TracedPolygon& polygon) override
    {
        polygons.push_back(polygon);
        return true;
    }
};

// A grid of digits, one string a row.
using Grid = std::vector<std::string>;

std::vector<TracedPolygon> traced(const Grid& grid)
{
    MemorySink sink;
    PolygonTracer tracer(static_cast<int32_t>(grid[0].size()), sink);
    for (const std::string& line : grid) {
        std::vector<uint8_t> labels;
        for (const char c : line)
            labels.push_back(static_cast<uint8_t>(c - '0'));
        EXPECT_TRUE(tracer.add_row(labels.data()));
    }
    EXPECT_TRUE(tracer.finish());
    return sink.polygons;
}

// Even-odd rule over every ring of the polygon: the pixel centre (x + ½, y + ½).
bool covers(const TracedPolygon& polygon, int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    const auto cross = [&](const CornerRing& ring) {
        for (size_t i = 0, n = ring.size(); i < n; ++i) {
            const PixelCorner& a = ring[i];
            const PixelCorner& b = ring[(i + 1) % n];
            if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
        }
    };
    cross(polygon.outer);
    for (const CornerRing& hole : polygon.holes)
        cross(hole);
    return inside;
}

// What a polygon must be whatever the grid: rings of axis-parallel edges
// that turn at every vertex and never come back to a vertex, the outer
// ring positive, the holes negative.
testing::AssertionResult well_formed(const CornerRing& ring, bool outer)
{
    if (ring.size() < 4)
        return testing::AssertionFailure() << ring.size() << " vertices";
    std::set<std::pair<int, int>> seen;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const PixelCorner& a = ring[(i + n - 1) % n];
        const PixelCorner& b = ring[i];
        const PixelCorner& c = ring[(i + 1) % n];
        if ((a.x != b.x) == (b.x != c.x) || (a.x != b.x && a.y != b.y))
            return testing::AssertionFailure() << "no turn or a slanted edge at " << b.x << "," << b.y;
        if (!seen.insert({b.x, b.y}).second)
            return testing::AssertionFailure() << "comes back to " << b.x << "," << b.y;
    }
    if ((doubled_area(ring) > 0) != outer)
        return testing::AssertionFailure() << (outer ? "outer" : "hole") << " ring the wrong way round";
    return testing::AssertionSuccess();
}

// A polygon by its label and vertex counts, the holes' in ascending order.
using Shape = std::tuple<int, size_t, std::vector<size_t>>;

struct TraceCase {
    const char* name;
    Grid grid;
    std::vector<Shape> shapes;  // in any order
};

void PrintTo(const TraceCase& c, std::ostream* out) { *out << c.name; }

class Tracing : public testing::TestWithParam<TraceCase> {};

TEST_P(Tracing, GivesEachRegionAsOnePolygonWithItsHolesAndTheVerticesCountedByHand)
{
    const TraceCase& c = GetParam();
    const std::vector<TracedPolygon> polygons = traced(c.grid);
    std::vector<Shape> shapes;
    for (const TracedPolygon& polygon : polygons) {
        EXPECT_TRUE(well_formed(polygon.outer, true));
        std::vector<size_t> holes;
        for (const CornerRing& hole : polygon.holes) {
            EXPECT_TRUE(well_formed(hole, false));
            holes.push_back(hole.size());
        }
        std::sort(holes.begin(), holes.end());
        shapes.emplace_back(polygon.label, polygon.outer.size(), holes);
    }
    std::vector<Shape> expected = c.shapes;
    std::sort(shapes.begin(), shapes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shapes, expected);

    // Rasterised back at the pixel centres: the grid, each pixel once.
    const auto height = static_cast<int>(c.grid.size());
    const auto width = static_cast<int>(c.grid[0].size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int found = 0;
            for (const TracedPolygon& polygon : polygons)
                if (covers(polygon, x, y)) {
                    ++found;
                    EXPECT_EQ(polygon.label, c.grid[static_cast<size_t>(y)][static_cast<size_t>(x)] - '0')
                        << x << "," << y;
                }
            EXPECT_EQ(found, 1) << x << "," << y;
        }
    // The area of each polygon is the pixel count of the region it covers.
    for (const TracedPolygon& polygon : polygons) {
        int64_t area = doubled_area(polygon.outer);
        for (const CornerRing& hole : polygon.holes)
            area += doubled_area(hole);
        int64_t pixels = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels += covers(polygon, x, y);
        EXPECT_EQ(area, 2 * pixels);
    }
}

const TraceCase TRACE_CASES[] = {
    {"SinglePixel", {"0"}, {{0, 4, {}}}},
    {"RowOfRuns", {"0011100"}, {{0, 4, {}}, {1, 4, {}}, {0, 4, {}}}},
    {"ColumnCutInTwo", {"0", "0", "1", "0"}, {{0, 4, {}}, {1, 4, {}}, {0, 4, {}}}},
    {"RingWithAHole", {"000", "010", "000"}, {{0, 4, {4}}, {1, 4, {}}}},
    {"NestedRings", {"00000", "01110", "01210", "01110", "00000"}, {{0, 4, {4}}, {1, 4, {4}}, {2, 4, {}}}},
    {"L", {"011", "011", "000"}, {{0, 6, {}}, {1, 4, {}}}},
    // Diagonal neighbours are never joined: nine single pixels.
    {"Checkerboard",
     {"010", "101", "010"},
     {{0, 4, {}}, {0, 4, {}}, {0, 4, {}}, {0, 4, {}}, {0, 4, {}}, {1, 4, {}}, {1, 4, {}}, {1, 4, {}}, {1, 4, {}}}},
    // Two arms, each begun as a chain of its own, joined by the bottom row.
    {"UJoinedAtTheBottom", {"010", "010", "000"}, {{0, 8, {}}, {1, 4, {}}}},
    {"CombOfThreeTeeth", {"01010", "00000"}, {{0, 12, {}}, {1, 4, {}}, {1, 4, {}}}},
    {"ArchOpenBelow", {"000", "010", "010"}, {{0, 8, {}}, {1, 4, {}}}},
    // The region touches itself at corner (1, 2): the pixel it encloses
    // there is a hole touching the outer ring at that point.
    {"HoleTouchingTheOuterRing", {"000", "010", "100"}, {{0, 6, {4}}, {1, 4, {}}, {1, 4, {}}}},
    // Two holes meeting at a corner are two holes.
    {"HolesTouchingAtACorner", {"0000", "0100", "0010", "0000"}, {{0, 4, {4, 4}}, {1, 4, {}}, {1, 4, {}}}},
    // The same where the two holes hold different labels.
    {"HolesOfTwoLabelsTouchingAtACorner", {"0000", "0100", "0020", "0000"}, {{0, 4, {4, 4}}, {1, 4, {}}, {2, 4, {}}}},
    // A staircase of one label on another: every step a vertex pair.
    {"Staircase", {"0111", "0011", "0001"}, {{0, 8, {}}, {1, 8, {}}}},
};

INSTANTIATE_TEST_SUITE_P(Grids, Tracing, testing::ValuesIn(TRACE_CASES), case_name<TraceCase>);

// Polygons go out as soon as their last row is seen, not at the end.
TEST(Tracer, GivesAPolygonOnceTheRowBelowItIsSeen)
{
    MemorySink sink;
    PolygonTracer tracer(3, sink);
    const uint8_t rows[][3] = {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    tracer.add_row(rows[0]);
    EXPECT_EQ(sink.polygons.size(), 0u);
    tracer.add_row(rows[1]);
    ASSERT_EQ(sink.polygons.size(), 1u);
    EXPECT_EQ(sink.polygons[0].label, 1);
    tracer.add_row(rows[2]);
    EXPECT_EQ(sink.polygons.size(), 1u);
    tracer.finish();
    EXPECT_EQ(sink.polygons.size(), 2u);
}

TEST(Tracer, StopsWhenTheSinkRefuses)
{
    struct Refusing : PolygonSink {
        int offered = 0;
        bool add_polygon(const TracedPolygon&) override { return ++offered > 1 ? true : false; }
    } sink;
    PolygonTracer tracer(2, sink);
    const uint8_t row[2] = {0, 1};
    EXPECT_TRUE(tracer.add_row(row));
    EXPECT_FALSE(tracer.finish());
    EXPECT_EQ(sink.offered, 1);
    EXPECT_FALSE(tracer.add_row(row));
}

// A larger pseudo-random grid of three labels, where diagonal touches,
// holes and merges occur by the hundred: the same checks as the table, without the
// counts.
TEST(Tracer, NoiseComesBackPixelForPixel)
{
    Grid grid;
    uint32_t state = 7;
    for (int y = 0; y < 40; ++y) {
        std::string line;
        for (int x = 0; x < 30; ++x) {
            state = state * 1103515245u + 12345u;
            // Mostly 0, so that specks of 1 and 2 lie in it as holes.
            const uint32_t draw = (state >> 16) % 10;
            line += static_cast<char>('0' + (draw < 6 ? 0 : draw < 8 ? 1 : 2));
        }
        grid.push_back(line);
    }
    const std::vector<TracedPolygon> polygons = traced(grid);
    std::vector<int> owner(40 * 30, -1);
    for (size_t p = 0; p < polygons.size(); ++p) {
        ASSERT_TRUE(well_formed(polygons[p].outer, true)) << p;
        for (const CornerRing& hole : polygons[p].holes)
            ASSERT_TRUE(well_formed(hole, false)) << p;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x)
                if (covers(polygons[p], x, y)) {
                    ASSERT_EQ(owner[static_cast<size_t>(y * 30 + x)], -1) << x << "," << y;
                    owner[static_cast<size_t>(y * 30 + x)] = static_cast<int>(p);
                    ASSERT_EQ(polygons[p].label, grid[static_cast<size_t>(y)][static_cast<size_t>(x)] - '0');
                }
    }
    for (size_t i = 0; i < owner.size(); ++i)
        ASSERT_NE(owner[i], -1) << i;
    // One polygon a 4-connected region: neighbours of one label share one,
    // and there are as many polygons as a flood fill finds regions.
    std::vector<bool> filled(owner.size(), false);
    size_t regions = 0;
    for (size_t start = 0; start < filled.size(); ++start) {
        if (filled[start])
            continue;
        ++regions;
        std::vector<size_t> todo{start};
        filled[start] = true;
        const char label = grid[start / 30][start % 30];
        while (!todo.empty()) {
            const size_t at = todo.back();
            todo.pop_back();
            const size_t x = at % 30, y = at / 30;
            for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                if (nx < 30 && ny < 40 && !filled[ny * 30 + nx] && grid[ny][nx] == label) {
                    filled[ny * 30 + nx] = true;
                    todo.push_back(ny * 30 + nx);
                }
        }
    }
    EXPECT_EQ(polygons.size(), regions);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            const auto at = static_cast<size_t>(y * 30 + x);
            if (x + 1 < 30 && grid[static_cast<size_t>(y)][static_cast<size_t>(x)] ==
                                  grid[static_cast<size_t>(y)][static_cast<size_t>(x) + 1]) {
                ASSERT_EQ(owner[at], owner[at + 1]);
            }
            if (y + 1 < 40 && grid[static_cast<size_t>(y)][static_cast<size_t>(x)] ==
                                  grid[static_cast<size_t>(y) + 1][static_cast<size_t>(x)]) {
                ASSERT_EQ(owner[at], owner[at + 30]);
            }
        }
}

}  // namespace
