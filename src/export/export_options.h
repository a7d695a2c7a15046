#pragma once
// The command line of tavro-export.
#include <cstdint>
#include <string>
#include <vector>

#include "colour_files.h"
#include "tool_kit.h"

struct ExportOptions {
    std::string image_path;
    std::string result_path = CATEGORISER_RESULT_FILE;
    std::string out_dir;  // empty: the image's name without its extension, then "-categories"
    std::string colours_from;  // empty: the categories' colours from the image's own palette
    bool tiff = false;
    bool svg = false;
    // --clean: small pieces given to the category around them; --clean-size
    // sets the size (and implies --clean), 0 the default for the dpi.
    bool clean = false;
    int32_t clean_size = 0;
    bool gpkg = false;
    bool quiet = false;
};

// Fills `options` from the arguments (without the program name). For `wrong`,
// `error` is the one line that says what is amiss.
ToolCommand parse_export_options(const std::vector<std::string>& arguments, ExportOptions& options, std::string& error);

// The folder the files go to when --out is not given: in the current folder,
// the image's file name without its extension followed by "-categories".
std::string default_out_dir(const std::string& image_path);
