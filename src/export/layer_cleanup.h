#pragma once
// The clean-up of tavro-export --clean: the category rows as a map
// digitiser wants them. A stray piece (8-connected pixels of one category)
// too small to be a printed area, and a hole of that size inside an area,
// is given to the category around it; lines and lettering stay, however
// few their pixels.
//
// The rules, which depend only on the image and the options:
// - A piece is small when it has at most `size` pixels and is no line: a
//   line (or a letter) is a piece whose bounding box's longer side reaches
//   `length` and which is on average at most `thickness` pixels thick (its
//   pixels over that side). Everything else is kept as it is.
// - A small piece goes to the category of the kept pieces it shares the
//   longest border with (pixel sides, 4-adjacent pairs), the lower category
//   number on a tie.
// - A small piece with no kept piece beside it (a dot inside a ring of other
//   small pieces) takes, by the same rule, the categories its small
//   neighbours were given; when none of them was given one either, it stays.
// - A small piece with no neighbour at all (the whole image) stays.
//
// Rows are cleaned a block of rows at a time, from the block's rows and
// `margin_rows()` rows above and below it, which hold every piece the rules
// can look at from inside the block: a small piece spans fewer than
// `span()` rows, and the decision about it looks two pieces away. So the
// rows are the same bytes whatever the block's height and however the rows
// are later batched, and memory grows with the image's width, never its
// height.
#include <cstdint>
#include <vector>

struct CleanupOptions {
    // At most this many pixels: a speck or a hole. By default the area of a
    // disc half a millimetre across at the image's dpi (27 pixels at 300
    // dpi): below the smallest area a map prints, above the specks a scan's
    // noise and the remnants of a halftone screen leave.
    int32_t size = 0;
    // 1 mm at the dpi (12 pixels at 300 dpi): the smallest lettering a map
    // prints is some 1.5 mm tall, and a stroke shorter than this is a speck.
    int32_t length = 0;
    // 0.35 mm at the dpi (4 pixels at 300 dpi): a line or a letter's stroke
    // is thinner. It matters only for a size above thickness x length
    // pixels (48 at 300 dpi): a piece of `size` pixels or fewer and `length`
    // long is thinner still.
    int32_t thickness = 0;

    // A small piece spans fewer rows (and columns) than this.
    int32_t span() const;
};

// The largest --clean-size taken: at 300 dpi its margins are 752 rows.
inline constexpr int32_t CLEANUP_SIZE_LIMIT = 1000;
// The resolution taken when the header gives none (or two different ones).
inline constexpr int32_t CLEANUP_DPI_UNKNOWN = 300;
// A header's resolution above this is taken as this. The rows held around
// each block grow with the dpi (a line is 1 mm long), and a header saying
// 27000 dpi, which no map scanner makes, would have every block of 128 rows
// cleaned with thousands of rows around it.
inline constexpr int32_t CLEANUP_DPI_MOST = 2400;

// The rules at `dpi` (CLEANUP_DPI_UNKNOWN when 0 or less), with the size
// `size` (1..CLEANUP_SIZE_LIMIT) or, when 0, the default at that dpi.
CleanupOptions cleanup_options(int32_t dpi, int32_t size);

// The rows above and below a block that its decisions may look at.
int32_t margin_rows(const CleanupOptions& options);

// The cleaning of one block of rows. Its scratch is kept from one block to
// the next: memory is some 25 bytes a run of equal pixels in the block and
// its margins, and 40 a piece.
class BlockCleanup {
public:
    // Takes room once for blocks and margins of up to `rows` rows of `width`
    // pixels, as many runs and pieces as they can hold. Untouched room costs
    // address space only: resident memory is what the blocks use, and it
    // stays the same whatever the order the threads take them in.
    void reserve(int32_t rows, int32_t width);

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
    std::vector<int32_t> piece_runs_next_;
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
