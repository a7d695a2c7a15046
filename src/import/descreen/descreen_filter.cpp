#include "descreen_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "parallel_chunks.h"

namespace {

// Output pixels worked out together: small enough that a thread's planes (14 of them,
// 4 bytes a pixel, about 1.5 MB with the margins of the widest box) stay in its cache,
// tall enough that the margins, worked again for every tile, are not most of the work
// (64 rows rather than 32: a 100-lines-an-inch scan a tenth quicker on one thread).
constexpr int TILE_ROWS = 64;
constexpr int TILE_COLUMNS = 256;

// Colours are worked in sixteenths of a level, so that the means keep their fractions.
constexpr int32_t FIXED = 16;
// A pixel is solid (kept as it is) when it stands out from the wide mean (a box of
// 2 box + 1) by more than this many levels (RGB distance) ...
constexpr int64_t SOLID_LEVELS = 24;
// ... and the screen-period mean around it is pulled its way, by at least this share of
// its deviation for each box width: a screen's dots vanish in that mean (what is left is a
// few hundredths of their contrast), while a line one pixel wide keeps about 1 / (2 box).
constexpr int64_t PULL_NUMERATOR = 1;
constexpr int64_t PULL_DENOMINATOR = 2;
// ... in much the same direction (the cosine's square above a half: 45 degrees).
constexpr int64_t DIRECTION_NUMERATOR = 1;
constexpr int64_t DIRECTION_DENOMINATOR = 2;

struct Span {
    int lo;
    int hi;
};

// Running sums of `in` over [x - lo, x + hi] along each row, for every x where the span
// fits; the other columns keep what they held.
void box_rows(const int32_t* in, int32_t* out, int height, int width, Span span)
{
    const int length = span.lo + span.hi + 1;
    if (width < length)
        return;
    for (int y = 0; y < height; ++y) {
        const int32_t* row = in + static_cast<size_t>(y) * width;
        int32_t* target = out + static_cast<size_t>(y) * width;
        int32_t sum = 0;
        for (int x = 0; x < length; ++x)
            sum += row[x];
        target[span.lo] = sum;
        for (int x = span.lo + 1; x + span.hi < width; ++x) {
            sum += row[x + span.hi] - row[x - span.lo - 1];
            target[x] = sum;
        }
    }
}

// The same down the columns, a row of sums at a time.
void box_columns(const int32_t* in, int32_t* out, int height, int width, Span span, std::vector<int32_t>& sum)
{
    const int length = span.lo + span.hi + 1;
    if (height < length)
        return;
    const size_t w = static_cast<size_t>(width);
    sum.assign(w, 0);
    for (int y = 0; y < length; ++y)
        for (size_t x = 0; x < w; ++x)
            sum[x] += in[static_cast<size_t>(y) * w + x];
    std::memcpy(out + static_cast<size_t>(span.lo) * w, sum.data(), w * sizeof(int32_t));
    for (int y = span.lo + 1; y + span.hi < height; ++y) {
        const int32_t* enter = in + static_cast<size_t>(y + span.hi) * w;
        const int32_t* leave = in + static_cast<size_t>(y - span.lo - 1) * w;
        int32_t* target = out + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            sum[x] += enter[x] - leave[x];
            target[x] = sum[x];
        }
    }
}

// A box of `box` pixels, then the same box mirrored: a tent centred on the pixel, reaching
// box - 1 pixels either side, that takes out a screen of that period at any angle.
void tent(int32_t* plane, int32_t* scratch, int height, int width, int box, std::vector<int32_t>& sum)
{
    const Span first{(box - 1) / 2, box - 1 - (box - 1) / 2};
    const Span second{first.hi, first.lo};
    // The columns a pass leaves alone must not carry sums of sums from the plane before.
    std::fill(scratch, scratch + static_cast<size_t>(height) * static_cast<size_t>(width), 0);
    box_rows(plane, scratch, height, width, first);
    box_rows(scratch, plane, height, width, second);
    box_columns(plane, scratch, height, width, first, sum);
    box_columns(scratch, plane, height, width, second, sum);
}

// Where the image ends, it is mirrored (row -1 is row 0, -2 is 1): a screen mirrored is
// still a screen, while an edge row repeated would draw each dot on it out into a line.
int mirrored(int at, int last)
{
    if (at < 0)
        at = -1 - at;
    if (at > last)
        at = 2 * last + 1 - at;
    return std::clamp(at, 0, last);
}

