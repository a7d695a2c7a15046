#pragma once
// The output folder and the messages of the files written into it. Files
// of other names than the run's own are never touched.
#include <string>

// Makes the folder (and the folders above it) when missing. False with
// `error` set when it cannot be made or is not a folder.
bool make_output_folder(const std::string& folder, std::string& error);

// "FILE: reason" for a failed write, the reason errno's, or `error_number`'s.
std::string write_error(const std::string& path);
std::string write_error(const std::string& path, int error_number);
