// The map-like sample: land-cover regions are the cells of a jittered grid of sites, looked
// up through a smooth coordinate warp so that their borders wander like drawn boundaries.
// Borders get two steps of blended colour on each side, as a scanner smears the edge between
// two inks; rivers follow the same warp with a meander of their own, roads are straight, and
// a legend box sits in the lower left corner. Every pixel is computed from its coordinates
// alone, so rows can be painted in any order and one at a time.
#include "project_random.h"
#include "sample_images.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Palette layout: these five fixed entries, then one entry per class from MAP_FIRST_CLASS, then a
// dark and a light shade per class, then the border blends. With 40 classes the regions take 5 to
// 44, the shades 45 to 124, and blends start at 125. build_palette writes this layout and
// map_pixel computes indices from it, so both must change together.
static constexpr int MAP_PAPER = 0;
static constexpr int MAP_INK = 1;
static constexpr int MAP_WATER = 2;
static constexpr int MAP_WATER_SHADE = 3;
static constexpr int MAP_ROAD = 4;
static constexpr int MAP_FIRST_CLASS = 5;
static constexpr int MAP_PALETTE_SIZE = 256;
static constexpr int MAP_SITE_TARGET = 80;
static constexpr int MAP_BLEND_STEPS = 3; // a quarter, half and three quarters of the way
// Width scale of a blended border, in pixels: the half-way blend reaches a quarter of it
// from the border line on either side, the quarter-way blends three quarters.
static constexpr double MAP_EDGE_WIDTH = 1.6;
static constexpr uint64_t MAP_NOISE_DARK = 1000; // out of 65536: about 1.5 % of region pixels
static constexpr uint64_t MAP_NOISE_LIGHT = 2000;

// Channels run from 0 to 255 but stay unrounded, so that mixing loses nothing until set_entry
// stores a byte.
struct MapRgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// One lattice of random displacements, stored row by row with two floats a point. The amplitude is
// in pixels and scales the stored offsets.
struct MapWarpLayer {
    double inverse_spacing = 1.0;
    double amplitude = 0.0;
    int cols = 0;
    int rows = 0;
    std::vector<float> offsets; // (dx, dy) in [-1, 1] per lattice point
};

// Sites live in warped coordinates: classify compares them with points that have already been
// through warp_point.
struct MapSite {
    double x = 0;
    double y = 0;
    int land_class = 0;
};

// A straight line through (x0, y0) along a unit vector, pushed sideways by values interpolated
// from the meander table. Like the sites, it is laid out in warped coordinates, so it bends along
// with the region borders.
struct MapRiver {
    double x0 = 0;
    double y0 = 0;
    double along_x = 1;
    double along_y = 0;
    double half_width = 1;
    double inverse_meander_spacing = 1;
    double meander_amplitude = 0;
    double reach = 0; // the meander table starts this far before (x0, y0)
    std::vector<float> meander;
};

// The normal must have length 1, because on_road takes the dot product with it as a distance in
// pixels. Roads are tested against unwarped coordinates, which keeps them straight.
struct MapRoad {
    double x0 = 0;
    double y0 = 0;
    double normal_x = 0;
    double normal_y = 1;
    double half_width = 0.5;
};

// Sizes and positions are in pixels, with right and bottom exclusive. The other fields count only
// when present is true.
struct MapLegend {
    bool present = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int pad = 1;
    int patch = 3;
    int row_height = 4;
    int frame = 1;
    int glyph = 1;
    int label_height = 1;
    int entries = 0;
    uint64_t text_key = 0;
    // One length per entry, filled only once the box is known to fit.
    std::vector<int> label_lengths;
};

// Everything fill_row needs, worked out once by make_map_source. The painting functions take it as
// const, so no pixel depends on another one having been painted.
struct MapPlan {
    int width = 0;
    int height = 0;
    int classes = 0;
    uint64_t noise_key = 0;
    int grid_cols = 1;
    int grid_rows = 1;
    // The picture size divided by the grid counts, so that the cells cover the picture exactly.
    double cell_width = 1;
    double cell_height = 1;
    double inverse_cell_width = 1;
    double inverse_cell_height = 1;
    std::vector<MapSite> sites;
    std::vector<MapWarpLayer> warp;
    std::vector<MapRiver> rivers;
    std::vector<MapRoad> roads;
    MapLegend legend;
    // Palette index for a pixel of class a near class b: [(a * classes + b) * 2 + step],
    // step 0 a quarter of the way to b, step 1 half way.
    std::vector<uint8_t> blend;
};

// With no border at hand, other_class equals land_class and gap stays 0, which near_border would
// take for a point right on a border. Compare the two classes before calling it.
struct MapHit {
    int land_class = 0;
    int other_class = 0;
    // The distance to the border with other_class is gap / (2 * sqrt(separation2)); kept
    // in parts so that the per-pixel test needs neither a square root nor a division.
    double gap = 0;
    double separation2 = 1;
};

