#pragma once
// In-process set-up for tests of the interactive parts: a headless 320 x 200
// screen, the mouse driver reset, and input from an inline script.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "headless_backend.h"
#include "input_script.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "platform.h"
#include "video_adapter.h"

inline void start_scripted_screen(const std::string& script_text, int mode = VGA_MODE)
{
    platform_use_backend(std::make_unique<HeadlessBackend>());
    set_display_mode(mode);
    mouse_driver.installed = true;
    mouse_reset();
    keyboard_clear();
    InputScript script;
    std::string error;
    ASSERT_TRUE(parse_input_script(script_text, script, error)) << error;
    platform_use_script(std::move(script));
}
