#include "layer_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace {

// Keeps parent[x] <= x: the root of a piece is its first run, top left.
int32_t find_root(std::vector<int32_t>& parent, int32_t run)
{
    while (parent[static_cast<size_t>(run)] != run) {
        auto& up = parent[static_cast<size_t>(run)];
        up = parent[static_cast<size_t>(up)];
        run = up;
    }
    return run;
}

void join(std::vector<int32_t>& parent, int32_t a, int32_t b)
{
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a < b)
        parent[static_cast<size_t>(b)] = a;
    else if (b < a)
        parent[static_cast<size_t>(a)] = b;
}

}  // namespace

CleanupOptions cleanup_options(int32_t dpi, int32_t size)
{
    const double pixels_a_mm = (dpi > 0 ? std::min(dpi, CLEANUP_DPI_MOST) : CLEANUP_DPI_UNKNOWN) / 25.4;
    CleanupOptions options;
    if (size <= 0) {
        const double across = 0.5 * pixels_a_mm;
        size = std::max(1, static_cast<int32_t>(std::lround(std::numbers::pi / 4 * across * across)));
    }
    options.size = std::min(size, CLEANUP_SIZE_LIMIT);
    options.length = std::max(2, static_cast<int32_t>(std::lround(1.0 * pixels_a_mm)));
    options.thickness = std::max(1, static_cast<int32_t>(std::lround(0.35 * pixels_a_mm)));
    options.gap = std::max(1, static_cast<int32_t>(std::lround(0.17 * pixels_a_mm)));
    return options;
}

int32_t CleanupOptions::line_run() const { return std::max(1, length - gap); }

int32_t CleanupOptions::span() const
{
    // Shorter than `length`, or shorter than size / thickness: a piece that
    // long and at least that thick would have more than `size` pixels.
    return std::max(length, (size + thickness - 1) / thickness);
}

// A small piece spans fewer than span() rows, its neighbours lie within
// span() rows of it, and theirs within span() more; the two rows more hold
// the sides of the outermost ones. Whatever reaches the margin's edge is
// then too tall to be small, and is kept as the whole image would keep it.
// Whether one of those runs on (runs_on) looks at most line_run() + gap - 1
// (length - 1) rows beyond it, down its column or drifting a row a column;
// length + gap rows hold that with room to spare.
int32_t margin_rows(const CleanupOptions& options) { return 3 * options.span() + 2 + options.length + options.gap; }

CategoryShapes::CategoryShapes(int32_t width)
    : width_(static_cast<size_t>(width)), outside_(width_ + 2 * PAD, 256), flags_(width_)
{
    for (std::vector<uint16_t>& r : rows_)
        r.assign(width_ + 2 * PAD, 256);
}

const uint16_t* CategoryShapes::row(int64_t y) const
{
    return y < 0 || y >= taken_ ? outside_.data() : rows_[static_cast<size_t>(y % 5)].data();
}

void CategoryShapes::add_row(const uint8_t* row)
{
    uint16_t* into = rows_[static_cast<size_t>(taken_ % 5)].data() + PAD;
    for (size_t x = 0; x < width_; ++x)
        into[x] = row[x];
    ++taken_;
    // Row taken_ - 1 is the second below the one it completes.
    if (taken_ >= 3)
        take_row(taken_ - 3);
}

std::bitset<256> CategoryShapes::line_categories()
{
    for (int64_t y = std::max<int64_t>(0, taken_ - 2); y < taken_; ++y)
        take_row(y);
    std::bitset<256> lines;
    for (size_t c = 0; c < 256; ++c) {
        const int64_t* n = counts_.data() + 4 * c;
        const auto pixels = static_cast<double>(n[0] + n[1] + n[2] + n[3]);
        const auto thin = static_cast<double>(n[1] + n[3]);
        const auto joined = static_cast<double>(n[2] + n[3]);
        lines[c] = pixels > 0 && thin >= LINE_THIN_SHARE * pixels && joined >= LINE_JOINED_SHARE * pixels;
    }
    return lines;
}

