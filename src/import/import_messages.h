// What the importer says is wrong, in its users' words: each the tail of the one line
// "tavro-import: FILE: ..." on standard error.
#pragma once

#include <string>

#include "scan_reader.h"

std::string input_problem(const ScanError& error);

// The output could not be made or written; `error_number` is the errno.
std::string output_problem(int error_number);
