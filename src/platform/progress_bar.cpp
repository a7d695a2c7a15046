/*
 * Draws a one-line progress bar that rewrites itself after a carriage return. A pass begins with
 * start, advance adds rows and redraws at a limited rate, and finish or interrupt ends the line.
 * While open_ is false, those last three do nothing.
 */
#include "progress_bar.h"

#include <algorithm>
#include <string>

namespace {

constexpr int BAR_CELLS = 30;

}  // namespace

void ProgressBar::start(const char* pass, int64_t total_rows, int width)
{
    if (!enabled_)
        return;
    // Only the pointer is kept, so the text must outlive the pass, including any resume.
    pass_ = pass;
    // At least 1, since draw divides by it.
    total_rows_ = std::max<int64_t>(1, total_rows);
    done_rows_ = 0;
    width_ = width;
    started_ = std::chrono::steady_clock::now();
    open_ = true;
    draw(started_);
}

void ProgressBar::advance(int64_t rows)
{
    if (!enabled_ || !open_)
        return;
    done_rows_ = std::min(total_rows_, done_rows_ + rows);
    const auto now = std::chrono::steady_clock::now();
    // Calls within 100 ms of the last drawing only add to the count.
    if (now - drawn_ >= std::chrono::milliseconds(1000 / REDRAWS_PER_SECOND))
        draw(now);
}

void ProgressBar::finish()
{
    if (!enabled_ || !open_)
        return;
    done_rows_ = total_rows_;
    draw(std::chrono::steady_clock::now());
    std::fputc('\n', out_);
    std::fflush(out_);
    open_ = false;
}

void ProgressBar::interrupt()
{
    if (!enabled_ || !open_)
        return;
    std::fputc('\n', out_);
    std::fflush(out_);
    open_ = false;
}

void ProgressBar::resume()
{
    // A finished pass has done_rows_ equal to total_rows_, so it is not reopened; a zero started_
    // means no pass has begun.
    if (!enabled_ || open_ || started_ == std::chrono::steady_clock::time_point{} || done_rows_ >= total_rows_)
        return;
    open_ = true;
    draw(std::chrono::steady_clock::now());
}

void ProgressBar::draw(std::chrono::steady_clock::time_point now)
{
    drawn_ = now;
    // Both round down: 50 of 200 rows give 25 % and 7 of 30 cells.
    const int percent = static_cast<int>(done_rows_ * 100 / total_rows_);
    const int filled = static_cast<int>(done_rows_ * BAR_CELLS / total_rows_);
    const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                            std::string(static_cast<size_t>(BAR_CELLS - filled), '.');
    if (width_ == 0) {
        // Things counted, not rows of pixels: how many of how many.
        std::fprintf(out_, "\r%s [%s] %3d %%  %lld из %lld", pass_, bar.c_str(), percent,
                     static_cast<long long>(done_rows_), static_cast<long long>(total_rows_));
        std::fflush(out_);
        return;
    }
    // Counted from start, so time spent interrupted lowers the average speed.
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double megapixels = static_cast<double>(done_rows_) * width_ / 1e6;
    const double speed = seconds > 0 ? megapixels / seconds : 0.0;
    std::fprintf(out_, "\r%s [%s] %3d %%  %6.1f Мпикс/с", pass_, bar.c_str(), percent, speed);
    std::fflush(out_);
}