struct TileBuffers {
    std::vector<int32_t> planes;
    std::vector<uint8_t> solid;
    std::vector<int32_t> sum;
};

// numerator / denominator to the nearest whole, halves up, for a numerator from 0 (a
// sum of levels) and a positive denominator (a box's weight). Divided as doubles, which
// is exact here: both operands lie far below 2^53 (at most 2^26: 255 levels in sixteenths
// over a box of 8^4), so the rounded quotient of a q that is not whole stays below the
// next whole number, and the truncation gives what the integers' division would; that
// division was half the filter's time.
int32_t rounded_quotient(int64_t numerator, int64_t denominator)
{
    return static_cast<int32_t>(static_cast<double>(2 * numerator + denominator) / static_cast<double>(2 * denominator));
}

// One tile: output rows [y0, y1) and columns [x0, x1) from `rows(y)`, the input row y (y
// already mirrored into the image).
template <typename Rows>
void filter_tile(const Rows& rows, int width, int box, int context, int y0, int y1, int x0, int x1, uint8_t* out,
                 size_t out_row_bytes)
{
    thread_local TileBuffers buffers;
    const int h = y1 - y0 + 2 * context;
    const int w = x1 - x0 + 2 * context;
    const size_t area = static_cast<size_t>(h) * static_cast<size_t>(w);
    enum { IMAGE = 0, MEAN = 3, WIDE = 6, WEIGHTED = 9, SCRATCH = 13, PLANES = 14 };
    // Not cleared: every plane is written whole below before it is read (the scratch
    // plane is cleared where a pass needs it so); the solid marks are, since only the
    // inner part is marked.
    buffers.planes.resize(area * PLANES);
    buffers.solid.assign(area, 0);
    const auto plane = [&](int index) { return buffers.planes.data() + area * static_cast<size_t>(index); };

    for (int ty = 0; ty < h; ++ty) {
        const uint8_t* source = rows(y0 - context + ty);
        for (int tx = 0; tx < w; ++tx) {
            const int x = mirrored(x0 - context + tx, width - 1);
            const size_t at = static_cast<size_t>(ty) * w + static_cast<size_t>(tx);
            for (int c = 0; c < 3; ++c) {
                const int32_t value = source[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)];
                plane(IMAGE + c)[at] = value;
                plane(MEAN + c)[at] = value;
                plane(WIDE + c)[at] = value;
            }
        }
    }
    // The screen-period mean and the wide mean, in sixteenths of a level.
    const int64_t tent_weight = int64_t{box} * box * box * box;
    const Span wide{box, box};
    const int64_t wide_weight = int64_t{2 * box + 1} * (2 * box + 1);
    for (int c = 0; c < 3; ++c) {
        int32_t* mean = plane(MEAN + c);
        tent(mean, plane(SCRATCH), h, w, box, buffers.sum);
        int32_t* wide_mean = plane(WIDE + c);
        std::fill(plane(SCRATCH), plane(SCRATCH) + area, 0);
        box_rows(wide_mean, plane(SCRATCH), h, w, wide);
        box_columns(plane(SCRATCH), wide_mean, h, w, wide, buffers.sum);
        for (size_t at = 0; at < area; ++at) {
            mean[at] = rounded_quotient(int64_t{mean[at]} * FIXED, tent_weight);
            wide_mean[at] = rounded_quotient(int64_t{wide_mean[at]} * FIXED, wide_weight);
        }
    }
    // Solid pixels, where both means are whole: `box` in from the tile's edge.
    for (int ty = box; ty < h - box; ++ty)
        for (int tx = box; tx < w - box; ++tx) {
            const size_t at = static_cast<size_t>(ty) * w + static_cast<size_t>(tx);
            int64_t dd = 0;
            int64_t mm = 0;
            int64_t md = 0;
            for (int c = 0; c < 3; ++c) {
                const int64_t d = int64_t{plane(IMAGE + c)[at]} * FIXED - plane(WIDE + c)[at];
                const int64_t m = int64_t{plane(MEAN + c)[at]} - plane(WIDE + c)[at];
                dd += d * d;
                mm += m * m;
                md += m * d;
            }
            const bool stands_out = dd > SOLID_LEVELS * SOLID_LEVELS * FIXED * FIXED;
            const bool pulled = mm * box * box * PULL_DENOMINATOR * PULL_DENOMINATOR >=
                                dd * PULL_NUMERATOR * PULL_NUMERATOR;
            const bool same_way = md > 0 && md * md * DIRECTION_DENOMINATOR > dd * mm * DIRECTION_NUMERATOR;
            buffers.solid[at] = stands_out && pulled && same_way;
        }
    // The tent again over the pixels that are not solid, so that lines leave no halo.
    for (size_t at = 0; at < area; ++at) {
        const int32_t weight = buffers.solid[at] ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            plane(WEIGHTED + c)[at] = plane(IMAGE + c)[at] * weight;
        plane(WEIGHTED + 3)[at] = weight;
    }
    for (int c = 0; c < 4; ++c)
        tent(plane(WEIGHTED + c), plane(SCRATCH), h, w, box, buffers.sum);
    for (int ty = context; ty < h - context; ++ty) {
        uint8_t* target = out + static_cast<size_t>(y0 - context + ty) * out_row_bytes;
        for (int tx = context; tx < w - context; ++tx) {
            const size_t at = static_cast<size_t>(ty) * w + static_cast<size_t>(tx);
            const int32_t weight = plane(WEIGHTED + 3)[at];
            const bool keep = buffers.solid[at] || weight == 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t value =
                    keep ? plane(IMAGE + c)[at] : rounded_quotient(plane(WEIGHTED + c)[at], weight);
                target[static_cast<size_t>(x0 - context + tx) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(value);
            }
        }
    }
}

}  // namespace

