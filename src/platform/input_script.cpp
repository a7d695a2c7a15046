/*
 * Parses a script of typed keys, mouse events and screen dumps into a list of commands, then plays
 * them back one at a time. load_input_script() reads the file, and parse_input_script() hands each
 * line to parse_line(), which appends commands or stops the parse with a numbered message. In
 * playback each call of run_next_script_command() carries out at most one command, and script.next
 * keeps the position. Mouse commands wait until the program reads the mouse.
 */
#include "input_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "console_text.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "screenshot.h"
#include "text/cp866.h"

namespace {

std::string_view trim(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Everything from a '#' that starts a word on is a comment.
std::string_view strip_comment(std::string_view s)
{
    // A '#' inside a word stays: "a#b" is kept whole, while "10 #x" becomes "10 " with its blank.
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
            return s.substr(0, i);
    return s;
}

std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool parse_int(std::string_view word, int& value)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    // The whole word has to be the number: "12a" stops at the a and fails, as do an empty word,
    // "+5" and a value too large for int.
    return result.ec == std::errc() && result.ptr == end;
}

bool fail(int line, const std::string& what, std::string& error)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool parse_line(std::string_view raw, int line, InputScript& script, std::string& error)
{
    std::string_view text = raw;
    const size_t lead = text.find_first_not_of(" \t");
    if (lead == std::string_view::npos || text[lead] == '#')
        return true;
    text.remove_prefix(lead);
    const size_t space = text.find_first_of(" \t");
    const std::string_view verb = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);

    ScriptCommand command;
    command.line = line;
    if (verb == "type") {
        // The rest of the line after one blank, exactly as it stands.
        bool all_mapped = true;
        // After two blanks the second one is typed. A '#' is typed as well, since comments are
        // stripped only for the verbs further down.
        command.bytes = utf8_to_cp866(rest, &all_mapped);
        if (!all_mapped)
            return fail(line, "type: a character that code page 866 does not have", error);
        if (command.bytes.empty())
            return fail(line, "type: nothing to type", error);
        script.commands.push_back(command);
        return true;
    }
    if (verb == "screenshot" || verb == "text") {
        // Blanks and '#' inside the name belong to it; only the ends are trimmed.
        const std::string_view path = trim(rest);
        if (path.empty())
            return fail(line, std::string(verb) + ": a file name is needed", error);
        command.kind = verb == "text" ? ScriptCommandKind::text : ScriptCommandKind::screenshot;
        command.path = std::string(path);
        script.commands.push_back(command);
        return true;
    }

    const auto args = words(strip_comment(rest));
    if (verb == "key") {
        if (args.empty())
            return fail(line, "key: a key name is needed", error);
        // The names on one line form a single command, so their bytes reach the keyboard buffer in
        // one push. One unknown name rejects the whole line.
        for (const auto name : args) {
            uint8_t bytes[2];
            int count = 0;
            if (!keyboard_bytes_for_name(name, bytes, count))
                return fail(line, "key: unknown key name '" + std::string(name) + "'", error);
            command.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        }
        script.commands.push_back(command);
        return true;
    }
    if (verb == "byte") {
        if (args.empty())
            return fail(line, "byte: a value is needed", error);
        for (const auto word : args) {
            int value = 0;
            // The range is checked before the cast to char, which would turn 256 into 0.
            if (!parse_int(word, value) || value < 0 || value > 255)
                return fail(line, "byte: '" + std::string(word) + "' is not a number from 0 to 255", error);
            command.bytes.push_back(static_cast<char>(value));
        }
        script.commands.push_back(command);
        return true;
    }
    if (verb == "mouse" || verb == "click") {
        const size_t wanted = verb == "mouse" ? 3 : 2;
        int values[3] = {0, 0, 0};
        if (args.size() != wanted)
            return fail(line, std::string(verb) + (wanted == 3 ? ": X Y B expected" : ": C R expected"), error);
        for (size_t i = 0; i < wanted; ++i)
            if (!parse_int(args[i], values[i]))
                return fail(line, std::string(verb) + ": '" + std::string(args[i]) + "' is not a number", error);
        command.kind = ScriptCommandKind::mouse;
        if (verb == "mouse") {
            if (values[2] < 0 || values[2] > 7)
                return fail(line, "mouse: the button mask is 0 to 7", error);
            command.x = values[0];
            command.y = values[1];
            command.buttons = values[2];
            script.commands.push_back(command);
            return true;
        }
        // A click is a press and a release at screen column C, row R. The
        // doubling may not wrap: a column far to the right stays far to the
        // right, and the mouse limits then hold it at the edge.
        command.x = static_cast<int>(std::clamp<int64_t>(2 * int64_t{values[0]}, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
        command.y = values[1];
        command.buttons = 1;
        // Two commands rather than one, because each run carries out one: one mouse read sees the
        // button down, a later one sees it up. "click 100 50" gives 200, 50 with mask 1 and then
        // the same place with mask 0.
        script.commands.push_back(command);
        command.buttons = 0;
        script.commands.push_back(command);
        return true;
    }
    return fail(line, "unknown command '" + std::string(verb) + "'", error);
}

}  // namespace

bool parse_input_script(std::string_view text, InputScript& script, std::string& error)
{
    // Also resets next, so a reused object plays from its first command. When a line fails, the
    // commands parsed before it stay in script.
    script = {};
    int line = 0;
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        // Without a final line feed end is npos, and this call and the next then take the whole
        // rest.
        std::string_view current = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // With CR LF line ends the CR would otherwise be typed or become part of a file name.
        if (!current.empty() && current.back() == '\r')
            current.remove_suffix(1);
        if (!parse_line(current, line, script, error))
            return false;
    }
    return true;
}

bool load_input_script(const std::string& path, InputScript& script, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the input script " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!parse_input_script(text.str(), script, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool script_finished(const InputScript& script) { return script.next >= script.commands.size(); }

bool run_next_script_command(InputScript& script, PollKind kind)
{
    if (script_finished(script))
        return false;
    const ScriptCommand& command = script.commands[script.next];
    // A mouse command is held back until the mouse is read, and so is everything after it, since
    // next stays put. False here means that nothing ran, not that the script is done;
    // script_finished() tells that.
    if (command.kind == ScriptCommandKind::mouse && kind != PollKind::mouse_read)
        return false;
    // Advanced before the work, so a screenshot or text file that cannot be written is reported
    // and passed over, not tried again.
    ++script.next;
    switch (command.kind) {
    case ScriptCommandKind::keys:
        keyboard_push(command.bytes);
        break;
    case ScriptCommandKind::mouse:
        // The position goes first, so that the button change happens at the new place.
        mouse_pointer_moved(command.x, command.y);
        mouse_buttons_changed(command.buttons);
        break;
    case ScriptCommandKind::screenshot: {
        std::string error;
        if (!write_screenshot_png(command.path, error))
            std::fprintf(stderr, "tavro: input script line %d: %s\n", command.line, error.c_str());
        break;
    }
    case ScriptCommandKind::text: {
        std::FILE* out = std::fopen(command.path.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "tavro: input script line %d: cannot write %s\n", command.line,
                         command.path.c_str());
            break;
        }
        const std::string text = console_visible_text();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        break;
    }
    }
    return true;
}
