#include "layer_cleanup.h"

#include <algorithm>
#include <cmath>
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
    return options;
}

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
int32_t margin_rows(const CleanupOptions& options) { return 3 * options.span() + 2; }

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
        const bool line = longer_side >= options.length && p.pixels <= longer_side * options.thickness;
        if (p.pixels > options.size || line)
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
