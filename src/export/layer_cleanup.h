#pragma once
// The clean-up of tavro-export --clean: the category rows as a map
// digitiser wants them. A stray piece (8-connected pixels of one category)
// too small to be a printed area, and a hole of that size inside an area,
// is given to the category around it; lines and lettering stay, however
// few their pixels.
//
// The rules, which depend only on the image and the options:
// - A piece is small when it has at most `size` pixels and the longer side
//   of its bounding box is shorter than `length`. Everything else is kept
//   as it is: a piece that reaches `length` in either direction is a line or
//   a letter, a piece of more than `size` pixels is an area.
// - A small piece goes to the category of the kept pieces it shares the
//   longest border with (pixel sides, 4-adjacent pairs), the lower category
//   number on a tie.
// - A small piece with no kept piece beside it (a dot inside a ring of other
//   small pieces) takes, by the same rule, the categories its small
//   neighbours were given; when none of them was given one either, it stays.
// - A small piece with no neighbour at all (the whole image) stays.
//
// Rows are cleaned a block of `block_rows` at a time, from the block's rows
// and `margin_rows()` rows above and below it, which hold every piece the
// rules can look at from inside the block: a small piece is shorter than
// `length`, and the decision about it looks two pieces away. So the rows
// are the same bytes whatever the block's height and however the rows are
// later batched, and memory grows with the image's width, never its height.
#include <cstdint>
#include <vector>

struct CleanupOptions {
    // At most this many pixels: a speck or a hole. By default the area of a
    // disc half a millimetre across at the image's dpi (27 pixels at 300
    // dpi): below the smallest area a map prints, above the specks a scan's
    // noise and the remnants of a halftone screen leave.
    int32_t size = 0;
    // A piece whose bounding box's longer side reaches this many pixels is
    // a line or lettering and is kept: twice the disc's diameter, rounded
    // up (1 mm at the default size).
    int32_t length = 0;
};

// The largest --clean-size taken: its window is some 700 rows.
inline constexpr int32_t CLEANUP_SIZE_LIMIT = 10000;
// The resolution taken when the header gives none (or two different ones).
inline constexpr int32_t CLEANUP_DPI_UNKNOWN = 300;

// The size and length for `size` pixels (1..CLEANUP_SIZE_LIMIT), or for the
// default at `dpi` when `size` is 0.
CleanupOptions cleanup_options(int32_t dpi, int32_t size);

// The rows above and below a block that its decisions may look at.
int32_t margin_rows(const CleanupOptions& options);

// The cleaning of one block of rows. Its scratch is kept from one block to
// the next: memory is some 16 bytes a run of equal pixels in the block and
// its margins, 28 a piece.
class BlockCleanup {
public:
    // `rows`: the category rows first_row .. end_row - 1 of an image of
    // `width` x `height`, which include the block's rows block_first ..
    // block_end - 1 and margin_rows() rows on either side (fewer at the
    // image's top and bottom). Writes the block's cleaned rows to `out`.
    void clean(const uint8_t* rows, int32_t width, int32_t height, int32_t first_row, int32_t end_row,
               int32_t block_first, int32_t block_end, const CleanupOptions& options, uint8_t* out);

private:
    struct Piece {
        int32_t pixels = 0;
        int32_t runs = 0;
        int32_t left = 0, right = 0, top = 0, bottom = 0;  // inclusive, rows from first_row
        uint8_t category = 0;
        bool small = false;
        int16_t given = -1;   // from its kept neighbours, or -1
        int16_t result = 0;   // the category it leaves with
    };
    // Runs of equal pixels, row after row; row r's are row_runs_[r] ..
    // row_runs_[r + 1] - 1.
    std::vector<int32_t> row_runs_;
    std::vector<int32_t> run_left_;
    std::vector<int32_t> run_end_;
    std::vector<uint8_t> run_category_;
    std::vector<int32_t> run_piece_;  // union-find parents, then the piece
    // The first run of the row above and below sharing a side with it, or -1.
    std::vector<int32_t> run_above_;
    std::vector<int32_t> run_below_;
    // The runs of each small piece: piece_runs_first_[p] ..
    // piece_runs_first_[p + 1] - 1 in piece_runs_.
    std::vector<int32_t> piece_runs_first_;
    std::vector<int32_t> piece_runs_;
    std::vector<int32_t> run_above_scratch_;
    int32_t width_ = 0;
    std::vector<Piece> pieces_;
    std::vector<int32_t> border_;     // by category, while one piece is judged
    std::vector<uint8_t> touched_;

    void find_runs(const uint8_t* rows, int32_t width, int32_t row_count);
    void join_rows(int32_t row_count);
    void measure_pieces(int32_t row_count, bool cut_above, bool cut_below, const CleanupOptions& options);
    int16_t longest_border(int32_t piece, bool second_round);
    void decide(int32_t block_top, int32_t block_bottom, const CleanupOptions& options);
};
