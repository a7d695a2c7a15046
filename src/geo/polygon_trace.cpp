#include "polygon_trace.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

// The boundary is traced one line of pixel corners at a time, between the
// row above (done) and the row below (new). Around a corner lie four pixels,
// numbered clockwise: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left;
// edge i runs between pixels i and i + 1 (0 up, 1 right, 2 down, 3 left) and
// is there when their labels differ. Every region has its own copy of each
// of its edges (a half-edge, named by the edge and the pixel on its side),
// and at each corner every half-edge pairs with one other of the same label:
// walking from it round the corner across pixels of that label, the first
// edge met. So a region keeps to its own pixels: at a corner where two
// diagonal pixels share a label and the other two do not, each of the two
// turns round its own pixel, and the region is not joined through the point.
//
// Unfinished boundary is held as chains, open polylines whose two ends hang
// on edges not yet reached: a vertical edge of the new row, or the
// horizontal run the scan along the line is carrying. A chain's ends are
// found through the slot they hang on; chains meeting at a corner are joined,
// and a chain meeting itself is a closed ring. Which region a ring bounds is
// read off a pixel beside it; regions are 4-connected pixel sets, found row by
// row with a union-find whose entries are given back once no row holds them.

namespace {

constexpr int32_t OUTSIDE = -1;
constexpr int32_t NO_END = -1;

struct Chain {
    // The polyline is head reversed, then tail: end 0 grows head, end 1 tail.
    std::vector<PixelCorner> head;
    std::vector<PixelCorner> tail;
    int32_t slot[2] = {NO_END, NO_END};
    // It has passed a corner where its label lies on two diagonal pixels,
    // so it may come back to that point and must then be cut there.
    bool pinched = false;

    size_t size() const { return head.size() + tail.size(); }
};

struct Ring {
    CornerRing corners;
    bool pinched = false;
};

struct Region {
    int32_t parent = 0;
    int32_t seen = 0;  // the last row it has pixels in (a root's)
    int32_t label = 0;
    bool emitted = false;
    std::vector<Ring> rings;
};

uint64_t corner_key(const PixelCorner& corner)
{
    return (uint64_t{static_cast<uint32_t>(corner.x)} << 32) | static_cast<uint32_t>(corner.y);
}

// A ring that comes back to a point is cut there into simple loops.
void cut_at_repeated_corners(const CornerRing& ring, std::vector<CornerRing>& loops)
{
    std::unordered_map<uint64_t, size_t> at;
    CornerRing stack;
    for (const PixelCorner& corner : ring) {
        const auto found = at.find(corner_key(corner));
        if (found == at.end()) {
            at.emplace(corner_key(corner), stack.size());
            stack.push_back(corner);
            continue;
        }
        const size_t start = found->second;
        loops.emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(start), stack.end());
        for (size_t i = start + 1; i < stack.size(); ++i)
            at.erase(corner_key(stack[i]));
        stack.resize(start + 1);
    }
    loops.push_back(std::move(stack));
}

}  // namespace

int64_t doubled_area(const CornerRing& ring)
{
    int64_t sum = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const PixelCorner& a = ring[i];
        const PixelCorner& b = ring[(i + 1) % n];
        sum += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
    }
    return sum;
}

struct PolygonTracer::State {
    int32_t width;
    PolygonSink& sink;
    bool failed = false;
    int32_t row = 0;  // the next row's number

    // Labels of the row above and the new row, one OUTSIDE on either side:
    // pixel x at [x + 1].
    std::vector<int32_t> above;
    std::vector<int32_t> below;
    // The region of each pixel of those rows, roots once a row is labelled.
    std::vector<int32_t> above_region;
    std::vector<int32_t> below_region;

    // Slots: 0 and 1 the runs carried along the line above and below it, 2
    // to 5 where the ends reaching a corner wait while it is worked out,
    // then two a vertical edge x (its left side, its right side).
    static constexpr int32_t UPPER_RUN = 0;
    static constexpr int32_t LOWER_RUN = 1;
    static constexpr int32_t WAITING = 2;
    static constexpr int32_t VERTICAL = 6;
    std::vector<int32_t> slots;  // chain * 2 + end, or NO_END

    std::vector<Chain> chains;
    std::vector<int32_t> free_chains;
    std::vector<Region> regions;
    std::vector<int32_t> free_regions;
    std::vector<int32_t> merged;    // regions no longer roots, freed after the row
    std::vector<int32_t> finished;  // regions emitted, freed after the row