// A pixel's run along its row is 3 or longer when it has its category on
// both sides, or twice on one side; likewise down its column. It is thin
// when either run is shorter, joined when two or more of its 8 neighbours
// are of its category.
void CategoryShapes::take_row(int64_t y)
{
    const uint16_t* up2 = row(y - 2) + PAD;
    const uint16_t* up = row(y - 1) + PAD;
    const uint16_t* at = row(y) + PAD;
    const uint16_t* down = row(y + 1) + PAD;
    const uint16_t* down2 = row(y + 2) + PAD;
    uint8_t* flags = flags_.data();
    const auto n = static_cast<std::ptrdiff_t>(width_);
    for (std::ptrdiff_t x = 0; x < n; ++x) {
        const uint16_t c = at[x];
        const int l1 = at[x - 1] == c, l2 = at[x - 2] == c, r1 = at[x + 1] == c, r2 = at[x + 2] == c;
        const int u1 = up[x] == c, u2 = up2[x] == c, d1 = down[x] == c, d2 = down2[x] == c;
        const int along_row = (l1 & l2) | (l1 & r1) | (r1 & r2);
        const int down_column = (u1 & u2) | (u1 & d1) | (d1 & d2);
        const int same = l1 + r1 + u1 + d1 + (up[x - 1] == c) + (up[x + 1] == c) + (down[x - 1] == c) +
                         (down[x + 1] == c);
        flags[x] = static_cast<uint8_t>((1 - (along_row & down_column)) | (same >= 2 ? 2 : 0));
    }
    for (size_t x = 0; x < width_; ++x)
        ++counts_[4 * static_cast<size_t>(at[x]) + flags[x]];
}

// Whether the category of the thin piece `p` runs on from it to line_run():
// followed from each end of its longer side, a pixel of the category is
// looked for in the next column (row, when the piece runs down) on the row
// where it was last seen or one beside it; up to `gap` columns without one
// are crossed. The length is from the first column seen to the last.
bool BlockCleanup::runs_on(const Piece& p, const CleanupOptions& options) const
{
    const bool along_rows = p.right - p.left >= p.bottom - p.top;
    const int32_t along_end = along_rows ? width_ : row_count_;
    const int32_t across_end = along_rows ? row_count_ : width_;
    const auto at = [&](int32_t a, int32_t b) {
        const int32_t x = along_rows ? a : b, y = along_rows ? b : a;
        return rows_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    };
    const int32_t start = along_rows ? p.left : p.top;
    const int32_t end = along_rows ? p.right : p.bottom;
    const int32_t across_first = along_rows ? p.top : p.left;
    const int32_t across_last = along_rows ? p.bottom : p.right;
    const int32_t run = options.line_run();
    int32_t first = start, last = end;
    for (const int32_t step : {1, -1}) {
        const int32_t from = step > 0 ? end : start;
        // Where the piece ends: the middle of its category's pixels there.
        int32_t low = -1, high = -1;
        for (int32_t b = across_first; b <= across_last; ++b)
            if (at(from, b) == p.category) {
                if (low < 0)
                    low = b;
                high = b;
            }
        int32_t b = (low + high) / 2;
        int32_t seen = from;
        for (int32_t a = from + step; a >= 0 && a < along_end && last - first + 1 < run; a += step) {
            int32_t found = -1;
            for (const int32_t d : {0, -1, 1})
                if (b + d >= 0 && b + d < across_end && at(a, b + d) == p.category) {
                    found = b + d;
                    break;
                }
            if (found >= 0) {
                b = found;
                seen = a;
                (step > 0 ? last : first) = a;
            } else if ((a - seen) * step > options.gap) {
                break;
            }
        }
    }
    return last - first + 1 >= run;
}

void BlockCleanup::reserve(int32_t rows, int32_t width)
{
    const size_t most = static_cast<size_t>(rows) * static_cast<size_t>(width);
    row_runs_.reserve(static_cast<size_t>(rows) + 1);
    for (std::vector<int32_t>* runs : {&run_left_, &run_end_, &run_piece_, &run_above_, &run_below_, &piece_runs_,
                                      &piece_runs_first_, &piece_runs_next_})
        runs->reserve(most + 1);
    run_category_.reserve(most);
    pieces_.reserve(most);
    border_.reserve(256);
    touched_.reserve(256);
}

void BlockCleanup::find_runs(const uint8_t* rows, int32_t width, int32_t row_count)
{
    const auto w = static_cast<size_t>(width);
    // Counted first, so that the vectors take no more than they hold.
    size_t runs = 0;
    for (int32_t r = 0; r < row_count; ++r) {
        const uint8_t* row = rows + static_cast<size_t>(r) * w;
        runs += 1;
        for (size_t x = 1; x < w; ++x)
            runs += row[x] != row[x - 1];
    }
    row_runs_.resize(static_cast<size_t>(row_count) + 1);
    run_left_.resize(runs);
    run_end_.resize(runs);
    run_category_.resize(runs);
    size_t run = 0;
    for (int32_t r = 0; r < row_count; ++r) {
        row_runs_[static_cast<size_t>(r)] = static_cast<int32_t>(run);
        const uint8_t* row = rows + static_cast<size_t>(r) * w;
        size_t left = 0;
        for (size_t x = 1; x <= w; ++x) {
            if (x < w && row[x] == row[left])
                continue;
            run_left_[run] = static_cast<int32_t>(left);
            run_end_[run] = static_cast<int32_t>(x);
            run_category_[run] = row[left];
            ++run;
            left = x;
        }
    }
    row_runs_[static_cast<size_t>(row_count)] = static_cast<int32_t>(run);
}

