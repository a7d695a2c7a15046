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
// - A piece of a line category (`line_categories`) of two pixels or more,
//   as thin as a line but shorter, is a line too when its category runs on
//   from it to `line_run()` in all, followed along the piece's longer side
//   through gaps of up to `gap` pixels of other categories. A descreened
//   1-pixel line is broken by its own edge colours, which go to the tints'
//   categories, into pieces shorter than `length`; an area's category has
//   such thin pieces along every border (its edge colours), which would all
//   stay, and keeps the rule above.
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
// `span()` rows, the decision about it looks two pieces away, and whether
// a piece of a line category runs on looks up to `length` rows further
// (the margins hold `length` + `gap`).
// So the rows are the same bytes whatever the block's height and however
// the rows are later batched, and memory grows with the image's width,
// never its height.
#include <bitset>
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
    // 0.17 mm at the dpi (2 pixels at 300 dpi): the in-between colours a
    // descreen leaves across a 1-pixel line, which the gaps of a line
    // category's run may hold. Wider gaps join the dashes of a dashed line.
    int32_t gap = 0;
    // The categories whose thin pieces may run on through gaps: those of
    // lines (line_categories() of CategoryShapes); none by default.
    std::bitset<256> line_categories;

    // A small piece spans fewer rows (and columns) than this.
    int32_t span() const;
    // The run a line category's thin piece needs: `length` less one `gap`.
    // The run is measured between the first and the last pixel of the
    // category seen, and a broken line's ends are frayed by its edge
    // colours as its gaps are; at 300 dpi 10 pixels, where 12 left the
    // contour of a 75-line legend at F1 0.696 and 9 pushed a 50-line
    // legend's speckle over 2.
    int32_t line_run() const;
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

// Which categories are lines, from the rows before the clean-up, one at a
// time: a category is a line's when most of its pixels (LINE_THIN_SHARE)
// lie in a run of at most two pixels along their row or their column (the
// pixel is thin), and a quarter of them (LINE_JOINED_SHARE) have two or
// more 8-neighbours of their category, so that they lie along a line. A
// tint, the paper, lettering whose strokes are 3 px or more, a road are
// thick; the edge colours a descreen leaves around a letter's strokes are
// thin too, but lie as single pixels a gap apart, and would make a row of
// them run on beside every stroke (a category more, of a few pixels, on a
// sheet of five inks). Memory: five rows of two bytes a pixel.
inline constexpr double LINE_THIN_SHARE = 0.7;
inline constexpr double LINE_JOINED_SHARE = 0.25;
// A single pixel of a line category never runs on: the lone pixels such a
// category has beside a letter's strokes and among a coarse screen's
// remnants lie in a row a gap apart and would stay as specks, while a
// broken line's pieces are mostly longer (on a 150-line map 13 % fewer
// pieces are left, the contour's F1 the same).
inline constexpr int32_t LINE_PIECE_PIXELS = 2;

class CategoryShapes {
public:
    explicit CategoryShapes(int32_t width);
    // The rows from the top, each `width` category numbers.
    void add_row(const uint8_t* row);
    // After the last row.
    std::bitset<256> line_categories();

private:
    // Whether a pixel is thin or joined needs the two rows above and below
    // it: the last five rows, two columns of padding either side, the
    // padding (and the rows beyond the image) 256, which no category is.
    static constexpr size_t PAD = 2;
    size_t width_;
    std::vector<uint16_t> rows_[5];
    std::vector<uint16_t> outside_;
    int64_t taken_ = 0;  // rows added
    std::vector<uint8_t> flags_;
    // Pixels by category and flags: 4 x category + thin + 2 x joined.
    std::vector<int64_t> counts_ = std::vector<int64_t>(4 * 256);

    const uint16_t* row(int64_t y) const;
    void take_row(int64_t y);
};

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

    // The rows of the block and its margins, while cleaned.
    const uint8_t* rows_ = nullptr;
    int32_t row_count_ = 0;
    bool runs_on(const Piece& p, const CleanupOptions& options) const;
    void find_runs(const uint8_t* rows, int32_t width, int32_t row_count);
    void join_rows(int32_t row_count);
    void measure_pieces(int32_t row_count, bool cut_above, bool cut_below, const CleanupOptions& options);
    int16_t longest_border(int32_t piece, bool second_round);
    void decide(int32_t block_top, int32_t block_bottom, const CleanupOptions& options);
};
