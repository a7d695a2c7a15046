// The strips decoded ahead in their own thread: every row once and in order, whatever
// the number of slots and however slowly the caller takes them, and a failure handed on
// after the rows read before it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "case_name.h"
#include "scan_reader.h"
#include "strip_reader.h"

namespace {

uint8_t byte_of(int row, size_t at) { return static_cast<uint8_t>(row * 7 + static_cast<int>(at % 251)); }

// Rows whose bytes tell their row and place; from `failing_row` on, a failure.
class PatternScan final : public ScanReader {
public:
    PatternScan(int width, int height, int failing_row) : failing_row_(failing_row)
    {
        info_.width = width;
        info_.height = height;
    }
    int read_rows(std::span<uint8_t> rgb, int rows) override
    {
        const size_t row_bytes = static_cast<size_t>(info_.width) * 3;
        int done = 0;
        for (; done < rows && next_row_ < info_.height; ++done, ++next_row_) {
            if (next_row_ == failing_row_) {
                fail(ScanFailure::damaged, "row " + std::to_string(next_row_));
                return -1;
            }
            for (size_t i = 0; i < row_bytes; ++i)
                rgb[static_cast<size_t>(done) * row_bytes + i] = byte_of(next_row_, i);
        }
        return done;
    }
    bool rewind() override
    {
        next_row_ = 0;
        return true;
    }

private:
    int failing_row_;
    int next_row_ = 0;
};

struct StripCase {
    const char* name;
    int slots;
    int strip_rows;
    int failing_row; // -1: none
    bool slow_caller;
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

class Strips : public testing::TestWithParam<StripCase> {};

TEST_P(Strips, ComeInOrderWholeAndEndAsTheScanDoes)
{
    const StripCase& c = GetParam();
    constexpr int WIDTH = 5;
    constexpr int HEIGHT = 23;
    PatternScan scan(WIDTH, HEIGHT, c.failing_row);
    StripReader strips(scan, c.strip_rows, c.slots);
    const int rows_before_failure = c.failing_row < 0 ? HEIGHT : c.failing_row / c.strip_rows * c.strip_rows;
    int row = 0;
    for (;;) {
        if (c.slow_caller) // the decoder meanwhile fills every free slot
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int rows = 0;
        const std::span<const uint8_t> rgb = strips.next(rows);
        if (rows <= 0) {
            EXPECT_EQ(rows, c.failing_row < 0 ? 0 : -1);
            break;
        }
        EXPECT_EQ(rows, std::min(c.strip_rows, HEIGHT - row));
        ASSERT_EQ(rgb.size(), static_cast<size_t>(rows) * WIDTH * 3);
        for (int r = 0; r < rows; ++r)
            for (size_t i = 0; i < WIDTH * 3; ++i)
                ASSERT_EQ(rgb[static_cast<size_t>(r) * WIDTH * 3 + i], byte_of(row + r, i)) << "row " << row + r;
        row += rows;
    }
    EXPECT_EQ(row, rows_before_failure);
    if (c.failing_row >= 0) {
        EXPECT_EQ(scan.error().detail, "row " + std::to_string(c.failing_row));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Strips, testing::ValuesIn(std::vector<StripCase>{
    {"TwoSlots", 2, 4, -1, false},
    {"TwoSlotsSlowCaller", 2, 4, -1, true},
    {"EightSlotsSlowCaller", 8, 3, -1, true},
    {"MoreSlotsThanStrips", 8, 10, -1, true},
    {"OneRowStrips", 3, 1, -1, false},
    {"FailureInTheFifthStrip", 8, 3, 13, true},
    {"FailureInTheFirstStrip", 2, 4, 2, false},
}), case_name<StripCase>);

// Held to its slots however long the caller takes: a reader let go after its first strip
// has decoded at most `slots` strips, and its thread ends.
TEST(Strips, AreDecodedNoMoreThanTheSlotsAhead)
{
    constexpr int HEIGHT = 1000;
    PatternScan scan(5, HEIGHT, -1);
    {
        StripReader strips(scan, 2, 8);
        int rows = 0;
        strips.next(rows);
        EXPECT_EQ(rows, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<uint8_t> rest(5 * 3 * HEIGHT);
    EXPECT_GE(scan.read_rows(rest, HEIGHT), HEIGHT - 8 * 2);
}

}  // namespace
