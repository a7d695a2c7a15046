// Scans of the project's own making for the importer's quality benchmark, as 24-bit PNG:
//   import_scan_maker KIND WIDTH HEIGHT SEED OUT.png
// KIND is map (land cover with legend, boundaries, rivers, roads, lettering), topo
// (contour lines, hill shading, lettering), photo (smooth shapes, textures, shading),
// grey (a document: text on tinted paper, a grey picture) or poster (a few flat areas).
// Every scan is drawn with anti-aliased edges, then blurred as a scanner's optics do and
// given its sensor noise, so it has the many near colours of a real scan.
#include "png_rgb.h"
#include "project_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// t = 0 gives x and t = 1 gives y, so 200 and 100 at 0.25 give 175. t is not clamped, and a value
// outside 0 to 1 extrapolates.
Rgb mix(const Rgb& x, const Rgb& y, double t) { return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t}; }

// Pixels lie row by row from the top and start black.
struct Canvas {
    int width, height;
    std::vector<Rgb> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    // No bounds check: callers loop inside the canvas or go through blend().
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    // Clips to the canvas and ignores coverage of zero or less, so shapes may pass a plain signed
    // distance to their edge and let their loops run past the border.
    void blend(int x, int y, const Rgb& c, double coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
            return;
        Rgb& p = at(x, y);
        p = mix(p, c, std::min(coverage, 1.0));
    }
};

// Smooth value noise in [-1, 1] on a lattice of `spacing` pixels.
struct ValueNoise {
    uint64_t seed;
    // Must be above zero, since coordinates are divided by it.
    double spacing;
    // The value depends only on the seed and the lattice point, so pixels can be evaluated in any
    // order and neighbouring cells agree on their shared corners.
    double lattice(long long i, long long j) const
    {
        const uint64_t h = project_hash(seed ^ (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL) ^
                                        (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL));
        // The shift keeps 53 bits, which a double holds exactly. Scaling by 2^-52 gives 0 up to
        // just below 2, and the subtraction centres that on zero.
        return static_cast<double>(h >> 11) * 0x1.0p-52 - 1.0;
    }
    double operator()(double x, double y) const
    {
        const double u = x / spacing, v = y / spacing;
        // floor, not a cast, keeps cells even left of zero: -0.5 falls in cell -1 with fraction
        // 0.5, where truncation would put it in cell 0.
        const double fu = std::floor(u), fv = std::floor(v);
        const auto i = static_cast<long long>(fu), j = static_cast<long long>(fv);
        double s = u - fu, t = v - fv;
        // Smoothstep has zero slope at 0 and 1, so no creases show along the lattice lines. A
        // fraction of 0.25 becomes 0.156.
        s = s * s * (3 - 2 * s);
        t = t * t * (3 - 2 * t);
        const double a = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * s;
        const double b = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * s;
        return a + (b - a) * t;
    }
};

// Adds octaves of noise, each at half the amplitude and half the spacing of the one before, for
// detail on top of broad shapes. Dividing by the summed amplitudes (1.875 for four octaves) keeps
// the result in [-1, 1]. Octave o uses seed + o, and at least one octave is needed to avoid 0 / 0.
double fractal(uint64_t seed, double spacing, double x, double y, int octaves = 4)
{
    double sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * ValueNoise{seed + static_cast<uint64_t>(o), spacing}(x, y);
        total += amplitude;
        amplitude *= 0.5;
        spacing *= 0.5;
    }
    return sum / total;
}

// Projects the point onto the line and clamps to the ends, which gives strokes round caps. For (5,
// 3) and a segment from (0, 0) to (4, 0), t is 20 / 16, clamped to 1, and the distance is hypot(1,
// 3), about 3.16. A segment of no length counts as its start point.
double distance_to_segment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// An anti-aliased stroke: coverage falls from 1 to 0 over one pixel at its edge.
void stroke(Canvas& c, double ax, double ay, double bx, double by, double half_width, const Rgb& colour)
{
    // The soft edge reaches half_width + 0.5 from the line, so a margin of one more pixel on each
    // side holds all of it.
    const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - half_width - 1));
    const int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + half_width + 1));
    const int y0 = static_cast<int>(std::floor(std::min(ay, by) - half_width - 1));
    const int y1 = static_cast<int>(std::ceil(std::max(ay, by) + half_width + 1));
    for (int y = std::max(y0, 0); y <= std::min(y1, c.height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, c.width - 1); ++x) {
            const double d = distance_to_segment(x + 0.5, y + 0.5, ax, ay, bx, by);
            // With half_width 2, a pixel centre 1.5 away is fully covered, one at 2 is half
            // covered and one at 2.5 is untouched.
            c.blend(x, y, colour, half_width + 0.5 - d);
        }
}

