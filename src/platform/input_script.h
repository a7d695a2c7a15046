#pragma once
// The input script: keyboard and mouse input, screenshots and text dumps for
// scripted runs, one command a line (UTF-8; '#' starts a comment).
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

enum class ScriptCommandKind { keys, mouse, screenshot, text };

struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::keys;
    int line = 0;          // 1-based line of the script
    std::string bytes;     // keys: the bytes for the keyboard buffer
    int x = 0, y = 0, buttons = 0;  // mouse
    std::string path;      // screenshot, text
};

struct InputScript {
    std::vector<ScriptCommand> commands;
    size_t next = 0;
};

// Parses a whole script. On the first line that does not parse, returns
// false with "line N: what is wrong".
bool parse_input_script(std::string_view text, InputScript& script, std::string& error);
bool load_input_script(const std::string& path, InputScript& script, std::string& error);

bool script_finished(const InputScript& script);
// Carries out the next command when it can be carried out at this kind of
// poll (mouse commands only at a mouse read). Returns true when one ran.
bool run_next_script_command(InputScript& script, PollKind kind);
