/*
 * Draws a one-line bar on standard error, going back over the same line whenever the whole
 * percentage changes.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int BAR_WIDTH = 40;
}

// A total of 0 or less becomes 1, so that update never divides by zero.
ProgressBar::ProgressBar(bool wanted, std::string label, int64_t total)
    : shown_(wanted && ::isatty(STDERR_FILENO) == 1), label_(std::move(label)), total_(total > 0 ? total : 1)
{
    update(0);
}

ProgressBar::~ProgressBar()
{
    if (shown_ && drawn_ >= 0)
        std::fputc('\n', stderr);
}

void ProgressBar::update(int64_t done)
{
    if (!shown_)
        return;
    const int percent = static_cast<int>(done * 100 / total_);
    if (percent == drawn_)
        return;
    drawn_ = percent;
    char bar[BAR_WIDTH + 1];
    // Rounded down: 49 percent gives 49 * 40 / 100 = 19 marks.
    const int filled = percent * BAR_WIDTH / 100;
    for (int i = 0; i < BAR_WIDTH; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[BAR_WIDTH] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d %%", label_.c_str(), bar, percent);
    std::fflush(stderr);
}
