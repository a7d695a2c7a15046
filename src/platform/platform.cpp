#include "platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "input_script.h"
#include "mouse_driver.h"
#include "termination.h"
#include "video_adapter.h"

namespace {

// How long an idle poll may sleep. An event ends the sleep at once, so this
// bounds only how often a program with nothing to do wakes up; a frame that
// waits for the display's next refresh shortens it.
constexpr int IDLE_WAIT_MS = 50;
// Polls after the end of the input without a key taken before the run ends.
constexpr long IDLE_POLLS_AFTER_INPUT = 10000;

struct Hub {
    PlatformSettings settings;
    std::unique_ptr<DisplayBackend> backend;
    InputScript script;
    bool scripted = false;
    bool live_input_ended = false;
    long idle_polls = 0;
    bool exiting = false;
    std::chrono::steady_clock::time_point last_present{};
    std::vector<uint8_t> composed;
};

Hub& hub()
{
    // Never destroyed: the exit handlers may still poll or present.
    static Hub* instance = new Hub;
    return *instance;
}

bool input_exhausted()
{
    Hub& h = hub();
    return h.scripted ? script_finished(h.script) : h.live_input_ended;
}

}  // namespace

const PlatformSettings& platform_settings() { return hub().settings; }
void platform_set_settings(const PlatformSettings& settings) { hub().settings = settings; }

void platform_use_backend(std::unique_ptr<DisplayBackend> backend)
{
    if (hub().backend)
        hub().backend->close();
    hub().backend = std::move(backend);
}

DisplayBackend* platform_backend() { return hub().backend.get(); }

void platform_use_script(InputScript script)
{
    hub().script = std::move(script);
    hub().scripted = true;
    hub().idle_polls = 0;
}

bool platform_scripted() { return hub().scripted; }

void platform_live_input_ended() { hub().live_input_ended = true; }

void platform_key_taken() { hub().idle_polls = 0; }

void platform_present(bool force)
{
    Hub& h = hub();
    if (!h.backend || video.mode == TEXT_MODE || (!video.changed && !force))
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - h.last_present < std::chrono::milliseconds(h.backend->refresh_interval_ms()))
        return;
    // The cursor is laid over a copy, never into the frame buffer, so that
    // reading the screen never sees it.
    h.composed = video.frame;
    if (mouse_cursor_visible())
        mouse_draw_cursor(h.composed.data(), video.width, video.height, video.mode == EGA_MODE ? 0x0F : 0xFF);
    FrameView frame;
    frame.width = video.width;
    frame.height = video.height;
    frame.pixels = h.composed.data();
    frame.registers = video.registers.data();
    frame.register_count = video.mode == EGA_MODE ? 16 : 256;
    h.backend->present(frame);
    video.changed = false;
    h.last_present = now;
}

void platform_reach_display()
{
    std::string error;
    if (hub().backend && !hub().backend->reach(error))
        platform_display_failed(error);
}

void platform_display_failed(const std::string& reason)
{
    std::fprintf(stderr,
                 "tavro: cannot open the window: %s\n"
                 "tavro: set TAVRO_VIDEO=headless to run without a window\n",
                 reason.c_str());
    platform_exit(3);
}

bool platform_exiting() { return hub().exiting; }

void platform_poll(PollKind kind)
{
    end_run_if_asked();
    Hub& h = hub();
    bool happened = h.scripted && run_next_script_command(h.script, kind);
    if (h.backend && video.mode != TEXT_MODE) {
        platform_present();
        int wait_ms = happened || h.scripted ? 0 : IDLE_WAIT_MS;
        if (wait_ms > 0 && video.changed) {
            const auto since = std::chrono::steady_clock::now() - h.last_present;
            const auto due = std::chrono::milliseconds(h.backend->refresh_interval_ms()) - since;
            wait_ms = static_cast<int>(
                std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(due).count(), 1, IDLE_WAIT_MS));
        }
        happened = h.backend->pump(wait_ms) || happened;
    }
    if (happened) {
        h.idle_polls = 0;
        return;
    }
    // A finished script, or one whose next line is a mouse line that the
    // program never reads, would otherwise leave the run waiting for ever.
    const bool stuck = h.scripted && !script_finished(h.script);
    if ((stuck || input_exhausted()) && ++h.idle_polls >= IDLE_POLLS_AFTER_INPUT) {
        if (stuck)
            std::fprintf(stderr, "input script stuck at line %d: the program reads no mouse\n",
                         h.script.commands[h.script.next].line);
        else
            std::fprintf(stderr, h.scripted ? "input script ended\n" : "standard input ended\n");
        platform_exit(3);
    }
}

void platform_exit(int status)
{
    hub().exiting = true;
    std::fflush(stdout);
    std::exit(status);
}
