#pragma once
// Each label's pixels of a picture as polygons along the pixel edges, traced
// in one pass over the rows, top to bottom. A polygon is one 4-connected
// region of one label: its outer ring and its holes, with a vertex only
// where the boundary turns. Two pixels of a label that touch only at a
// corner are two polygons; where a region touches itself at a corner, the
// part cut off there is a hole touching the outer ring (or another hole) at
// that one point, so every polygon is valid as the OGC simple features
// define it.
//
// A polygon goes to the sink as soon as its last row has been seen. Memory
// is the width (two rows of labels and regions, the edges open across the
// current row) and the vertices of the polygons not yet complete, never
// anything that grows with the height alone.
#include <cstdint>
#include <memory>
#include <vector>

// A pixel corner: column x and row y of the picture's grid of corners,
// (0, 0) the top-left corner of the top-left pixel, y downwards.
struct PixelCorner {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PixelCorner&) const = default;
};

// A closed ring without its repeated first vertex.
using CornerRing = std::vector<PixelCorner>;

struct TracedPolygon {
    uint8_t label = 0;
    // Shoelace area (x right, y down) positive for the outer ring and
    // negative for each hole.
    CornerRing outer;
    std::vector<CornerRing> holes;
};

class PolygonSink {
public:
    virtual ~PolygonSink() = default;
    // False ends the tracing: the polygon could not be taken.
    virtual bool add_polygon(const TracedPolygon& polygon) = 0;
};

class PolygonTracer {
public:
    PolygonTracer(int32_t width, PolygonSink& sink);
    ~PolygonTracer();
    PolygonTracer(const PolygonTracer&) = delete;
    PolygonTracer& operator=(const PolygonTracer&) = delete;

    // The next row's labels, `width` of them. False once the sink has
    // refused a polygon.
    bool add_row(const uint8_t* labels);
    // After the last row: the polygons still open are complete.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Twice the signed area of a ring, by the shoelace formula.
int64_t doubled_area(const CornerRing& ring);