// The round caps of neighbouring strokes overlap and fill the joints. Fewer than two points draw
// nothing.
void polyline(Canvas& c, const std::vector<std::pair<double, double>>& points, double half_width, const Rgb& colour)
{
    for (size_t i = 1; i < points.size(); ++i)
        stroke(c, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second, half_width, colour);
}

// Lettering: glyphs of three to five strokes in a cell, words of them along a line.
struct Font {
    std::vector<std::vector<double>> glyphs; // x0 y0 x1 y1 per stroke, in a unit cell
    explicit Font(uint64_t seed)
    {
        ProjectRandom random(seed);
        for (int g = 0; g < 40; ++g) {
            std::vector<double> strokes;
            const int n = random.between(2, 4);
            for (int s = 0; s < n; ++s) {
                const double x0 = random.real(0.1, 0.9), y0 = random.real(0.0, 1.0);
                const bool vertical = random.below(2) == 0;
                // A stroke is either near vertical, with its x drifting by up to 0.2, or near
                // horizontal, with its y doing so. The braces fix the order of the random draws
                // from left to right, so a seed gives the same glyphs again.
                strokes.insert(strokes.end(), {x0, y0, vertical ? x0 + random.real(-0.2, 0.2) : random.real(0.1, 0.9),
                                               vertical ? random.real(0.0, 1.0) : y0 + random.real(-0.2, 0.2)});
            }
            glyphs.push_back(strokes);
        }
    }
    // x and y are the top left of the first cell. A glyph is about 0.7 of the size wide and the
    // pen moves on by 0.85, which leaves a gap between letters. The half width is held at 0.45 or
    // more, which matters below a size of about 6.4, so that small lettering does not fade away.
    void text(Canvas& c, ProjectRandom& random, double x, double y, double size, int letters, const Rgb& colour) const
    {
        for (int i = 0; i < letters; ++i) {
            const auto& g = glyphs[random.below(static_cast<uint32_t>(glyphs.size()))];
            for (size_t s = 0; s + 3 < g.size(); s += 4)
                stroke(c, x + g[s] * size * 0.7, y + g[s + 1] * size, x + g[s + 2] * size * 0.7, y + g[s + 3] * size,
                       std::max(0.45, size * 0.07), colour);
            x += size * 0.85;
        }
    }
};

const Rgb INK{30, 28, 32};

