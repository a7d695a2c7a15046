#pragma once
// The platform hub: settings from the environment, the display backend in
// use, the input script, and the one place every input poll passes through.
#include <memory>
#include <string>

#include "display_backend.h"

enum class VideoOutput { window, headless };

struct PlatformSettings {
    std::string input_script;      // TAVRO_INPUT; empty: live input
    VideoOutput video = VideoOutput::window;  // TAVRO_VIDEO
    std::string adapter = "vga";   // TAVRO_ADAPTER
    bool mouse_present = true;     // TAVRO_MOUSE=none makes it false
};

// Reads TAVRO_INPUT, TAVRO_VIDEO, TAVRO_ADAPTER and TAVRO_MOUSE. Returns false
// with a message for a value it does not know.
bool read_platform_settings(PlatformSettings& settings, std::string& error);

// Sets the platform up for a run: fonts, the input script (parsed in full:
// a line that does not parse ends the run with status 3), the backend.
// Ends the process with status 3 and a message on standard error when it
// cannot. Registers the platform's own clean-up at process exit.
void platform_start(const PlatformSettings& settings);
const PlatformSettings& platform_settings();
void platform_set_settings(const PlatformSettings& settings);

// Replaces the backend (tests, or the window backend once SDL is up).
void platform_use_backend(std::unique_ptr<DisplayBackend> backend);
DisplayBackend* platform_backend();

enum class PollKind { mouse_read, key_test, key_wait };

// One input poll of the program: ends the run first if a signal asked for
// that (termination.h); otherwise carries out the next script line that can
// be carried out at this kind of poll, lets the backend deliver input and
// show a changed frame, and, when nothing happened, waits a little instead
// of burning the processor. Ends the run (status 3) once a finished script
// has seen 10,000 polls in a row without a key being taken.
void platform_poll(PollKind kind);
// The keyboard tells the hub when a byte is taken from the buffer.
void platform_key_taken();
// True while input comes from a script (or a finished one). The backends
// then deliver no live keys or pointer moves of their own.
bool platform_scripted();
// Standard input, the live key source of a headless run, has ended.
void platform_live_input_ended();
// The script to run; used by platform_start and by tests.
void platform_use_script(struct InputScript script);

// Makes sure the screen can be shown, before the program asks anything of
// the user: a window backend reaches its display now. Ends the run with
// status 3 and the hint to run headless when it cannot.
void platform_reach_display();
// Ends the run with status 3: the window could not be opened, for `reason`,
// and a headless run would do without one.
[[noreturn]] void platform_display_failed(const std::string& reason);

// Presents the frame now if it changed (the backends pace it).
void platform_present(bool force = false);

// Ends the process through its exit handlers. The program's own end goes
// through here too, so that the handlers know the run is ending.
[[noreturn]] void platform_exit(int status);
bool platform_exiting();