int box_for_screen_period(double period)
{
    if (period <= 0)
        return 0;
    // A box a little short of a fractional period still takes it out at every angle; one
    // a quarter pixel or more short does not.
    const int box = static_cast<int>(std::ceil(period - 0.25));
    return std::clamp(box, DESCREEN_MIN_BOX, DESCREEN_MAX_BOX);
}

DescreenFilter::DescreenFilter(int width, const DescreenOptions& options)
    : width_(width), options_(options), row_bytes_(static_cast<size_t>(width) * 3)
{
    if (options_.box > 0) {
        options_.box = std::clamp(options_.box, DESCREEN_MIN_BOX, DESCREEN_MAX_BOX);
        // The solid test needs the wide mean, `box` rows out; the second tent box - 1 more.
        context_ = 2 * options_.box - 1;
    }
}

std::span<const uint8_t> DescreenFilter::filter_rows(std::span<const uint8_t> rgb, int rows, int& rows_out)
{
    if (options_.box == 0) {
        rows_out = rows;
        return rgb.first(static_cast<size_t>(rows) * row_bytes_);
    }
    // Room for exactly what is held: the vector's doubling would keep two strips' worth.
    const size_t needed = held_.size() + static_cast<size_t>(rows) * row_bytes_;
    if (needed > held_.capacity())
        held_.reserve(needed);
    held_.insert(held_.end(), rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(rows * row_bytes_));
    received_ += rows;
    const int ready = received_ - context_;
    rows_out = 0;
    if (ready <= emitted_)
        return {};
    rows_out = ready - emitted_;
    emit(ready, received_ - 1);
    return {out_.data(), static_cast<size_t>(rows_out) * row_bytes_};
}

std::span<const uint8_t> DescreenFilter::flush(int& rows_out)
{
    rows_out = received_ - emitted_;
    if (options_.box == 0 || rows_out <= 0) {
        rows_out = 0;
        return {};
    }
    emit(received_, received_ - 1);
    return {out_.data(), static_cast<size_t>(rows_out) * row_bytes_};
}

void DescreenFilter::emit(int end_row, int last_row)
{
    const int first = emitted_;
    const int count = end_row - first;
    // Exactly the rows given out: resize alone would double a growing vector's room.
    if (static_cast<size_t>(count) * row_bytes_ > out_.capacity())
        out_.reserve(static_cast<size_t>(count) * row_bytes_);
    out_.resize(static_cast<size_t>(count) * row_bytes_);
    const auto rows = [&](int y) {
        const int held = mirrored(y, last_row) - first_held_;
        return held_.data() + static_cast<size_t>(held) * row_bytes_;
    };
    const int tile_rows = (count + TILE_ROWS - 1) / TILE_ROWS;
    const int tile_columns = (width_ + TILE_COLUMNS - 1) / TILE_COLUMNS;
    uint8_t* out = out_.data();
    for_each_chunk(static_cast<size_t>(tile_rows) * tile_columns, 1, [&](size_t tile, size_t, size_t) {
        const int ty = static_cast<int>(tile) / tile_columns;
        const int tx = static_cast<int>(tile) % tile_columns;
        const int y0 = first + ty * TILE_ROWS;
        const int x0 = tx * TILE_COLUMNS;
        // `out` holds rows from `first`: filter_tile writes at row y - first.
        filter_tile(rows, width_, options_.box, context_, y0, std::min(end_row, y0 + TILE_ROWS), x0,
                    std::min(width_, x0 + TILE_COLUMNS), out - static_cast<std::ptrdiff_t>(first) * static_cast<std::ptrdiff_t>(row_bytes_),
                    row_bytes_);
    });
    emitted_ = end_row;
    // Keep the rows the next output rows look back on.
    const int keep_from = std::max(0, emitted_ - context_);
    if (keep_from > first_held_) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(
                                                       static_cast<size_t>(keep_from - first_held_) * row_bytes_));
        first_held_ = keep_from;
    }
}

