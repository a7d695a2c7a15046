// Command line of tavro-pcxgen, kept apart from main() so that its answers can be tested.
#pragma once

#include <ostream>
#include <string>
#include <vector>

constexpr int PCXGEN_OK = 0;
constexpr int PCXGEN_WRITE_FAILED = 1;
constexpr int PCXGEN_BAD_ARGUMENTS = 2;
// The reader treats header words as signed, so both the size and the even-rounded scan line
// must stay at or below 32767.
constexpr int PCXGEN_MAX_SIDE = 32767;

// args are the words after the program name: KIND WIDTH HEIGHT SEED OUT.pcx.
// Returns the exit status; messages go to `err`.
int run_pcxgen(const std::vector<std::string>& args, std::ostream& err);
