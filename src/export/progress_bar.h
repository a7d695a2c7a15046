#pragma once
// A progress bar on standard error, drawn only when that is a terminal and
// it is wanted; otherwise nothing at all. Its line is ended when it goes,
// so that a message after it stands on a line of its own.
#include <cstdint>
#include <string>

class ProgressBar {
public:
    ProgressBar(bool wanted, std::string label, int64_t total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void update(int64_t done);

private:
    bool shown_ = false;
    std::string label_;
    int64_t total_ = 1;
    int drawn_ = -1;  // the last percentage drawn
};
