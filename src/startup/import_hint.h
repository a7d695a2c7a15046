#pragma once
// A scan that is not yet a PCX: when the image refused for its header is a
// PNG, TIFF or JPEG file, standard error says how to make a PCX of it.
#include <string>

// The command that makes a PCX of the scan at `path`: its name with the
// extension .pcx, where that is not the scan's own name; names that the
// shell would split or take apart are quoted.
std::string import_command_for(const std::string& path);

// Prints the hint after the refusal's own message; nothing for other files.
void hint_importer_for(const std::string& path);