// Land cover is the cells of 70 random sites, each pixel taking the class of its nearest site. The
// rest is painted over it in turn, so the order of the steps decides what hides what; the legend
// box comes last and stays readable.
void draw_map(Canvas& c, uint64_t seed)
{
    ProjectRandom random(seed);
    const Rgb legend[] = {{244, 236, 200}, {196, 226, 160}, {150, 200, 120}, {96, 160, 90},  {230, 200, 150},
                          {240, 170, 140}, {210, 120, 110}, {180, 200, 230}, {200, 180, 220}, {250, 220, 90},
                          {170, 150, 110}, {220, 220, 220}, {140, 190, 190}, {255, 250, 235}};
    const int classes = static_cast<int>(std::size(legend));
    struct Site {
        double x, y;
        int cls;
    };
    std::vector<Site> sites;
    for (int i = 0; i < 70; ++i)
        sites.push_back({random.real(0, c.width), random.real(0, c.height), random.between(0, classes - 1)});
    // Shifting the lookup point by noise, up to 25 pixels at a width of 1000, turns the straight
    // cell edges into winding boundaries. x and y use different seeds so that they shift
    // independently.
    const double warp = c.width / 40.0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double wx = x + warp * fractal(seed + 11, c.width / 6.0, x, y, 3);
            const double wy = y + warp * fractal(seed + 23, c.width / 6.0, x, y, 3);
            double d1 = 1e30, d2 = 1e30;
            size_t s1 = 0, s2 = 0;
            // One pass finds the nearest and second nearest site by squared distance. When a
            // nearer one turns up, the old nearest drops to second place.
            for (size_t s = 0; s < sites.size(); ++s) {
                const double d = (wx - sites[s].x) * (wx - sites[s].x) + (wy - sites[s].y) * (wy - sites[s].y);
                if (d < d1) {
                    d2 = d1, s2 = s1, d1 = d, s1 = s;
                } else if (d < d2) {
                    d2 = d, s2 = s;
                }
            }
            const double sep = std::hypot(sites[s1].x - sites[s2].x, sites[s1].y - sites[s2].y);
            // The difference of squared distances grows linearly away from the bisector. With
            // sites at 0 and 10 and a point at 4, it is 36 - 16 = 20, and 20 / (2 * 10) = 1, the
            // true distance to the middle at 5.
            const double border = (d2 - d1) / (2 * sep); // distance to the bisector
            Rgb colour = legend[sites[s1].cls];
            // Classes 3, 7 and 11 are hatched: two of every nine diagonals are darkened, while
            // their legend patches stay plain.
            if (sites[s1].cls % 4 == 3 && (x + y) % 9 < 2) // a hatched class
                colour = mix(colour, INK, 0.6);
            // Anti-aliases the edge: at the boundary both sides reach an equal mix of the two
            // colours, and half a pixel away each is pure.
            if (sites[s1].cls != sites[s2].cls && border < 0.5)
                colour = mix(colour, legend[sites[s2].cls], 0.5 - border);
            // The boundary line is solid up to 0.2 pixels from the edge and gone at 1.2.
            // Neighbouring cells of the same class get no line and so merge into one area.
            if (sites[s1].cls != sites[s2].cls)
                colour = mix(colour, {90, 70, 60}, std::clamp(1.2 - border, 0.0, 1.0));
            c.at(x, y) = colour;
        }
    // Rivers, roads and lettering over the land cover.
    for (int r = 0; r < 3; ++r) {
        std::vector<std::pair<double, double>> river;
        const double y0 = random.real(0.1, 0.9) * c.height, amplitude = random.real(20, 80);
        const double period = random.real(150, 400), width = random.real(0.8, 2.5);
        // Starting and ending 10 pixels outside the canvas keeps the round ends of the river out
        // of sight.
        for (double x = -10; x < c.width + 10; x += 4)
            river.emplace_back(x, y0 + amplitude * std::sin(x / period) + 30 * fractal(seed + 50 + static_cast<uint64_t>(r), 200, x, 0, 2));
        // The dark, wider stroke goes first; the lighter one over it leaves a bank of 0.8 pixels
        // on each side. The roads below are cased in the same way.
        polyline(c, river, width + 0.8, {40, 80, 160});
        polyline(c, river, width, {90, 150, 215});
    }
    for (int r = 0; r < 4; ++r) {
        const double ax = random.real(0, c.width), ay = 0, bx = random.real(0, c.width), by = c.height;
        stroke(c, ax, ay, bx, by, 2.6, INK);
        stroke(c, ax, ay, bx, by, 1.6, {230, 60, 50});
    }
    const Font font(seed + 99);
    // The number of words follows the area: 100 for a canvas of 1000 x 900.
    for (int w = 0; w < c.width * c.height / 9000; ++w)
        font.text(c, random, random.real(0, c.width), random.real(0, c.height), random.real(7, 16),
                  random.between(3, 9), random.below(5) == 0 ? Rgb{40, 80, 160} : INK);
    // The legend box in the lower left corner: a patch and a label per class.
    const double left = 30, top = c.height - 30 - classes * 26.0;
    // On a low canvas the box starts above the top edge (at a height of 300, top is 300 - 30 - 364
    // = -94), so it is painted through blend(), which clips, and not through at().
    for (int y = static_cast<int>(top) - 10; y < c.height - 20; ++y)
        for (int x = 20; x < 260; ++x)
            c.blend(x, y, {252, 250, 244}, 1);
    for (int i = 0; i < classes; ++i) {
        const double y = top + i * 26.0;
        for (int py = static_cast<int>(y); py < static_cast<int>(y) + 18; ++py)
            for (int px = static_cast<int>(left); px < static_cast<int>(left) + 36; ++px)
                c.blend(px, py, legend[i], 1);
        stroke(c, left, y, left + 36, y, 0.6, INK);
        stroke(c, left, y + 18, left + 36, y + 18, 0.6, INK);
        stroke(c, left, y, left, y + 18, 0.6, INK);
        stroke(c, left + 36, y, left + 36, y + 18, 0.6, INK);
        font.text(c, random, left + 48, y + 3, 12, random.between(5, 14), INK);
    }
}

