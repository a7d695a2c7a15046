// The importer's command line:
//   tavro-import [--colours N | --palette REF] [--dither] [--quiet] INPUT OUTPUT.pcx
//   tavro-import --help | --version
#pragma once

#include <string>

#include "scan_colours.h"
#include "tool_kit.h"

struct ImportOptions {
    int colours = IMPORT_MAX_COLOURS;
    bool dither = false;
    bool quiet = false;
    std::string palette;  // empty: a palette is chosen for the scan
    std::string input;
    std::string output;
};

using ImportCommand = ToolCommand;

// Reads the arguments; for `wrong`, `error` is the one line that says what is amiss.
ImportCommand parse_import_command_line(int count, const char* const* arguments, ImportOptions& options,
                                        std::string& error);

// The texts of --help and --version, UTF-8.
std::string import_usage_text();
std::string import_version_text();