// Whether the point of `hit` lies within `distance` of the border.
static bool near_border(const MapHit& hit, double distance)
{
    // Both sides of gap / (2 * sqrt(separation2)) < distance, squared. With sites at 0 and 10 and
    // the point at 4, the squared distances are 16 and 36, so gap is 20, separation2 is 100 and
    // the border is 1 away. For a distance of 1.2 the test is 400 < 576, which holds.
    return hit.gap * hit.gap < 4.0 * distance * distance * hit.separation2;
}

// The slope is zero at f = 0 and f = 1, so interpolated values pass through lattice points without
// a kink. f must lie in [0, 1].
static double smoothstep(double f) { return f * f * (3.0 - 2.0 * f); }

static MapRgb hsv_colour(double hue, double saturation, double value)
{
    // Wraps the hue into one turn first, since the pink family runs past 360: a hue of 370 becomes
    // 10. The min below keeps the sector valid should rounding bring h up to 6.
    const double h = (hue - 360.0 * std::floor(hue / 360.0)) / 60.0;
    const int sector = std::min(5, static_cast<int>(h));
    const double f = h - sector;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    const double v = value;
    MapRgb c;
    switch (sector) {
    case 0: c = {v, t, p}; break;
    case 1: c = {q, v, p}; break;
    case 2: c = {p, v, t}; break;
    case 3: c = {p, q, v}; break;
    case 4: c = {t, p, v}; break;
    default: c = {v, p, q}; break;
    }
    return {c.r * 255.0, c.g * 255.0, c.b * 255.0};
}

// Colours of the kind printed on land-cover maps: mostly greens and yellows, some browns,
// pinks, pale blues and greys, all fairly light. Each family is a range of hue (degrees),
// saturation and value; the draws are separate statements because the order in which
// function arguments are evaluated differs between compilers.
struct MapColourFamily {
    double hue[2];
    double saturation[2];
    double value[2];
};

static constexpr MapColourFamily MAP_FAMILIES[] = {
    {{75, 150}, {0.25, 0.6}, {0.5, 0.9}},    // greens: forest, grass, crops
    {{40, 62}, {0.25, 0.65}, {0.78, 0.97}},  // yellows: fields, heath
    {{18, 38}, {0.3, 0.6}, {0.55, 0.9}},     // browns: bare ground
    {{335, 375}, {0.2, 0.45}, {0.78, 0.97}}, // pinks: settlements
    {{165, 215}, {0.15, 0.4}, {0.72, 0.95}}, // pale blues: wetland
    {{240, 300}, {0.04, 0.25}, {0.6, 0.9}},  // greys and mauves: rock, industry
};
// Four draws in ten are greens, two yellows, one each of the rest.
static constexpr int MAP_FAMILY_OF_DRAW[10] = {0, 0, 0, 0, 1, 1, 2, 3, 4, 5};

static MapRgb land_cover_colour(ProjectRandom& random)
{
    const MapColourFamily& family = MAP_FAMILIES[MAP_FAMILY_OF_DRAW[random.below(10)]];
    const double hue = random.real(family.hue[0], family.hue[1]);
    const double saturation = random.real(family.saturation[0], family.saturation[1]);
    const double value = random.real(family.value[0], family.value[1]);
    return hsv_colour(hue, saturation, value);
}