// Treats a noise field as terrain and works out tint, shading and contour lines for each pixel
// from its height and slope alone, without tracing any line. Lettering and two tracks are then
// drawn on top.
void draw_topo(Canvas& c, uint64_t seed)
{
    ProjectRandom random(seed);
    auto height_at = [&](double x, double y) { return fractal(seed, c.width / 3.0, x, y, 5); };
    const double step = 0.04;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double h = height_at(x, y);
            // Central differences give the change in height per pixel. The contour code needs this
            // unit to turn heights into distances.
            const double hx = (height_at(x + 1, y) - height_at(x - 1, y)) / 2;
            const double hy = (height_at(x, y + 1) - height_at(x, y - 1)) / 2;
            const double slope = std::hypot(hx, hy);
            // Layer tints by height, hill shading from the north-west.
            const Rgb low{170, 210, 150}, mid{235, 225, 170}, high{200, 160, 120};
            // Tints run from low at -1 to mid at 0, then to high, which is reached at 0.625
            // because of the factor 1.6.
            Rgb colour = h < 0 ? mix(low, mid, std::clamp(h + 1, 0.0, 1.0)) : mix(mid, high, std::clamp(h * 1.6, 0.0, 1.0));
            const double shade = std::clamp(1 - 300 * (hx + hy), 0.75, 1.1);
            colour = {colour.r * shade, colour.g * shade, colour.b * shade};
            // Contour lines where the height crosses a multiple of the step.
            const double level = h / step;
            // The height left to the nearest level, divided by the slope, is about the distance in
            // pixels. A height of 0.13 is level 3.25, so 0.25 * 0.04 = 0.01 off; at a slope of
            // 0.005 the line is 2 pixels away. The lower bound avoids dividing by zero on flat
            // ground.
            const double d = std::fabs(level - std::round(level)) * step / std::max(slope, 1e-9);
            // Every fifth level is drawn 2 pixels wide instead of 1. The test holds for negative
            // levels too, as -5 % 5 is 0.
            const bool index_line = static_cast<long long>(std::llround(level)) % 5 == 0;
            const double half = index_line ? 1.0 : 0.5;
            colour = mix(colour, {150, 90, 50}, std::clamp(half + 0.5 - d, 0.0, 1.0));
            c.at(x, y) = colour;
        }
    const Font font(seed + 7);
    for (int w = 0; w < c.width * c.height / 20000; ++w)
        font.text(c, random, random.real(0, c.width), random.real(0, c.height), random.real(8, 14), random.between(3, 8),
                  random.below(3) == 0 ? Rgb{150, 90, 50} : INK);
    for (int r = 0; r < 2; ++r) {
        std::vector<std::pair<double, double>> track;
        double x = random.real(0, c.width), y = 0;
        while (y < c.height) {
            track.emplace_back(x, y);
            x += random.real(-6, 6);
            y += 5;
        }
        polyline(c, track, 0.7, INK);
    }
}