    State(int32_t w, PolygonSink& s)
        : width(w),
          sink(s),
          above(static_cast<size_t>(w) + 2, OUTSIDE),
          below(static_cast<size_t>(w) + 2, OUTSIDE),
          above_region(static_cast<size_t>(w), 0),
          below_region(static_cast<size_t>(w), 0),
          slots(VERTICAL + 2 * (static_cast<size_t>(w) + 1), NO_END)
    {
    }

    static int32_t vertical_slot(int32_t x, int side) { return VERTICAL + 2 * x + side; }

    int32_t new_chain()
    {
        if (free_chains.empty()) {
            chains.emplace_back();
            return static_cast<int32_t>(chains.size() - 1);
        }
        const int32_t id = free_chains.back();
        free_chains.pop_back();
        return id;
    }

    void free_chain(int32_t id)
    {
        Chain& chain = chains[static_cast<size_t>(id)];
        chain.head.clear();
        chain.tail.clear();
        chain.head.shrink_to_fit();
        chain.tail.shrink_to_fit();
        chain.pinched = false;
        free_chains.push_back(id);
    }

    void hang(int32_t end, int32_t slot)
    {
        slots[static_cast<size_t>(slot)] = end;
        chains[static_cast<size_t>(end >> 1)].slot[end & 1] = slot;
    }

    void add_corner(int32_t end, PixelCorner corner)
    {
        Chain& chain = chains[static_cast<size_t>(end >> 1)];
        (end & 1 ? chain.tail : chain.head).push_back(corner);
    }

    int32_t find(int32_t id)
    {
        int32_t root = id;
        while (regions[static_cast<size_t>(root)].parent != root)
            root = regions[static_cast<size_t>(root)].parent;
        while (regions[static_cast<size_t>(id)].parent != root) {
            const int32_t next = regions[static_cast<size_t>(id)].parent;
            regions[static_cast<size_t>(id)].parent = root;
            id = next;
        }
        return root;
    }

    int32_t new_region(int32_t label)
    {
        int32_t id;
        if (free_regions.empty()) {
            regions.emplace_back();
            id = static_cast<int32_t>(regions.size() - 1);
        } else {
            id = free_regions.back();
            free_regions.pop_back();
        }
        Region& region = regions[static_cast<size_t>(id)];
        region.parent = id;
        region.seen = row;
        region.label = label;
        region.emitted = false;
        region.rings.clear();
        return id;
    }

    int32_t unite(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return a;
        if (regions[static_cast<size_t>(a)].rings.size() < regions[static_cast<size_t>(b)].rings.size())
            std::swap(a, b);
        Region& kept = regions[static_cast<size_t>(a)];
        Region& gone = regions[static_cast<size_t>(b)];
        for (Ring& ring : gone.rings)
            kept.rings.push_back(std::move(ring));
        gone.rings.clear();
        gone.parent = a;
        merged.push_back(b);
        return a;
    }

