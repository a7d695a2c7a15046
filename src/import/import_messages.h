// What the importer says is wrong, in its users' words: each the tail of the one line
// "tavro-import: FILE: ..." on standard error.
#pragma once

#include <string>

#include "scan_reader.h"
#include "tool_kit.h"  // output_problem

std::string input_problem(const ScanError& error);
