/*
 * Turns environment variables into a PlatformSettings and brings the platform up from it.
 * read_platform_settings only parses and reports through its error text; platform_start applies
 * the result to the shared hub and ends the run itself on failure. Fonts and script are loaded
 * before a backend is created, so a failure there ends the run with no display to close.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console_text.h"
#include "headless_backend.h"
#include "input_script.h"
#include "mouse_driver.h"
#include "platform.h"
#include "sdl/sdl_backend.h"
#include "termination.h"
#include "video_adapter.h"

namespace {

// An empty variable counts as unset: TAVRO_VIDEO= keeps the default instead of being rejected as
// an unknown value.
const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Looks the backend up at exit time, so one put in later through platform_use_backend is the one
// that gets closed.
void close_display_at_exit()
{
    if (DisplayBackend* backend = platform_backend())
        backend->close();
}

}  // namespace

bool read_platform_settings(PlatformSettings& settings, std::string& error)
{
    settings = {};
    if (const char* input = setting("TAVRO_INPUT")) {
        settings.input_script = input;
        // A script implies a headless run. TAVRO_VIDEO is read after this, so TAVRO_INPUT together
        // with TAVRO_VIDEO=window still plays the script in a window.
        settings.video = VideoOutput::headless;
    }
    if (const char* value = setting("TAVRO_VIDEO")) {
        const std::string video_setting = value;
        if (video_setting == "window")
            settings.video = VideoOutput::window;
        else if (video_setting == "headless")
            settings.video = VideoOutput::headless;
        else {
            error = "TAVRO_VIDEO=" + video_setting + ": expected window or headless";
            return false;
        }
    }
    if (const char* value = setting("TAVRO_ADAPTER")) {
        const std::string adapter = value;
        if (adapter != "vga" && adapter != "ega" && adapter != "ega-mono" && adapter != "cga" && adapter != "mda" &&
            adapter != "none") {
            error = "TAVRO_ADAPTER=" + adapter + ": expected vga, ega, ega-mono, cga, mda or none";
            return false;
        }
        settings.adapter = adapter;
    }
    if (const char* value = setting("TAVRO_MOUSE")) {
        const std::string mouse = value;
        if (mouse != "none") {
            error = "TAVRO_MOUSE=" + mouse + ": the only setting is none";
            return false;
        }
        settings.mouse_present = false;
    }
    return true;
}

void platform_start(const PlatformSettings& settings)
{
    catch_termination_signals();
    // Stored in the hub first, so platform_settings() already answers with this run's values
    // during the steps below.
    platform_set_settings(settings);
    std::string error;
    if (!console_load_fonts(error)) {
        std::fprintf(stderr, "tavro: %s\n", error.c_str());
        platform_exit(3);
    }
    if (!settings.input_script.empty()) {
        InputScript script;
        if (!load_input_script(settings.input_script, script, error)) {
            std::fprintf(stderr, "tavro: %s\n", error.c_str());
            platform_exit(3);
        }
        platform_use_script(std::move(script));
    }
    mouse_driver.installed = settings.mouse_present;
    if (settings.video == VideoOutput::window)
        platform_use_backend(make_sdl_window_backend());
    else
        platform_use_backend(std::make_unique<HeadlessBackend>());
    std::atexit(close_display_at_exit);
}
