// The command line of tavro-series:
//   tavro-series [--jobs N] [--out DIR] [--descreen] [--clean] [--tiff] [--svg] [--gpkg]
//                --palette REF --result tavro.pr1 [--colours-from REF.pcx] [--force] [--quiet]
//                SHEET...
#pragma once

#include <string>
#include <vector>

#include "tool_kit.h"

struct SeriesOptions {
    int jobs = 0;  // 0: one per core this process may use
    std::string out_dir = ".";
    std::string palette;
    std::string result;
    std::string colours_from;
    // Passed on to the importer (descreen) and the exporter (the rest).
    bool descreen = false;
    bool clean = false;
    bool tiff = false;
    bool svg = false;
    bool gpkg = false;
    bool force = false;
    bool quiet = false;
    std::vector<std::string> sheets;
};

// For `wrong`, `error` is the one line that says what is amiss.
ToolCommand parse_series_command_line(int count, const char* const* arguments, SeriesOptions& options,
                                      std::string& error);

std::string series_usage_text();
std::string series_version_text();

// A sheet's name in the output folder: its file name without the extension.
std::string sheet_name(const std::string& path);