// Left squared, so limits compared with it must be squared too.
static double distance2(const MapRgb& a, const MapRgb& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

static MapRgb mix(const MapRgb& a, const MapRgb& b, double f)
{
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

static void set_entry(std::array<uint8_t, 768>& palette, int index, const MapRgb& c)
{
    const auto at = static_cast<size_t>(index) * 3;
    // Adding a half before the cast rounds to nearest: 127.6 becomes 128.1 and is stored as 128.
    // The clamp keeps 255.5 from overflowing the byte.
    palette[at] = static_cast<uint8_t>(std::clamp(c.r + 0.5, 0.0, 255.0));
    palette[at + 1] = static_cast<uint8_t>(std::clamp(c.g + 0.5, 0.0, 255.0));
    palette[at + 2] = static_cast<uint8_t>(std::clamp(c.b + 0.5, 0.0, 255.0));
}

static MapRgb get_entry(const std::array<uint8_t, 768>& palette, int index)
{
    const auto at = static_cast<size_t>(index) * 3;
    return {static_cast<double>(palette[at]), static_cast<double>(palette[at + 1]),
            static_cast<double>(palette[at + 2])};
}

static MapWarpLayer make_warp_layer(ProjectRandom& random, int width, int height, double spacing,
                                    double amplitude)
{
    MapWarpLayer layer;
    layer.inverse_spacing = 1.0 / spacing;
    layer.amplitude = amplitude;
    layer.cols = static_cast<int>(width / spacing) + 3;
    layer.rows = static_cast<int>(height / spacing) + 3;
    layer.offsets.resize(static_cast<size_t>(layer.cols) * static_cast<size_t>(layer.rows) * 2);
    // Rivers, roads, legend and colours are drawn later from the same generator, so changing how
    // many offsets are drawn here changes all of them for a given seed.
    for (float& offset : layer.offsets) {
        offset = static_cast<float>(random.real(-1.0, 1.0));
    }
    return layer;
}

// The lattice rows and vertical blend of each warp layer for one pixel row: everything
// about the warp that does not change along the row, worked out once per row.
struct MapRowWarp {
    struct Layer {
        // Both pointers lead into the offsets of the plan's layer, so a MapRowWarp must not
        // outlive the plan or a resize of that table.
        const float* upper = nullptr;
        const float* lower = nullptr;
        double fy = 0;
    };
    std::vector<Layer> layers;
};

// Adds one part per layer in the order of plan.warp, because warp_point walks both lists with the
// same index.
static MapRowWarp warp_row(const MapPlan& plan, double y)
{
    MapRowWarp row;
    for (const MapWarpLayer& layer : plan.warp) {
        const double gy = std::max(0.0, y * layer.inverse_spacing);
        // Stopping at the last row but one leaves a lattice row below for part.lower. Beyond the
        // lattice the min on fy then holds the values of the last row.
        const int iy = std::min(layer.rows - 2, static_cast<int>(gy));
        MapRowWarp::Layer part;
        part.upper = &layer.offsets[static_cast<size_t>(iy) * static_cast<size_t>(layer.cols) * 2];
        part.lower = part.upper + static_cast<size_t>(layer.cols) * 2;
        part.fy = smoothstep(std::min(1.0, gy - iy));
        row.layers.push_back(part);
    }
    return row;
}

// Adds up the displacement of every layer, each interpolated first along the upper and lower
// lattice rows and then between them. The row must come from warp_row with this same y, since the
// vertical blend is already fixed in it; y itself is only added at the end.
static void warp_point(const MapPlan& plan, const MapRowWarp& row, double x, double y, double& wx, double& wy)
{
    double dx = 0;
    double dy = 0;
    for (size_t l = 0; l < plan.warp.size(); ++l) {
        const MapWarpLayer& layer = plan.warp[l];
        const MapRowWarp::Layer& part = row.layers[l];
        const double gx = std::max(0.0, x * layer.inverse_spacing);
        const int ix = std::min(layer.cols - 2, static_cast<int>(gx));
        const double fx = smoothstep(std::min(1.0, gx - ix));
        const float* p00 = part.upper + static_cast<size_t>(ix) * 2;
        const float* p01 = part.lower + static_cast<size_t>(ix) * 2;
        const double top_x = p00[0] + (p00[2] - p00[0]) * fx;
        const double top_y = p00[1] + (p00[3] - p00[1]) * fx;
        const double bottom_x = p01[0] + (p01[2] - p01[0]) * fx;
        const double bottom_y = p01[1] + (p01[3] - p01[1]) * fx;
        dx += layer.amplitude * (top_x + (bottom_x - top_x) * part.fy);
        dy += layer.amplitude * (top_y + (bottom_y - top_y) * part.fy);
    }
    wx = x + dx;
    wy = y + dy;
}

// Finds the nearest and second nearest site among the cell of the point and its neighbours. The
// nearest one gives the class, the second one the border that may be close.
static MapHit classify(const MapPlan& plan, double x, double y)
{
    // The warp can carry a point outside the picture. Such points are treated as lying in the
    // closest edge cell.
    const int cx = std::clamp(static_cast<int>(std::floor(x * plan.inverse_cell_width)), 0, plan.grid_cols - 1);
    const int cy = std::clamp(static_cast<int>(std::floor(y * plan.inverse_cell_height)), 0, plan.grid_rows - 1);
    double best = 1e300;
    double second = 1e300;
    const MapSite* nearest = nullptr;
    const MapSite* runner_up = nullptr;
    for (int j = std::max(0, cy - 1); j <= std::min(plan.grid_rows - 1, cy + 1); ++j) {
        for (int i = std::max(0, cx - 1); i <= std::min(plan.grid_cols - 1, cx + 1); ++i) {
            const MapSite& site = plan.sites[static_cast<size_t>(j) * static_cast<size_t>(plan.grid_cols) + i];
            const double d = (site.x - x) * (site.x - x) + (site.y - y) * (site.y - y);
            if (d < best) {
                // The former nearest site moves down to second place before it is replaced;
                // without this the runner-up would be lost whenever a closer site turns up. On a
                // tie the site found first stays nearest and the gap is 0.
                second = best;
                runner_up = nearest;
                best = d;
                nearest = &site;
            } else if (d < second) {
                second = d;
                runner_up = &site;
            }
        }
    }
    MapHit hit;
    hit.land_class = nearest->land_class;
    hit.other_class = hit.land_class;
    // Two neighbouring sites of one class merge into a single region, so no border is reported
    // between them.
    if (runner_up != nullptr && runner_up->land_class != hit.land_class) {
        // The border is the perpendicular bisector of the two sites.
        const double sx = runner_up->x - nearest->x;
        const double sy = runner_up->y - nearest->y;
        hit.other_class = runner_up->land_class;
        hit.gap = second - best;
        hit.separation2 = sx * sx + sy * sy;
    }
    return hit;
}

// Turns the point into the river's own frame, a distance along the line and one across it, then
// compares the second with the meander at that place.
static bool on_river(const MapRiver& river, double x, double y)
{
    const double rx = x - river.x0;
    const double ry = y - river.y0;
    const double along = rx * river.along_x + ry * river.along_y;
    const double across = -rx * river.along_y + ry * river.along_x;
    // The upper limit of size - 2 keeps meander[i + 1] inside the table. At that limit the
    // fraction is 0, so the end value simply carries on.
    const double g = std::clamp((along + river.reach) * river.inverse_meander_spacing, 0.0,
                                static_cast<double>(river.meander.size() - 2));
    const auto i = static_cast<size_t>(g);
    const double f = smoothstep(g - static_cast<double>(i));
    const double meander = river.meander_amplitude * (river.meander[i] + (river.meander[i + 1] - river.meander[i]) * f);
    return std::abs(across + meander) < river.half_width;
}

static bool on_road(const MapRoad& road, double x, double y)
{
    return std::abs((x - road.x0) * road.normal_x + (y - road.y0) * road.normal_y) < road.half_width;
}

// Legend pixels: a framed paper box with one colour patch and a line of mock lettering per
// entry. Returns -1 outside the box.
static int legend_pixel(const MapPlan& plan, int x, int y)
{
    const MapLegend& legend = plan.legend;
    if (!legend.present || x < legend.left || x >= legend.right || y < legend.top || y >= legend.bottom) {
        return -1;
    }
    if (x < legend.left + legend.frame || x >= legend.right - legend.frame || y < legend.top + legend.frame ||
        y >= legend.bottom - legend.frame) {
        return MAP_INK;
    }
    // Rows are counted from the top of the first patch. The padding above it gives negative
    // values, which must leave here, because integer division rounds towards zero and would put
    // most of them in entry 0.
    const int local_y = y - legend.top - legend.pad;
    if (local_y < 0) {
        return MAP_PAPER;
    }
    // With a patch of 10 and padding of 5, row_height is 15, and local_y = 32 falls in entry 2 at
    // row 2 of its patch. Rows 10 to 14 are the gap before the next entry.
    const int entry = local_y / legend.row_height;
    const int within = local_y % legend.row_height;
    if (entry >= legend.entries || within >= legend.patch) {
        return MAP_PAPER;
    }
    const int patch_left = legend.left + legend.pad;
    const int patch_right = patch_left + legend.patch;
    if (x >= patch_left && x < patch_right) {
        // An ink outline at least one pixel thick. The smallest patch, 3 pixels, keeps a single
        // coloured pixel in the middle.
        const int edge = std::max(1, legend.frame / 2);
        if (within < edge || within >= legend.patch - edge || x < patch_left + edge || x >= patch_right - edge) {
            return MAP_INK;
        }
        // Entry k shows the plain colour of class k. place_legend makes no more entries than there
        // are classes.
        return MAP_FIRST_CLASS + entry;
    }
    const int label_left = patch_right + legend.pad;
    // Centres the lettering on the height of the patch.
    const int label_top = (legend.patch - legend.label_height) / 2;
    if (x >= label_left && x < label_left + legend.label_lengths[static_cast<size_t>(entry)] && within >= label_top &&
        within < label_top + legend.label_height) {
        // Letters are glyph-wide strokes with a glyph of space between; now and then a wider
        // gap splits the label into words.
        const int glyph = (x - label_left) / legend.glyph;
        // Halving glyph gives a stroke and the space after it one hash, so a stroke is drawn or
        // left out whole. The entry number goes into the upper 32 bits, where it cannot mix with
        // the glyph number, so labels differ from each other.
        const uint64_t h = project_hash(legend.text_key ^ (static_cast<uint64_t>(entry) << 32) ^
                                        static_cast<uint64_t>(glyph / 2));
        if (glyph % 2 == 0 && h % 6 != 0) {
            return MAP_INK;
        }
    }
    return MAP_PAPER;
}

// The first match wins: legend, road, river, then region. This order is what puts roads over
// rivers and the legend over everything. The row must have been made for y + 0.5, the pixel centre
// used here.
static uint8_t map_pixel(const MapPlan& plan, const MapRowWarp& row, int x, int y)
{
    const int legend = legend_pixel(plan, x, y);
    if (legend >= 0) {
        return static_cast<uint8_t>(legend);
    }
    const double px = x + 0.5;
    const double py = y + 0.5;
    for (const MapRoad& road : plan.roads) {
        if (on_road(road, px, py)) {
            return MAP_ROAD;
        }
    }
    // Hashing the pixel's running number, rather than drawing from a generator, gives the same
    // speckle whatever order the rows are painted in.
    const uint64_t noise = project_hash(plan.noise_key + static_cast<uint64_t>(y) * static_cast<uint64_t>(plan.width) +
                                        static_cast<uint64_t>(x)) &
                           0xFFFF;
    double wx = 0;
    double wy = 0;
    warp_point(plan, row, px, py, wx, wy);
    for (const MapRiver& river : plan.rivers) {
        if (on_river(river, wx, wy)) {
            // Water has only one shade, so the whole range below MAP_NOISE_LIGHT goes to it, about
            // 3 % of river pixels.
            return noise < MAP_NOISE_LIGHT ? MAP_WATER_SHADE : MAP_WATER;
        }
    }
    const MapHit hit = classify(plan, wx, wy);
    // The order of the classes matters: the pair (a, b) holds the blends for the side of a, and
    // (b, a) those for the side of b.
    const size_t pair = static_cast<size_t>(hit.land_class) * static_cast<size_t>(plan.classes) +
                        static_cast<size_t>(hit.other_class);
    // The limits come to 1.2 pixels for a blend at all and 0.4 for the half-way one, both measured
    // in warped coordinates. Blended pixels get no speckle.
    if (hit.other_class != hit.land_class && near_border(hit, MAP_EDGE_WIDTH * 0.75)) {
        return plan.blend[pair * 2 + (near_border(hit, MAP_EDGE_WIDTH * 0.25) ? 1 : 0)];
    }
    const int shades = MAP_FIRST_CLASS + plan.classes;
    if (noise < MAP_NOISE_DARK) {
        // Shades lie in pairs, dark then light: with 40 classes, class 3 has 51 and 52.
        return static_cast<uint8_t>(shades + hit.land_class * 2);
    }
    if (noise < MAP_NOISE_LIGHT) {
        return static_cast<uint8_t>(shades + hit.land_class * 2 + 1);
    }
    return static_cast<uint8_t>(MAP_FIRST_CLASS + hit.land_class);
}

// Draws points in a square until one falls inside the unit circle, then scales it to length 1.
// Rejecting the corners keeps diagonal directions from being favoured, and rejecting points near
// the centre avoids dividing by almost nothing.
static void unit_direction(ProjectRandom& random, double& ux, double& uy)
{
    for (;;) {
        const double a = random.real(-1.0, 1.0);
        const double b = random.real(-1.0, 1.0);
        const double r2 = a * a + b * b;
        if (r2 > 0.01 && r2 <= 1.0) {
            const double r = std::sqrt(r2);
            ux = a / r;
            uy = b / r;
            return;
        }
    }
}

static void place_sites(MapPlan& plan, ProjectRandom& random, double scale)
{
    // A square cell of this side covers one eightieth of the picture. At 2000 x 500 the scale is
    // 1000 and the side about 111.8, which gives 18 columns and 5 rows. Rounding both counts up
    // yields at least 80 sites, enough for the 32 to 40 classes to have one each.
    const double cell = scale / std::sqrt(static_cast<double>(MAP_SITE_TARGET));
    plan.grid_cols = std::max(1, static_cast<int>(std::ceil(plan.width / cell)));
    plan.grid_rows = std::max(1, static_cast<int>(std::ceil(plan.height / cell)));
    plan.cell_width = static_cast<double>(plan.width) / plan.grid_cols;
    plan.cell_height = static_cast<double>(plan.height) / plan.grid_rows;
    plan.inverse_cell_width = 1.0 / plan.cell_width;
    plan.inverse_cell_height = 1.0 / plan.cell_height;
    const auto count = static_cast<size_t>(plan.grid_cols) * static_cast<size_t>(plan.grid_rows);
    // Every class gets at least one site; the rest are drawn at random, then all are shuffled.
    std::vector<int> classes(count);
    for (size_t i = 0; i < count; ++i) {
        classes[i] = i < static_cast<size_t>(plan.classes) ? static_cast<int>(i)
                                                           : static_cast<int>(random.below(static_cast<uint32_t>(plan.classes)));
    }
    // Without this shuffle the guaranteed sites would run in class order through the first grid
    // rows. Each step swaps the last open place with one drawn from the places up to and including
    // it.
    for (size_t i = count; i > 1; --i) {
        std::swap(classes[i - 1], classes[random.below(static_cast<uint32_t>(i))]);
    }
    plan.sites.resize(count);
    for (int j = 0; j < plan.grid_rows; ++j) {
        for (int i = 0; i < plan.grid_cols; ++i) {
            const size_t at = static_cast<size_t>(j) * static_cast<size_t>(plan.grid_cols) + static_cast<size_t>(i);
            MapSite& site = plan.sites[at];
            // Kept off the cell edges so that the 3 x 3 cell search finds the true neighbours.
            site.x = (i + random.real(0.1, 0.9)) * plan.cell_width;
            site.y = (j + random.real(0.1, 0.9)) * plan.cell_height;
            site.land_class = classes[at];
        }
    }
}

// Sizes the box from the shorter side of the picture. Each early return leaves present false, and
// the map is then painted without a legend.
static void place_legend(MapPlan& plan, ProjectRandom& random)
{
    MapLegend& legend = plan.legend;
    legend.text_key = random.next();
    const int shorter = std::min(plan.width, plan.height);
    if (shorter < 48) {
        return;
    }
    // A shorter side of 560 gives a patch of 20, padding of 10, rows of 30, a frame of 2, glyphs
    // of 4, lettering 6 high, a margin of 14 and a box 130 wide. The lower limits keep each part
    // visible in small pictures, and glyph and row_height must not be 0 because legend_pixel
    // divides by them.
    legend.patch = std::max(3, shorter / 28);
    legend.pad = std::max(1, legend.patch / 2);
    legend.row_height = legend.patch + legend.pad;
    legend.frame = std::max(1, legend.patch / 10);
    legend.glyph = std::max(1, legend.patch / 5);
    legend.label_height = std::max(1, legend.patch / 3);
    const int margin = std::max(2, shorter / 40);
    const int box_width = 3 * legend.pad + 5 * legend.patch;
    int entries = std::min(plan.classes, 8);
    while (entries >= 3 && legend.pad + entries * legend.row_height + 2 * margin > plan.height) {
        --entries;
    }
    // A legend has at least three entries or is left out.
    if (entries < 3 || box_width + 2 * margin > plan.width) {
        return;
    }
    legend.present = true;
    legend.entries = entries;
    legend.left = margin;
    legend.right = margin + box_width;
    legend.bottom = plan.height - margin;
    // Only the padding above the first entry is added, because each row already ends in padding of
    // its own.
    legend.top = legend.bottom - (legend.pad + entries * legend.row_height);
    // The space between the label's left edge and the right-hand padding, which works out at four
    // patches: 80 pixels for a patch of 20.
    const int label_room = legend.right - legend.pad - (legend.left + 2 * legend.pad + legend.patch);
    for (int i = 0; i < entries; ++i) {
        legend.label_lengths.push_back(random.between(label_room / 2, label_room));
    }
}

// Places the rivers and roads through points well inside the picture, so that each of them crosses
// it visibly.
static void place_lines(MapPlan& plan, ProjectRandom& random, double scale)
{
    const int rivers = random.between(1, 3);
    for (int i = 0; i < rivers; ++i) {
        MapRiver river;
        river.x0 = random.real(0.2, 0.8) * plan.width;
        river.y0 = random.real(0.2, 0.8) * plan.height;
        unit_direction(random, river.along_x, river.along_y);
        // The base half width grows with the picture, 2.5 pixels at a scale of 1000, and stays at
        // 0.8 below a scale of 320.
        river.half_width = std::max(0.8, scale / 400.0) * random.real(0.7, 1.3);
        const double meander_spacing = std::max(1.0, scale * 0.12);
        river.inverse_meander_spacing = 1.0 / meander_spacing;
        river.meander_amplitude = scale * 0.05;
        // Width plus height is more than the picture's diagonal, and the added scale leaves room
        // for the warp, so points in the picture fall within the meander table on both sides of
        // (x0, y0).
        river.reach = plan.width + plan.height + scale;
        // The table spans twice the reach. At 1000 x 1000 the reach is 3000 and the spacing 120,
        // which gives 50 + 3 = 53 values; the spare ones serve the reads of i + 1.
        river.meander.resize(static_cast<size_t>(2.0 * river.reach / meander_spacing) + 3);
        for (float& m : river.meander) {
            m = static_cast<float>(random.real(-1.0, 1.0));
        }
        plan.rivers.push_back(std::move(river));
    }
    const int roads = random.between(1, 2);
    for (int i = 0; i < roads; ++i) {
        MapRoad road;
        road.x0 = random.real(0.2, 0.8) * plan.width;
        road.y0 = random.real(0.2, 0.8) * plan.height;
        unit_direction(random, road.normal_x, road.normal_y);
        // A road is at least 1.6 pixels wide, more than the distance between neighbouring pixel
        // centres, so a thin one has no gaps.
        road.half_width = std::max(0.8, scale / 500.0);
        plan.roads.push_back(road);
    }
}

// How often each pair of classes meets, from a coarse sampling of the picture; the most
// frequent pairs get blend colours of their own.
static std::vector<int> count_borders(const MapPlan& plan, double scale)
{
    const double stride = std::max(1.0, scale / 200.0);
    const int cols = std::max(1, static_cast<int>(plan.width / stride));
    const int rows = std::max(1, static_cast<int>(plan.height / stride));
    const auto classes = static_cast<size_t>(plan.classes);
    std::vector<int> counts(classes * classes, 0);
    // -1 stands for no neighbour, as in the first row and at the start of each row.
    std::vector<int> previous_row(static_cast<size_t>(cols), -1);
    for (int j = 0; j < rows; ++j) {
        int left = -1;
        const double y = (j + 0.5) * stride;
        const MapRowWarp row = warp_row(plan, y);
        for (int i = 0; i < cols; ++i) {
            double wx = 0;
            double wy = 0;
            warp_point(plan, row, (i + 0.5) * stride, y, wx, wy);
            const int here = classify(plan, wx, wy).land_class;
            const int above = previous_row[static_cast<size_t>(i)];
            for (const int other : {left, above}) {
                if (other >= 0 && other != here) {
                    // The smaller class comes first, so that both directions of a border add to
                    // one count. With 40 classes, 7 next to 3 counts at 3 * 40 + 7 = 127.
                    ++counts[static_cast<size_t>(std::min(here, other)) * classes + static_cast<size_t>(std::max(here, other))];
                }
            }
            // Overwritten only after above has been read, which is why one row of memory is
            // enough.
            previous_row[static_cast<size_t>(i)] = here;
            left = here;
        }
    }
    return counts;
}

// Fills the palette from the fixed colours up to the blends, then the plan's blend table. It calls
// count_borders, so the sites and the warp must already be placed.
static void build_palette(MapPlan& plan, ProjectRandom& random, double scale, std::array<uint8_t, 768>& palette)
{
    // The position in this list becomes the palette index, so the order must match MAP_PAPER to
    // MAP_ROAD.
    const std::vector<MapRgb> specials = {
        {246, 243, 232}, // paper
        {32, 30, 28},    // ink
        {104, 158, 212}, // water
        {92, 144, 200},  // water shade
        {186, 42, 36},   // road
    };
    for (size_t i = 0; i < specials.size(); ++i) {
        set_entry(palette, static_cast<int>(i), specials[i]);
    }
    std::vector<MapRgb> bases;
    for (int c = 0; c < plan.classes; ++c) {
        MapRgb colour = land_cover_colour(random);
        // Redraws until the colour is at least 22 away from the fixed colours and the classes
        // before it. After 400 tries the last draw is kept as it is, so the loop ends even when
        // the space is crowded.
        for (int attempt = 0; attempt < 400; ++attempt) {
            bool distinct = true;
            for (const MapRgb& other : bases) {
                distinct = distinct && distance2(colour, other) >= 22.0 * 22.0;
            }
            for (const MapRgb& other : specials) {
                distinct = distinct && distance2(colour, other) >= 22.0 * 22.0;
            }
            if (distinct) {
                break;
            }
            colour = land_cover_colour(random);
        }
        bases.push_back(colour);
    }
    const int shades = MAP_FIRST_CLASS + plan.classes;
    for (int c = 0; c < plan.classes; ++c) {
        const MapRgb& base = bases[static_cast<size_t>(c)];
        set_entry(palette, MAP_FIRST_CLASS + c, base);
        // The dark shade takes a channel of 200 down to 180, the light one takes it up to 211.
        set_entry(palette, shades + 2 * c, mix(base, {0, 0, 0}, 0.1));
        set_entry(palette, shades + 2 * c + 1, mix(base, {255, 255, 255}, 0.2));
    }

    // Dedicated blends for the pairs that meet most, as many as the 256 entries allow.
    const int first_blend = shades + 2 * plan.classes;
    const auto classes = static_cast<size_t>(plan.classes);
    const std::vector<int> counts = count_borders(plan, scale);
    std::vector<size_t> pairs;
    for (size_t p = 0; p < counts.size(); ++p) {
        if (counts[p] > 0) {
            pairs.push_back(p);
        }
    }
    // A stable sort keeps pairs with equal counts in index order, so the choice of pairs, and with
    // it the palette, does not vary between standard libraries.
    std::stable_sort(pairs.begin(), pairs.end(), [&counts](size_t a, size_t b) { return counts[a] > counts[b]; });
    // With 40 classes first_blend is 125, which leaves 131 entries or 43 whole pairs; the last
    // blend then sits at 253.
    pairs.resize(std::min(pairs.size(), static_cast<size_t>((MAP_PALETTE_SIZE - first_blend) / MAP_BLEND_STEPS)));
    std::vector<int> pair_entry(classes * classes, -1);
    int next = first_blend;
    for (const size_t p : pairs) {
        // Remembers the first of three entries in a row: a quarter, half and three quarters of the
        // way from the lower class to the higher.
        pair_entry[p] = next;
        for (int step = 1; step <= MAP_BLEND_STEPS; ++step) {
            set_entry(palette, next++, mix(bases[p / classes], bases[p % classes], step / (MAP_BLEND_STEPS + 1.0)));
        }
    }
    // Other pairs borrow the closest region colour, shade or blend.
    plan.blend.assign(classes * classes * 2, 0);
    for (size_t a = 0; a < classes; ++a) {
        for (size_t b = 0; b < classes; ++b) {
            for (int step = 0; step < 2; ++step) {
                // Looks the pair up with the lower class first, as count_borders stored it, so
                // both sides of a border share the same three entries.
                const int dedicated = pair_entry[std::min(a, b) * classes + std::max(a, b)];
                int index = 0;
                if (a == b) {
                    index = MAP_FIRST_CLASS + static_cast<int>(a);
                } else if (dedicated >= 0) {
                    // Seen from the higher class the steps run backwards. For a = 7 and b = 3, a
                    // quarter of the way to b is three quarters of the way from 3 to 7, hence
                    // dedicated + 2. The half-way entry serves both sides.
                    index = step == 1 ? dedicated + 1 : (a < b ? dedicated : dedicated + 2);
                } else {
                    const MapRgb wanted = mix(bases[a], bases[b], step == 1 ? 0.5 : 0.25);
                    double best = 1e300;
                    // Starting at MAP_FIRST_CLASS leaves out paper, ink, water and road, so a
                    // border cannot borrow one of these entries.
                    for (int candidate = MAP_FIRST_CLASS; candidate < next; ++candidate) {
                        const double d = distance2(wanted, get_entry(palette, candidate));
                        if (d < best) {
                            best = d;
                            index = candidate;
                        }
                    }
                }
                plan.blend[(a * classes + b) * 2 + static_cast<size_t>(step)] = static_cast<uint8_t>(index);
            }
        }
    }
}

// Makes all random draws here, in a fixed order, and hands back a source whose fill_row only reads
// the finished plan. Moving a step changes the picture that a seed gives. Width and height must be
// at least 1, since the cell size is divided by.
SampleSource make_map_source(int width, int height, uint64_t seed)
{
    ProjectRandom random(seed ^ 0x3A9F3A9F3A9F3A9FULL);
    auto plan = std::make_shared<MapPlan>();
    plan->width = width;
    plan->height = height;
    plan->classes = random.between(32, 40);
    plan->noise_key = random.next();
    // The side of a square with the same area as the picture; the sizes of cells, warp, rivers and
    // roads derive from it, so they suit any aspect ratio.
    const double scale = std::sqrt(static_cast<double>(width) * static_cast<double>(height));
    place_sites(*plan, random, scale);
    const double cell = scale / std::sqrt(static_cast<double>(MAP_SITE_TARGET));
    // Three layers from coarse to fine, the finer ones weaker: the first bends whole borders, the
    // last roughens them. Together they move a point by at most 0.51 of a cell along each axis.
    plan->warp.push_back(make_warp_layer(random, width, height, cell * 0.9, cell * 0.35));
    plan->warp.push_back(make_warp_layer(random, width, height, cell * 0.35, cell * 0.12));
    plan->warp.push_back(make_warp_layer(random, width, height, std::max(2.0, cell * 0.12), cell * 0.04));
    place_lines(*plan, random, scale);
    place_legend(*plan, random);

    SampleSource source;
    source.width = width;
    source.height = height;
    // Comes after the sites and the warp, because it samples the finished regions to choose its
    // blends.
    build_palette(*plan, random, scale, source.palette);
    // The copied pointer keeps the plan alive for as long as the source holds this function.
    source.fill_row = [plan](int y, std::span<uint8_t> row) {
        const MapRowWarp warp = warp_row(*plan, y + 0.5);
        for (size_t x = 0; x < row.size(); ++x) {
            row[x] = map_pixel(*plan, warp, static_cast<int>(x), y);
        }
    };
    return source;
}