// Runs of one category in neighbouring rows that touch, at a side or a
// corner, belong to one piece.
void BlockCleanup::join_rows(int32_t row_count)
{
    const size_t runs = run_left_.size();
    run_piece_.resize(runs);
    run_above_.assign(runs, -1);
    run_below_.assign(runs, -1);
    for (size_t i = 0; i < runs; ++i)
        run_piece_[i] = static_cast<int32_t>(i);
    for (int32_t r = 1; r < row_count; ++r) {
        const int32_t above_first = row_runs_[static_cast<size_t>(r - 1)];
        const int32_t above_end = row_runs_[static_cast<size_t>(r)];
        const int32_t end = row_runs_[static_cast<size_t>(r + 1)];
        int32_t above = above_first;
        for (int32_t run = above_end; run < end; ++run) {
            const int32_t left = run_left_[static_cast<size_t>(run)];
            const int32_t right = run_end_[static_cast<size_t>(run)];
            // Runs above that end before the column left of this one touch
            // neither it nor any run right of it.
            while (above < above_end && run_end_[static_cast<size_t>(above)] < left)
                ++above;
            for (int32_t k = above; k < above_end && run_left_[static_cast<size_t>(k)] <= right; ++k)
                if (run_category_[static_cast<size_t>(k)] == run_category_[static_cast<size_t>(run)])
                    join(run_piece_, run, k);
            // The first run above sharing a side with it.
            int32_t side = above;
            while (run_end_[static_cast<size_t>(side)] <= left)
                ++side;
            run_above_[static_cast<size_t>(run)] = side;
        }
        // And the first run below each run above.
        int32_t below = above_end;
        for (int32_t run = above_first; run < above_end; ++run) {
            while (run_end_[static_cast<size_t>(below)] <= run_left_[static_cast<size_t>(run)])
                ++below;
            run_below_[static_cast<size_t>(run)] = below;
        }
    }
}

void BlockCleanup::measure_pieces(int32_t row_count, bool cut_above, bool cut_below, const CleanupOptions& options)
{
    pieces_.clear();
    for (int32_t r = 0; r < row_count; ++r) {
        const bool cut = (r == 0 && cut_above) || (r == row_count - 1 && cut_below);
        for (int32_t run = row_runs_[static_cast<size_t>(r)]; run < row_runs_[static_cast<size_t>(r + 1)]; ++run) {
            // A run's parent comes before it and has its piece number by now.
            const int32_t parent = run_piece_[static_cast<size_t>(run)];
            int32_t piece = 0;
            if (parent == run) {
                piece = static_cast<int32_t>(pieces_.size());
                Piece& first = pieces_.emplace_back();
                first.left = run_left_[static_cast<size_t>(run)];
                first.right = run_end_[static_cast<size_t>(run)] - 1;
                first.top = first.bottom = r;
                first.category = run_category_[static_cast<size_t>(run)];
                first.small = true;
            } else {
                piece = run_piece_[static_cast<size_t>(parent)];
            }
            run_piece_[static_cast<size_t>(run)] = piece;
            Piece& p = pieces_[static_cast<size_t>(piece)];
            ++p.runs;
            p.pixels += run_end_[static_cast<size_t>(run)] - run_left_[static_cast<size_t>(run)];
            p.left = std::min(p.left, run_left_[static_cast<size_t>(run)]);
            p.right = std::max(p.right, run_end_[static_cast<size_t>(run)] - 1);
            p.bottom = r;
            // A piece cut by the margin's edge is taller than any small one.
            if (cut)
                p.small = false;
        }
    }
    piece_runs_first_.assign(pieces_.size() + 1, 0);
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        const int32_t longer_side = std::max(p.right - p.left, p.bottom - p.top) + 1;
        const bool thin = p.pixels <= longer_side * options.thickness;
        if (p.pixels > options.size || (thin && longer_side >= options.length))
            p.small = false;
        else if (p.small && thin && options.line_categories[p.category] && p.pixels >= LINE_PIECE_PIXELS &&
                 runs_on(p, options))
            p.small = false;
        p.result = p.category;
        piece_runs_first_[i + 1] = piece_runs_first_[i] + (p.small ? p.runs : 0);
    }
    // The runs of each small piece, in order.
    piece_runs_.resize(static_cast<size_t>(piece_runs_first_.back()));
    std::vector<int32_t>& next = piece_runs_next_;
    next.assign(piece_runs_first_.begin(), piece_runs_first_.end() - 1);
    for (size_t run = 0; run < run_piece_.size(); ++run) {
        const auto piece = static_cast<size_t>(run_piece_[run]);
        if (pieces_[piece].small)
            piece_runs_[static_cast<size_t>(next[piece]++)] = static_cast<int32_t>(run);
    }
}

