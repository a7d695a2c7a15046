// Command line of tavro.exe, kept apart from main() so that its answers can be tested:
// `tavro.exe INPUT OUTPUT`, as the main program runs it with tavro.pro and tavro.pr1.
#pragma once

#include <ostream>
#include <string>
#include <vector>

constexpr int CATEGORISER_OK = 0;
constexpr int CATEGORISER_BAD_ARGUMENTS = 1;
constexpr int CATEGORISER_BAD_INPUT = 2;    // input missing, unreadable or not usable
constexpr int CATEGORISER_WRITE_FAILED = 3; // the output could not be written; it is unchanged

// `tavro.exe --help` and `tavro.exe --version`: prints the usage or the version and licence
// to `out` and returns true; any other command line is left to run_categoriser.
bool print_categoriser_information(const std::vector<std::string>& args, std::ostream& out);

// args are the words after the program name. Messages go to `err`, each line starting with
// "tavro.exe: ". On any failure the output file is left as it was.
int run_categoriser(const std::vector<std::string>& args, std::ostream& err);