// ---- The screen probe ----

namespace {

constexpr int BLOCK = 32;
constexpr int SHIFT = 8; // the autocorrelation's reach, past the longest period
constexpr int SHIFTS_X = 2 * SHIFT + 1;
constexpr int SHIFTS_Y = SHIFT + 1;
// Blocks whose colours vary less than this (summed variance over R, G, B, in levels
// squared) are paper, flat tint or scanner noise: they tell nothing of a screen.
constexpr int64_t TEXTURE_VARIANCE = 3 * 12 * 12;
// Textured blocks enough for an answer: a few rows of blocks of a map.
constexpr int ENOUGH_BLOCKS = 160;
// Each block's correlations, normalised to this at no shift.
constexpr double CORRELATION_SCALE = 4096;
// Periods tried, in pixels, and the angles (degrees) of the screen.
constexpr double SHORTEST_PERIOD = 1.8;
constexpr double LONGEST_PERIOD = 7.5;
constexpr double PERIOD_STEP = 0.02;
constexpr int ANGLE_STEP = 3;
// The peak must hold this share of the correlation at no shift for a screen to be found.
constexpr double PEAK_SHARE = 0.08;

}  // namespace

ScreenProbe::ScreenProbe(int width)
    : width_(width), band_(static_cast<size_t>(width) * 3 * BLOCK), correlation_(SHIFTS_X * SHIFTS_Y, 0)
{
}

void ScreenProbe::add_rows(std::span<const uint8_t> rgb, int rows)
{
    const size_t row_bytes = static_cast<size_t>(width_) * 3;
    for (int y = 0; y < rows && !enough(); ++y) {
        std::memcpy(band_.data() + static_cast<size_t>(band_rows_) * row_bytes, rgb.data() + y * row_bytes, row_bytes);
        if (++band_rows_ == BLOCK) {
            add_band();
            band_rows_ = 0;
        }
    }
}

bool ScreenProbe::enough() const { return blocks_ >= ENOUGH_BLOCKS; }

namespace {

// One block's autocorrelations over its shifts (summed over R, G and B), and whether it is
// textured enough to tell of a screen.
struct BlockSums {
    std::vector<int64_t> correlation;
    bool textured = false;
};

BlockSums block_sums(const std::vector<uint8_t>& band, size_t row_bytes, int bx)
{
    BlockSums sums;
    sums.correlation.assign(SHIFTS_X * SHIFTS_Y, 0);
    std::vector<int32_t> centred(static_cast<size_t>(BLOCK) * BLOCK);
    int64_t variance_sum = 0;
    for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int y = 0; y < BLOCK; ++y)
            for (int x = 0; x < BLOCK; ++x)
                sum += band[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(bx + x) * 3 + c];
        // 1024 times each value less the block's sum: its deviation, exactly.
        for (int y = 0; y < BLOCK; ++y)
            for (int x = 0; x < BLOCK; ++x)
                centred[static_cast<size_t>(y) * BLOCK + x] = static_cast<int32_t>(
                    int64_t{band[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(bx + x) * 3 + c]} * BLOCK *
                        BLOCK -
                    sum);
        int64_t energy = 0;
        for (const int32_t value : centred)
            energy += int64_t{value} * value;
        variance_sum += energy;
        for (int dy = 0; dy <= SHIFT; ++dy)
            for (int dx = -SHIFT; dx <= SHIFT; ++dx) {
                int64_t product = 0;
                for (int y = 0; y + dy < BLOCK; ++y)
                    for (int x = std::max(0, -dx); x < BLOCK && x + dx < BLOCK; ++x)
                        product += int64_t{centred[static_cast<size_t>(y) * BLOCK + x]} *
                                   centred[static_cast<size_t>(y + dy) * BLOCK + static_cast<size_t>(x + dx)];
                sums.correlation[static_cast<size_t>(dy) * SHIFTS_X + static_cast<size_t>(dx + SHIFT)] += product;
            }
    }
    // The energy is in units of 1024^2 per pixel squared deviation, over 1024 pixels.
    const int64_t unit = int64_t{BLOCK} * BLOCK * BLOCK * BLOCK * BLOCK * BLOCK;
    sums.textured = variance_sum >= TEXTURE_VARIANCE * unit;
    return sums;
}

}  // namespace

