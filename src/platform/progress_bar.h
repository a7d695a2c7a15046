// The progress of each pass of a command-line tool on standard error, redrawn in place
// on one line: the pass, a bar, the percent done and megapixels a second. Only on a
// terminal and without --quiet; otherwise nothing at all is drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressBar {
public:
    // `enabled` false draws nothing. `out` is where the bar goes (standard error).
    ProgressBar(bool enabled, std::FILE* out) : enabled_(enabled), out_(out) {}

    // `width` 0: the rows are things counted (sheets), shown as "N из M" for the speed.
    void start(const char* pass, int64_t total_rows, int width);
    void advance(int64_t rows);
    // The pass complete: drawn at 100 % and the line ended.
    void finish();
    // Ends a bar line left open, before an error message is printed under it.
    void interrupt();
    // Draws an interrupted bar again on a line of its own, where it stood.
    void resume();

    // At most this many redraws a second.
    static constexpr int REDRAWS_PER_SECOND = 10;

private:
    void draw(std::chrono::steady_clock::time_point now);

    bool enabled_;
    std::FILE* out_;
    const char* pass_ = "";
    int64_t total_rows_ = 1;
    int64_t done_rows_ = 0;
    int width_ = 0;
    bool open_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point drawn_{};
};
