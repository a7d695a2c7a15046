#pragma once
// The seam between the virtual display adapter and whatever shows it to a
// person (a window) or to nobody (headless runs).
//
// Call order: reach() at most once, before anything else; open() when the
// program enters a graphics mode (and again on a
// change between graphics modes, without close() in between); then any
// number of pump() and present() calls, in any order; close() when the
// program returns to the text mode or ends. After close() only open() or
// destruction may follow. All calls come from the program's one thread.
#include <cstdint>
#include <string>

// One picture as the adapter holds it: palette indices plus colour registers.
struct FrameView {
    int width = 0;                        // 320 or 640
    int height = 0;                       // 200 or 350
    const uint8_t* pixels = nullptr;      // width * height indices, row-major
    const uint32_t* registers = nullptr;  // 0x00BBGGRR, 6 bits per component
    int register_count = 0;               // 256, or 16 on the 16-colour screen
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    // Finds out, before the program starts, whether the output can be shown
    // at all (a window needs a display). Returns false with a reason in
    // `error` when it cannot; the caller ends the program then.
    virtual bool reach(std::string& error)
    {
        (void)error;
        return true;
    }

    // Makes the output ready for frames of width x height. Returns false with
    // a reason in `error` when it cannot (no display, say); the caller ends
    // the program then.
    virtual bool open(int width, int height, std::string& error) = 0;

    // Shows `frame`, which already carries the mouse cursor if one is to be
    // seen. Only called after a successful open(). The frame's memory is the
    // caller's and is only valid during the call.
    virtual void present(const FrameView& frame) = 0;

    // Delivers pending user input into the keyboard buffer and the mouse
    // driver. When nothing is pending it waits up to wait_ms for the first
    // event (0: do not wait). Returns true when anything arrived. A request to
    // quit (the window closed) ends the program from inside this call.
    virtual bool pump(int wait_ms) = 0;

    // Shortest useful time between two presents, in milliseconds (the
    // display's refresh period; 0 when there is nothing to pace).
    virtual int refresh_interval_ms() const = 0;

    // Releases the output. Safe to call when not open.
    virtual void close() = 0;
};
