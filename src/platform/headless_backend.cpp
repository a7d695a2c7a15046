/*
 * Stands in for a window: present() copies each frame for later inspection, and pump() passes
 * bytes from standard input to keyboard_push(). open() switches a terminal to unbuffered, unechoed
 * input, and close() puts back the settings kept in saved_terminal. In a scripted run standard
 * input is left alone.
 */
#include "headless_backend.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "keyboard.h"
#include "platform.h"

namespace {
termios saved_terminal{};
}

bool HeadlessBackend::open(int width, int height, std::string&)
{
    width_ = width;
    height_ = height;
    // On a second open() without a close() the saved settings must stay; saving again would store
    // the raw ones.
    if (!open_ && !platform_scripted() && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
        // Keys typed at the terminal arrive one by one, unechoed, as on the
        // console.
        termios raw = saved_terminal;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        terminal_raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    open_ = true;
    return true;
}

void HeadlessBackend::present(const FrameView& frame)
{
    width_ = frame.width;
    height_ = frame.height;
    pixels_.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
    registers_.assign(frame.registers, frame.registers + frame.register_count);
    ++presents_;
}

bool HeadlessBackend::pump(int wait_ms)
{
    if (platform_scripted()) {
        return false;
    }
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0)
        return false;
    char bytes[64];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    // poll() reported the input ready, so no bytes here means its end or an error, not a quiet
    // keyboard.
    if (got <= 0) {
        platform_live_input_ended();
        return false;
    }
    keyboard_push(std::string_view(bytes, static_cast<size_t>(got)));
    return true;
}

void HeadlessBackend::close()
{
    if (terminal_raw_)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_raw_ = false;
    open_ = false;
}
