#pragma once
// The command line of tavro-export.
#include <string>
#include <vector>

#include "colour_files.h"

struct ExportOptions {
    std::string image_path;
    std::string result_path = CATEGORISER_RESULT_FILE;
    std::string out_dir;  // empty: the image's name without its extension, then "-categories"
    bool tiff = false;
    bool svg = false;
    bool gpkg = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Fills `options` from the arguments (without the program name). False with
// `error` set when the command line cannot be used.
bool parse_export_options(const std::vector<std::string>& arguments, ExportOptions& options, std::string& error);

// The folder the files go to when --out is not given: in the current folder,
// the image's file name without its extension followed by "-categories".
std::string default_out_dir(const std::string& image_path);
