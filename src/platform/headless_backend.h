#pragma once
// The display without a window: it keeps the last frame it was shown, with
// all its colour registers, so that tests and scripted runs can look at what
// a person would have seen. Live keys come from standard input, as bytes.
#include <memory>
#include <vector>

#include "display_backend.h"

class HeadlessBackend : public DisplayBackend {
public:
    bool open(int width, int height, std::string& error) override;
    void present(const FrameView& frame) override;
    bool pump(int wait_ms) override;
    int refresh_interval_ms() const override { return 0; }
    void close() override;

    // What the last present showed (cursor included).
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& last_pixels() const { return pixels_; }
    const std::vector<uint32_t>& last_registers() const { return registers_; }
    long presents() const { return presents_; }

private:
    bool open_ = false;
    bool terminal_raw_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<uint32_t> registers_;
    long presents_ = 0;
};