    // The regions of the new row: 4-connected to the left and upwards.
    void label_row()
    {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t label = below[static_cast<size_t>(x) + 1];
            int32_t region = x > 0 && below[static_cast<size_t>(x)] == label ? below_region[static_cast<size_t>(x) - 1]
                                                                              : NO_END;
            if (above[static_cast<size_t>(x) + 1] == label) {
                const int32_t up = above_region[static_cast<size_t>(x)];
                region = region == NO_END ? find(up) : unite(region, up);
            }
            below_region[static_cast<size_t>(x)] = region == NO_END ? new_region(label) : region;
        }
        for (int32_t x = 0; x < width; ++x) {
            const int32_t root = find(below_region[static_cast<size_t>(x)]);
            below_region[static_cast<size_t>(x)] = root;
            regions[static_cast<size_t>(root)].seen = row;
        }
    }

    // The region of pixel `quadrant` round corner x of the line.
    int32_t region_at(int32_t x, int quadrant)
    {
        const int32_t column = quadrant == 0 || quadrant == 3 ? x - 1 : x;
        return find((quadrant < 2 ? above_region : below_region)[static_cast<size_t>(column)]);
    }

    void close_ring(int32_t chain_id, int32_t region, bool pinched)
    {
        Chain& chain = chains[static_cast<size_t>(chain_id)];
        Ring ring;
        ring.pinched = pinched || chain.pinched;
        ring.corners.reserve(chain.size());
        ring.corners.assign(chain.head.rbegin(), chain.head.rend());
        ring.corners.insert(ring.corners.end(), chain.tail.begin(), chain.tail.end());
        regions[static_cast<size_t>(region)].rings.push_back(std::move(ring));
        free_chain(chain_id);
    }

    // Joins end `a` to end `b` of two chains, or closes the ring when they
    // are the two ends of one.
    void join(int32_t a, int32_t b, int32_t region, bool pinched)
    {
        int32_t kept = a >> 1, gone = b >> 1;
        if (kept == gone) {
            close_ring(kept, region, pinched);
            return;
        }
        if (chains[static_cast<size_t>(kept)].size() < chains[static_cast<size_t>(gone)].size()) {
            std::swap(a, b);
            std::swap(kept, gone);
        }
        Chain& into = chains[static_cast<size_t>(kept)];
        Chain& from = chains[static_cast<size_t>(gone)];
        std::vector<PixelCorner>& grown = a & 1 ? into.tail : into.head;
        // The far chain from its joining end onwards.
        if ((b & 1) == 0) {
            grown.insert(grown.end(), from.head.rbegin(), from.head.rend());
            grown.insert(grown.end(), from.tail.begin(), from.tail.end());
        } else {
            grown.insert(grown.end(), from.tail.rbegin(), from.tail.rend());
            grown.insert(grown.end(), from.head.begin(), from.head.end());
        }
        // Its far end's slot now names the kept chain's joined end.
        hang(a, from.slot[(b & 1) ^ 1]);
        into.pinched = into.pinched || from.pinched || pinched;
        free_chain(gone);
    }

    void mark_pinched(int32_t end) { chains[static_cast<size_t>(end >> 1)].pinched = true; }

    // The slot of half-edge (edge, side pixel) at corner x.
    static int32_t slot_of(int32_t x, int edge, int side)
    {
        switch (edge) {
        case 0: return vertical_slot(x, side == 0 ? 0 : 1);
        case 1: return side == 1 ? UPPER_RUN : LOWER_RUN;
        case 2: return vertical_slot(x, side == 3 ? 0 : 1);
        default: return side == 0 ? UPPER_RUN : LOWER_RUN;
        }
    }

    static bool arrives(int edge) { return edge == 0 || edge == 3; }

    // A corner where the boundary turns, meets or starts.
    void corner(int32_t x, const int32_t (&label)[4])
    {
        const PixelCorner point{x, row};
        bool edge[4];
        for (int i = 0; i < 4; ++i)
            edge[i] = label[i] != label[(i + 1) & 3];
        struct Passage {
            int edge[2];
            int side[2];
            int32_t slot[2];
            // Its label lies on two diagonal pixels here and on neither of
            // the others: its region may pass this point twice.
            bool diagonal;
        };
        Passage passages[4];
        int count = 0;
        for (int q = 0; q < 4; ++q) {
            if (!edge[q] || label[q] == OUTSIDE)
                continue;
            int j = q;
            while (!edge[(j + 3) & 3])
                j = (j + 3) & 3;
            const bool diagonal = label[(q + 2) & 3] == label[q] && label[(q + 1) & 3] != label[q] &&
                                  label[(q + 3) & 3] != label[q];
            passages[count++] = {{q, (j + 3) & 3}, {q, j}, {NO_END, NO_END}, diagonal};
        }
        // The ends arriving here wait in slots of their own, so that no end
        // leaving is put where one arriving has still to be taken from.
        int32_t waiting = WAITING;
        for (int p = 0; p < count; ++p)
            for (int h = 0; h < 2; ++h) {
                Passage& passage = passages[p];
                if (!arrives(passage.edge[h]))
                    continue;
                const int32_t from = slot_of(x, passage.edge[h], passage.side[h]);
                const int32_t end = slots[static_cast<size_t>(from)];
                slots[static_cast<size_t>(from)] = NO_END;
                passage.slot[h] = waiting;
                hang(end, waiting++);
            }
        for (int p = 0; p < count; ++p) {
            const Passage& passage = passages[p];
            const bool straight = ((passage.edge[0] - passage.edge[1]) & 3) == 2;
            const bool in0 = arrives(passage.edge[0]), in1 = arrives(passage.edge[1]);
            if (in0 && in1) {
                const int32_t a = slots[static_cast<size_t>(passage.slot[0])];
                const int32_t b = slots[static_cast<size_t>(passage.slot[1])];
                slots[static_cast<size_t>(passage.slot[0])] = slots[static_cast<size_t>(passage.slot[1])] = NO_END;
                add_corner(a, point);
                const bool closes = a >> 1 == b >> 1;
                join(a, b, closes ? region_at(x, passage.side[0]) : 0, passage.diagonal);
            } else if (in0 || in1) {
                const int h = in0 ? 0 : 1;
                const int32_t end = slots[static_cast<size_t>(passage.slot[h])];
                slots[static_cast<size_t>(passage.slot[h])] = NO_END;
                if (!straight)
                    add_corner(end, point);
                hang(end, slot_of(x, passage.edge[h ^ 1], passage.side[h ^ 1]));
                if (passage.diagonal)
                    mark_pinched(end);
            } else {
                const int32_t chain = new_chain();
                chains[static_cast<size_t>(chain)].tail.push_back(point);
                chains[static_cast<size_t>(chain)].pinched = passage.diagonal;
                hang(chain * 2, slot_of(x, passage.edge[0], passage.side[0]));
                hang(chain * 2 + 1, slot_of(x, passage.edge[1], passage.side[1]));
            }
        }
    }

    // The line of corners between the row above and the new row.
    void trace_line()
    {
        for (int32_t x = 0; x <= width; ++x) {
            const auto at = static_cast<size_t>(x);
            const int32_t label[4] = {above[at], above[at + 1], below[at + 1], below[at]};
            // Inside a region, along a straight edge across or down: the
            // ends stay where they hang.
            if ((label[0] == label[1] && label[3] == label[2]) || (label[0] == label[3] && label[1] == label[2]))
                continue;
            corner(x, label);
        }
    }

    bool emit(Region& region)
    {
        std::vector<CornerRing> loops;
        for (Ring& ring : region.rings) {
            if (ring.pinched)
                cut_at_repeated_corners(ring.corners, loops);
            else
                loops.push_back(std::move(ring.corners));
        }
        region.rings.clear();
        size_t outer = 0;
        int64_t largest = 0;
        std::vector<int64_t> areas(loops.size());
        for (size_t i = 0; i < loops.size(); ++i) {
            areas[i] = doubled_area(loops[i]);
            if (std::llabs(areas[i]) > largest) {
                largest = std::llabs(areas[i]);
                outer = i;
            }
        }
        TracedPolygon polygon;
        polygon.label = static_cast<uint8_t>(region.label);
        for (size_t i = 0; i < loops.size(); ++i) {
            const bool is_outer = i == outer;
            if ((areas[i] > 0) != is_outer)
                std::reverse(loops[i].begin(), loops[i].end());
            if (is_outer)
                polygon.outer = std::move(loops[i]);
            else
                polygon.holes.push_back(std::move(loops[i]));
        }
        return sink.add_polygon(polygon);
    }

    // Regions of the row above that the new row does not reach are whole.
    void emit_finished()
    {
        int32_t previous = NO_END;
        for (int32_t x = 0; x < width && !failed; ++x) {
            const int32_t id = above_region[static_cast<size_t>(x)];
            if (id == previous)
                continue;
            previous = id;
            const int32_t root = find(id);
            Region& region = regions[static_cast<size_t>(root)];
            if (region.seen == row || region.emitted)
                continue;
            region.emitted = true;
            finished.push_back(root);
            failed = !emit(region);
        }
        for (const int32_t id : merged)
            free_regions.push_back(id);
        for (const int32_t id : finished) {
            regions[static_cast<size_t>(id)].rings.clear();
            free_regions.push_back(id);
        }
        merged.clear();
        finished.clear();
    }

    bool next_row(const uint8_t* labels)
    {
        if (failed)
            return false;
        if (labels) {
            for (int32_t x = 0; x < width; ++x)
                below[static_cast<size_t>(x) + 1] = labels[x];
            label_row();
        } else {
            std::fill(below.begin(), below.end(), OUTSIDE);
        }
        trace_line();
        if (row > 0)
            emit_finished();
        std::swap(above, below);
        std::swap(above_region, below_region);
        ++row;
        return !failed;
    }
};

PolygonTracer::PolygonTracer(int32_t width, PolygonSink& sink) : state_(std::make_unique<State>(width, sink)) {}

PolygonTracer::~PolygonTracer() = default;

bool PolygonTracer::add_row(const uint8_t* labels) { return state_->next_row(labels); }

bool PolygonTracer::finish() { return state_->next_row(nullptr); }