// Paints sky and ground first, then shaded balls, then textured rectangles, each over what is
// there.
void draw_photo(Canvas& c, uint64_t seed)
{
    ProjectRandom random(seed);
    const double horizon = c.height * random.real(0.35, 0.5);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            Rgb colour;
            // The noise varies with x alone, so each column has a single skyline, up to 40 pixels
            // above or below the horizon.
            if (y < horizon + 40 * fractal(seed + 1, 300, x, 0, 3)) {
                const double t = y / horizon;
                colour = mix({70, 120, 200}, {200, 220, 240}, t);
                // Scaling y by 2.5 squeezes the noise vertically, which draws the clouds out
                // sideways. The offset leaves the sky clear wherever the noise is below about
                // 0.09.
                const double cloud = std::clamp(fractal(seed + 2, 250, x, y * 2.5, 5) * 2.2 - 0.2, 0.0, 1.0);
                colour = mix(colour, {250, 250, 252}, cloud);
            } else {
                const double t = (y - horizon) / (c.height - horizon);
                const double grass = fractal(seed + 3, 60, x, y, 5);
                const double field = fractal(seed + 4, 500, x, y, 2);
                colour = mix({60, 110, 40}, {190, 170, 80}, std::clamp(0.5 + field, 0.0, 1.0));
                colour = mix(colour, {30, 50, 20}, std::clamp(grass * 0.8 + 0.2 * t, 0.0, 0.7));
            }
            c.at(x, y) = colour;
        }
    // Shaded balls and a red barn-like shape, with soft shading.
    for (int i = 0; i < 8; ++i) {
        const double cx = random.real(0, c.width), cy = random.real(horizon, c.height), r = random.real(40, 200);
        const Rgb base{random.real(40, 250), random.real(40, 250), random.real(40, 250)};
        for (int y = std::max(0, static_cast<int>(cy - r - 2)); y < std::min(c.height, static_cast<int>(cy + r + 2)); ++y)
            for (int x = std::max(0, static_cast<int>(cx - r - 2)); x < std::min(c.width, static_cast<int>(cx + r + 2)); ++x) {
                const double dx = (x - cx) / r, dy = (y - cy) / r;
                const double d = std::hypot(dx, dy);
                // Light is strongest, 1.1, at a point 0.4 radii left of and above the centre, and
                // falls off with distance from there: at the opposite point (0.4, 0.4) it is about
                // 0.57.
                const double light = std::clamp(0.35 + 0.75 * (1 - std::hypot(dx + 0.4, dy + 0.4) / 1.6), 0.0, 1.2);
                const Rgb shaded{std::min(255.0, base.r * light), std::min(255.0, base.g * light), std::min(255.0, base.b * light)};
                // Multiplying by r turns radii back into pixels, so the edge is one pixel soft at
                // any size. The corners of the box get negative coverage, which blend() ignores.
                c.blend(x, y, shaded, (1 - d) * r + 0.5);
            }
    }
    // Skin-like and wood-like textured rectangles.
    for (int i = 0; i < 3; ++i) {
        const int x0 = random.between(0, c.width - 300), y0 = random.between(0, c.height - 300);
        const int w = random.between(120, 300), h = random.between(120, 300);
        const Rgb base = i == 0 ? Rgb{225, 180, 150} : Rgb{150, 100, 60};
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                // The first rectangle has soft blotches. The others have sine stripes about 42
                // pixels apart, bent by up to 4 radians of noise so that they look like grain.
                const double grain = i == 0 ? fractal(seed + 40, 30, x, y, 3) : std::sin(x * 0.15 + 4 * fractal(seed + 41, 80, x, y, 3));
                c.blend(x, y, mix(base, {base.r * 0.7, base.g * 0.6, base.b * 0.55}, 0.5 + 0.5 * grain), 1);
            }
    }
}

// Draws the paper, then the picture, then text laid out around it. The paper stays within 9 levels
// of 236, so the page is made of many nearly equal light greys.
void draw_grey(Canvas& c, uint64_t seed)
{
    ProjectRandom random(seed);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Slow cloudiness and the fine fibres of the paper.
            const double v = 236 + 6 * fractal(seed, 400, x, y, 4) + 3 * fractal(seed + 9, 3, x, y, 2);
            c.at(x, y) = {v, v - 1, v - 4}; // slightly yellowed paper
        }
    // A grey picture in the top right: a smooth gradient with a few discs.
    const int px0 = c.width * 6 / 10, py0 = c.height / 12, pw = c.width * 3 / 10, ph = c.height * 3 / 10;
    for (int y = py0; y < py0 + ph; ++y)
        for (int x = px0; x < px0 + pw; ++x) {
            // A ramp from left to right with noise of up to 30 either way keeps the greys between
            // 10 and 240, clear of clipping.
            const double v = 40 + 170 * (x - px0) / pw + 30 * fractal(seed + 5, 90, x, y, 4);
            c.at(x, y) = {v, v, v};
        }
    const Font font(seed + 3);
    const double size = 13;
    for (double y = c.height / 12.0; y < c.height * 0.95; y += size * 1.8) {
        // Lines level with the picture stop short of its left edge; those below it run to 92% of
        // the width.
        const double right = y < py0 + ph + size ? px0 - 30 : c.width * 0.92;
        double x = c.width * 0.08;
        while (x < right - 60) {
            const int letters = random.between(2, 9);
            font.text(c, random, x, y, size, letters, {35, 35, 38});
            // One cell more than the letters makes the space between words: four letters at size
            // 13 advance by 55.25 pixels.
            x += (letters + 1) * size * 0.85;
        }
    }
    for (int i = 0; i < 6; ++i) { // underlines and a table's rules in pencil grey
        const double y = random.real(0.2, 0.9) * c.height;
        stroke(c, c.width * 0.08, y, c.width * 0.6, y, 0.6, {120, 120, 125});
    }
}

