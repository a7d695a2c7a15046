// The halftone screen taken out of a scan's rows on their way to the census and the
// mapper: areas printed as dot or line screens become their even tint, while pixels of
// solid lines, lettering and other structures no screen explains keep their own colour.
//
// The filter is always given rows in top-to-bottom order, and there are never any gaps.
// It answers with the same rows, in the same order, `context_rows()` late (the last ones
// come from flush()), and every row it gives is the same bytes whatever the strip heights
// it was handed and whatever the number of threads: each output pixel is an integer
// function of the input within `context_rows()` of it, the image mirrored at its edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct DescreenOptions {
    // The width in pixels of the box that spans one screen period (see
    // box_for_screen_period); 0: no screen, the rows pass unchanged.
    int box = 0;
};

constexpr int DESCREEN_MIN_BOX = 2;
constexpr int DESCREEN_MAX_BOX = 8;

// The box for a screen of `period` pixels (2 to 8 at 300 dpi for 150 down to 40 lines an
// inch); 0 for a period of 0 (no screen).
int box_for_screen_period(double period);

class DescreenFilter {
public:
    DescreenFilter(int width, const DescreenOptions& options);

    // Rows from below the rows last given: `rgb` is rows * width * 3 bytes. The answer holds
    // the rows now complete (`rows_out` of them, maybe 0), valid until the next call.
    std::span<const uint8_t> filter_rows(std::span<const uint8_t> rgb, int rows, int& rows_out);
    // After the last input row: the rows still held back.
    std::span<const uint8_t> flush(int& rows_out);

    // How many rows each output row looks above and below itself.
    int context_rows() const { return context_; }

private:
    void emit(int end_row, int last_row);

    int width_;
    DescreenOptions options_;
    int context_ = 0;
    size_t row_bytes_;
    std::vector<uint8_t> held_; // input rows from first_held_ on
    int first_held_ = 0;
    int received_ = 0;
    int emitted_ = 0;
    std::vector<uint8_t> out_;
};

// The screen period of a scan from a look at its rows: dot or line screens at any angle
// show as a peak of the rows' spectrum, summed over blocks that hold texture. The same
// rows give the same answer on every machine.
class ScreenProbe {
public:
    explicit ScreenProbe(int width);

    // Rows in order from the top.
    void add_rows(std::span<const uint8_t> rgb, int rows);
    // True once enough textured blocks have been seen to answer.
    bool enough() const;
    // The period in pixels, 0 where no screen shows.
    double period() const;

private:
    void add_band();

    int width_;
    std::vector<uint8_t> band_;
    int band_rows_ = 0;
    int blocks_ = 0;
    std::vector<int64_t> correlation_;
};