// The category sharing the longest border with `piece`: in the first round
// that of its kept neighbours, in the second the one given to its small
// neighbours in the first; -1 when there is none.
int16_t BlockCleanup::longest_border(int32_t piece, bool second_round)
{
    const Piece& p = pieces_[static_cast<size_t>(piece)];
    const auto count_side = [&](int32_t run, int32_t sides) {
        const Piece& q = pieces_[static_cast<size_t>(run_piece_[static_cast<size_t>(run)])];
        if (&q == &p)
            return;
        const int16_t category = second_round ? (q.small ? q.given : int16_t{-1}) : (q.small ? int16_t{-1} : q.category);
        if (category < 0)
            return;
        if (border_[static_cast<size_t>(category)] == 0)
            touched_.push_back(static_cast<uint8_t>(category));
        border_[static_cast<size_t>(category)] += sides;
    };
    const auto runs_begin = piece_runs_.begin() + piece_runs_first_[static_cast<size_t>(piece)];
    const auto runs_end = piece_runs_.begin() + piece_runs_first_[static_cast<size_t>(piece) + 1];
    for (auto at = runs_begin; at != runs_end; ++at) {
        const int32_t run = *at;
        const int32_t left = run_left_[static_cast<size_t>(run)];
        const int32_t right = run_end_[static_cast<size_t>(run)];
        // Runs side by side in a row are of other categories.
        if (left > 0)
            count_side(run - 1, 1);
        if (right < width_)
            count_side(run + 1, 1);
        for (int32_t k : {run_above_[static_cast<size_t>(run)], run_below_[static_cast<size_t>(run)]}) {
            if (k < 0)
                continue;
            // The row's runs tile it, so the last one reaches past `right`.
            for (;; ++k) {
                const int32_t k_end = run_end_[static_cast<size_t>(k)];
                count_side(k, std::min(right, k_end) - std::max(left, run_left_[static_cast<size_t>(k)]));
                if (k_end >= right)
                    break;
            }
        }
    }
    int16_t best = -1;
    for (const uint8_t category : touched_) {
        const int32_t length = border_[category];
        if (best < 0 || length > border_[static_cast<size_t>(best)] || (length == border_[static_cast<size_t>(best)] && category < best))
            best = category;
    }
    for (const uint8_t category : touched_)
        border_[category] = 0;
    touched_.clear();
    return best;
}

void BlockCleanup::decide(int32_t block_top, int32_t block_bottom, const CleanupOptions& options)
{
    // First round: the small pieces of the block and those beside them.
    const int32_t near_top = block_top - options.span();
    const int32_t near_bottom = block_bottom + options.span();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (p.small && p.bottom >= near_top && p.top <= near_bottom)
            p.given = longest_border(static_cast<int32_t>(i), false);
    }
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (!p.small || p.bottom < block_top || p.top > block_bottom)
            continue;
        if (p.given >= 0) {
            p.result = p.given;
        } else {
            const int16_t around = longest_border(static_cast<int32_t>(i), true);
            if (around >= 0)
                p.result = around;
        }
    }
}

void BlockCleanup::clean(const uint8_t* rows, int32_t width, int32_t height, int32_t first_row, int32_t end_row,
                         int32_t block_first, int32_t block_end, const CleanupOptions& options, uint8_t* out)
{
    const int32_t row_count = end_row - first_row;
    width_ = width;
    rows_ = rows;
    row_count_ = row_count;
    border_.assign(256, 0);
    touched_.clear();
    find_runs(rows, width, row_count);
    join_rows(row_count);
    measure_pieces(row_count, first_row > 0, end_row < height, options);
    decide(block_first - first_row, block_end - 1 - first_row, options);
    const auto w = static_cast<size_t>(width);
    for (int32_t y = block_first; y < block_end; ++y) {
        const int32_t r = y - first_row;
        uint8_t* line = out + static_cast<size_t>(y - block_first) * w;
        for (int32_t run = row_runs_[static_cast<size_t>(r)]; run < row_runs_[static_cast<size_t>(r + 1)]; ++run)
            std::memset(line + run_left_[static_cast<size_t>(run)],
                        pieces_[static_cast<size_t>(run_piece_[static_cast<size_t>(run)])].result,
                        static_cast<size_t>(run_end_[static_cast<size_t>(run)] - run_left_[static_cast<size_t>(run)]));
    }
}