void draw_poster(Canvas& c, uint64_t seed)
{
    ProjectRandom random(seed);
    const Rgb colours[] = {{230, 60, 40}, {250, 200, 40}, {30, 60, 140}, {245, 240, 225}, {20, 20, 24}, {60, 150, 90}};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double t = static_cast<double>(y) / c.height;
            c.at(x, y) = mix(colours[3], {235, 225, 205}, t); // a faint gradient in the ground
        }
    for (int i = 0; i < 9; ++i) {
        const double cx = random.real(0, c.width), cy = random.real(0, c.height), r = random.real(60, 400);
        const Rgb colour = colours[random.below(6)];
        const bool disc = random.below(2) == 0;
        for (int y = std::max(0, static_cast<int>(cy - r - 2)); y < std::min(c.height, static_cast<int>(cy + r + 2)); ++y)
            for (int x = std::max(0, static_cast<int>(cx - r - 2)); x < std::min(c.width, static_cast<int>(cx + r + 2)); ++x) {
                // The larger of the two axis distances gives a square of side 2r, the plain
                // distance a disc of radius r. Both measure pixels to the edge, so the same
                // coverage formula serves both.
                const double d = disc ? std::hypot(x + 0.5 - cx, y + 0.5 - cy) : std::max(std::fabs(x + 0.5 - cx), std::fabs(y + 0.5 - cy));
                c.blend(x, y, colour, r + 0.5 - d);
            }
    }
    const Font font(seed + 5);
    font.text(c, random, c.width * 0.1, c.height * 0.75, c.height * 0.08, 8, colours[4]);
    font.text(c, random, c.width * 0.1, c.height * 0.88, c.height * 0.03, 20, colours[2]);
}

// Offset printing: each of the three process inks laid as a screen of dots at its own
// angle, about 107 lines an inch at 300 dpi, the dot size following the ink's share of
// the colour. Each pixel is the paper times the inks covering it, found on 3 x 3 points,
// so the scanner (next) sees the screen half resolved, as it does a printed map.
void print_halftone(Canvas& c)
{
    constexpr double PERIOD = 2.8;
    const double angles[3] = {15, 75, 0}; // cyan, magenta, yellow, in degrees
    double cosines[3], sines[3];
    for (int i = 0; i < 3; ++i) {
        // Dividing by the period makes one unit of u or v equal to one screen cell, so the cosines
        // below repeat once per dot.
        cosines[i] = std::cos(angles[i] * 3.14159265358979 / 180) / PERIOD;
        sines[i] = std::sin(angles[i] * 3.14159265358979 / 180) / PERIOD;
    }
    const Rgb paper{250, 248, 242};
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            Rgb& p = c.at(x, y);
            // The share is how far a channel lies below the paper: red 125 on paper 250 needs half
            // cover of cyan. Colours brighter than the paper clamp to no ink. The shares must be
            // taken before p is overwritten below.
            const double share[3] = {std::clamp(1 - p.r / paper.r, 0.0, 1.0), std::clamp(1 - p.g / paper.g, 0.0, 1.0),
                                     std::clamp(1 - p.b / paper.b, 0.0, 1.0)};
            double covered[3] = {0, 0, 0};
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    const double px = x + (sx + 0.5) / 3, py = y + (sy + 0.5) / 3;
                    for (int i = 0; i < 3; ++i) {
                        const double u = px * cosines[i] + py * sines[i], v = -px * sines[i] + py * cosines[i];
                        // The spot function: 0 at the dot centres, 1 between them; a dot
                        // covers where it is below the ink's share.
                        const double spot = 0.5 - (std::cos(2 * 3.14159265358979 * u) + std::cos(2 * 3.14159265358979 * v)) / 4;
                        // A share of 0 never prints, and a share of 0.5 covers half of each cell.
                        // The nine points let an ink cover a pixel only in steps of one ninth.
                        if (spot < share[i])
                            covered[i] += 1.0 / 9;
                    }
                }
            // Each ink dims one channel alone: cyan red, magenta green, yellow blue.
            p = {paper.r * (1 - covered[0]), paper.g * (1 - covered[1]), paper.b * (1 - covered[2])};
        }
}