void ScreenProbe::add_band()
{
    const size_t row_bytes = static_cast<size_t>(width_) * 3;
    // The band's blocks worked side by side (the probe runs before the passes, on its
    // own), then taken from the left until there are enough, as one after another were:
    // the same blocks, and integer sums, so the same answer whatever the threads.
    const auto blocks = static_cast<size_t>(width_ / BLOCK);
    std::vector<BlockSums> sums(blocks);
    for_each_chunk(blocks, 1, [&](size_t b, size_t, size_t) {
        sums[b] = block_sums(band_, row_bytes, static_cast<int>(b) * BLOCK);
    });
    for (size_t b = 0; b < blocks && !enough(); ++b) {
        if (!sums[b].textured)
            continue;
        ++blocks_;
        const std::vector<int64_t>& block = sums[b].correlation;
        const double zero = static_cast<double>(block[SHIFT]) / (BLOCK * BLOCK);
        for (int dy = 0; dy <= SHIFT; ++dy)
            for (int dx = -SHIFT; dx <= SHIFT; ++dx) {
                const size_t at = static_cast<size_t>(dy) * SHIFTS_X + static_cast<size_t>(dx + SHIFT);
                const double pairs = static_cast<double>((BLOCK - std::abs(dx)) * (BLOCK - dy));
                correlation_[at] += std::llround(CORRELATION_SCALE * (static_cast<double>(block[at]) / pairs) / zero);
            }
    }
}

double ScreenProbe::period() const
{
    if (blocks_ == 0)
        return 0;
    // The spectrum from the correlations (symmetric: the lower half-plane mirrors the
    // upper), tapered so that the block edges do not ring.
    const double zero = static_cast<double>(correlation_[SHIFT]);
    const int periods = static_cast<int>(std::lround((LONGEST_PERIOD - SHORTEST_PERIOD) / PERIOD_STEP));
    std::vector<double> spectrum(static_cast<size_t>(periods) + 1, 0);
    for (int step = 0; step <= periods; ++step) {
        const double period = SHORTEST_PERIOD + step * PERIOD_STEP;
        double strongest = 0;
        for (int degrees = 0; degrees < 180; degrees += ANGLE_STEP) {
            const double angle = degrees * std::numbers::pi / 180;
            const double fx = std::cos(angle) / period;
            const double fy = std::sin(angle) / period;
            double power = 0;
            for (int dy = 0; dy <= SHIFT; ++dy)
                for (int dx = -SHIFT; dx <= SHIFT; ++dx) {
                    const double reach = std::sqrt(static_cast<double>(dx * dx + dy * dy)) / (SHIFT + 1);
                    if (reach >= 1)
                        continue;
                    const double taper = (1 - reach) * (dy == 0 ? 1 : 2);
                    const double value = static_cast<double>(
                        correlation_[static_cast<size_t>(dy) * SHIFTS_X + static_cast<size_t>(dx + SHIFT)]);
                    power += taper * value * std::cos(2 * std::numbers::pi * (fx * dx + fy * dy));
                }
            strongest = std::max(strongest, power);
        }
        spectrum[static_cast<size_t>(step)] = strongest;
    }
    // The highest peak inside the range: a rise at either end is the areas' edges or noise.
    double best = 0;
    double best_period = 0;
    for (int step = 1; step < periods; ++step) {
        const double value = spectrum[static_cast<size_t>(step)];
        if (value > best && value >= spectrum[static_cast<size_t>(step) - 1] &&
            value >= spectrum[static_cast<size_t>(step) + 1]) {
            best = value;
            best_period = SHORTEST_PERIOD + step * PERIOD_STEP;
        }
    }
    if (best < PEAK_SHARE * zero)
        return 0;
    return best_period;
}
