#include "keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform.h"
#include "termination.h"
#include "video_adapter.h"

namespace {

std::deque<uint8_t> buffer;

uint8_t take()
{
    const uint8_t byte = buffer.front();
    buffer.pop_front();
    platform_key_taken();
    return byte;
}

// One byte from the terminal without echo, the terminal restored afterwards.
// When standard input is not a terminal it is read as it stands. At its end
// no key can come any more: the run ends there, as at the end of an input
// script, rather than waiting for ever or going on with a key never typed.
uint8_t read_terminal_byte()
{
    std::fflush(stdout);
    termios saved{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    ssize_t got = -1;
    // A signal ends the wait; the terminal is set back before the run ends.
    while (wait_readable_or_termination(STDIN_FILENO)) {
        got = read(STDIN_FILENO, &byte, 1);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    const int read_error = errno;
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    end_run_if_asked();
    if (got != 1) {
        if (got == 0)
            std::fprintf(stderr, "standard input ended\n");
        else
            std::fprintf(stderr, "standard input cannot be read: %s\n", std::strerror(read_error));
        platform_exit(3);
    }
    return byte;
}

struct KeyName {
    std::string_view name;
    uint8_t first;
    uint8_t second;
    int count;  // 1: an ordinary key; 2: a prefix and a scan code
};

constexpr std::array<KeyName, 31> key_names{{
    {"Esc", 27, 0, 1},        {"Enter", 13, 0, 1},      {"Space", 32, 0, 1},
    {"Tab", 9, 0, 1},         {"Backspace", 8, 0, 1},   {"F1", 0, 59, 2},
    {"F2", 0, 60, 2},         {"F3", 0, 61, 2},         {"F4", 0, 62, 2},
    {"F5", 0, 63, 2},         {"F6", 0, 64, 2},         {"F7", 0, 65, 2},
    {"F8", 0, 66, 2},         {"F9", 0, 67, 2},         {"F10", 0, 68, 2},
    {"F11", 224, 133, 2},     {"F12", 224, 134, 2},     {"Up", 224, 72, 2},
    {"Down", 224, 80, 2},     {"Left", 224, 75, 2},     {"Right", 224, 77, 2},
    {"Home", 224, 71, 2},     {"End", 224, 79, 2},      {"PgUp", 224, 73, 2},
    {"PgDn", 224, 81, 2},     {"Ins", 224, 82, 2},      {"Del", 224, 83, 2},
    {"Ctrl+Home", 224, 119, 2}, {"Ctrl+End", 224, 117, 2},
    {"Ctrl+PgUp", 224, 132, 2}, {"Ctrl+PgDn", 224, 118, 2},
}};

}  // namespace

bool keyboard_bytes_for_name(std::string_view name, uint8_t bytes[2], int& count)
{
    for (const KeyName& key : key_names)
        if (key.name == name) {
            bytes[0] = key.first;
            bytes[1] = key.second;
            count = key.count;
            return true;
        }
    return false;
}

bool keyboard_hit()
{
    platform_poll(PollKind::key_test);
    return !buffer.empty();
}

uint8_t keyboard_read_byte()
{
    if (video.mode == TEXT_MODE && !platform_scripted() && buffer.empty())
        return read_terminal_byte();
    // Every turn is one poll, and the poll comes first: a script line due at
    // this key wait is carried out before the byte is taken.
    for (;;) {
        platform_poll(PollKind::key_wait);
        if (!buffer.empty())
            return take();
    }
}

void keyboard_push_byte(uint8_t byte)
{
    if (buffer.size() < KEYBOARD_BUFFER_CAPACITY)
        buffer.push_back(byte);
}

void keyboard_push(std::string_view bytes)
{
    for (const char c : bytes)
        keyboard_push_byte(static_cast<uint8_t>(c));
}

void keyboard_push_extended(uint8_t prefix, uint8_t scan_code)
{
    // A keystroke is two bytes here; both go in or neither.
    if (buffer.size() + 2 > KEYBOARD_BUFFER_CAPACITY)
        return;
    buffer.push_back(prefix);
    buffer.push_back(scan_code);
}

size_t keyboard_pending() { return buffer.size(); }

void keyboard_clear() { buffer.clear(); }
