#include "import_hint.h"

#include <cstdio>

#include "cp866_literal.h"
#include "scan_format.h"
#include "text/cp866.h"

namespace {

// A name as the shell takes it: in single quotes unless it needs none.
std::string shell_word(const std::string& name)
{
    const bool plain = !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                              "0123456789._/+-,:@%") == std::string::npos;
    if (plain)
        return name;
    std::string quoted = "'";
    for (const char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string import_command_for(const std::string& path)
{
    const size_t name_start = path.find_last_of('/') + 1;
    const size_t dot = path.find_last_of('.');
    std::string output = dot != std::string::npos && dot > name_start ? path.substr(0, dot) + ".pcx" : path + ".pcx";
    if (output == path)
        output = path + ".pcx";
    // A name that looks like an option is taken as a name after "--".
    const std::string options_end = !path.empty() && path[0] == '-' ? "-- " : "";
    return "tavro-import " + options_end + shell_word(path) + " " + shell_word(output);
}

void hint_importer_for(const std::string& path)
{
    const ScanFormat format = scan_format_of_file(path);
    // Only scans in the other formats are pointed to the importer: said of a
    // PCX, "an image in PCX; tavro-import makes a PCX of it" would make no sense.
    if (format == ScanFormat::unknown || format == ScanFormat::pcx)
        return;
    // The program's texts are code page 866; the terminal shows UTF-8. The
    // file name came from the terminal and stays as it is.
    const std::string text = "tavro: " + path + cp866_to_utf8(CP866(" - это изображение ")) + scan_format_name(format) +
                             cp866_to_utf8(CP866("; PCX из него делает ")) + import_command_for(path) + "\n";
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
}