// The scanner: a slight blur of the optics, then sensor noise mostly in lightness.
RgbImage scan(const Canvas& c, uint64_t seed, double noise)
{
    const int w = c.width, h = c.height;
    std::vector<Rgb> blurred(c.pixels.size());
    // The weights add up to 1, so flat areas keep their colour. A single pixel of 100 in a row of
    // 200s becomes 150 and its neighbours 175.
    const double k[3] = {0.25, 0.5, 0.25};
    std::vector<Rgb> tmp(c.pixels.size());
    // The blur runs along rows into tmp, then down columns into blurred. Separate buffers are
    // needed because each pixel reads neighbours that must not have been changed yet. At the
    // borders the clamp repeats the edge pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb s;
            for (int i = -1; i <= 1; ++i) {
                const Rgb& p = c.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(std::clamp(x + i, 0, w - 1))];
                s = {s.r + k[i + 1] * p.r, s.g + k[i + 1] * p.g, s.b + k[i + 1] * p.b};
            }
            tmp[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb s;
            for (int i = -1; i <= 1; ++i) {
                const Rgb& p = tmp[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                s = {s.r + k[i + 1] * p.r, s.g + k[i + 1] * p.g, s.b + k[i + 1] * p.b};
            }
            blurred[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = s;
        }
    RgbImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 3)};
    // The changed seed keeps the noise from repeating the random sequence that the drawing started
    // from.
    ProjectRandom random(seed ^ 0x5CA11ED);
    // Four uniform values average 2 in sum, so the subtraction centres the noise on zero; it
    // cannot go beyond -2 or 2.
    auto gauss = [&] { return random.unit() + random.unit() + random.unit() + random.unit() - 2.0; }; // sd 0.577
    for (size_t i = 0; i < blurred.size(); ++i) {
        // One draw shared by the three channels shifts lightness; the smaller draws per channel
        // add a little colour noise. At a noise of 2 the standard deviation of a channel is about
        // 2.3 levels.
        const double lum = gauss() * noise * 1.7;
        const double v[3] = {blurred[i].r + lum + gauss() * noise, blurred[i].g + lum + gauss() * noise,
                             blurred[i].b + lum + gauss() * noise};
        // Clamping comes before the narrowing cast, which would otherwise wrap: 258 would become 2
        // instead of 255.
        for (int ch = 0; ch < 3; ++ch)
            image.rgb[i * 3 + static_cast<size_t>(ch)] = static_cast<uint8_t>(std::clamp(std::lround(v[ch]), 0L, 255L));
    }
    return image;
}

} // namespace

// Runs the stages in a fixed order: draw, print for the kinds that are printed, then scan and
// write. The halftone reads the finished colours as ink shares, and the scanner must blur its
// dots. Exit code 2 means bad arguments, 1 a failure while scanning or writing.
int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: import_scan_maker map|topo|photo|grey|poster WIDTH HEIGHT SEED OUT.png\n");
        return 2;
    }
    const std::string kind = argv[1];
    // atoi gives 0 for text that is not a number, which the size check then rejects. It also stops
    // negative sizes, which would turn huge when Canvas casts them to size_t.
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    // Text that is not a number gives seed 0 without an error.
    const auto seed = static_cast<uint64_t>(std::strtoull(argv[4], nullptr, 10));
    if (width < 16 || height < 16) {
        std::fprintf(stderr, "import_scan_maker: the size must be at least 16 x 16\n");
        return 2;
    }
    Canvas canvas(width, height);
    // Photo and grey skip the halftone and go to the scanner as continuous tones.
    double noise = 2.0;
    if (kind == "map") {
        draw_map(canvas, seed);
        print_halftone(canvas);
    } else if (kind == "topo") {
        draw_topo(canvas, seed);
        print_halftone(canvas);
    } else if (kind == "photo") {
        draw_photo(canvas, seed);
        noise = 2.5;
    } else if (kind == "grey") {
        draw_grey(canvas, seed);
        noise = 2.0;
    } else if (kind == "poster") {
        draw_poster(canvas, seed);
        print_halftone(canvas);
        noise = 1.2;
    } else {
        // An unknown kind ends here, before the output file is opened, so an existing file is left
        // as it was.
        std::fprintf(stderr, "import_scan_maker: unknown kind %s\n", kind.c_str());
        return 2;
    }
    try {
        write_png_rgb(argv[5], scan(canvas, seed, noise));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_scan_maker: %s\n", e.what());
        return 1;
    }
    return 0;
}
