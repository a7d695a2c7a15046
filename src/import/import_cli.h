// The importer's command line:
//   tavro-import [--colours N | --palette REF] [--dither] [--descreen] [--screen LPI] [--quiet] INPUT OUTPUT.pcx
//   tavro-import --help | --version
#pragma once

#include <string>

#include "scan_colours.h"
#include "tool_kit.h"

constexpr int IMPORT_MIN_SCREEN_LPI = 20;
constexpr int IMPORT_MAX_SCREEN_LPI = 300;

struct ImportOptions {
    int colours = IMPORT_MAX_COLOURS;
    bool dither = false;
    bool descreen = false; // the halftone screen taken out before the colours are chosen
    int screen_lpi = 0;    // the screen's ruling when given (implies descreen); 0: found from the scan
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
