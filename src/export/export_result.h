#pragma once
// tavro.pr1 for the export: refused unless it is whole and every palette
// index has a category of the file, then read by the editor's own reader.
#include <string>

#include "colour_files.h"

// True with `result` filled when the file holds its count (1..80), that many
// colour lines of three numbers and 256 category lines each naming a
// category 1..N, line by line as the editor reads them. Otherwise false with
// `error` saying what is wrong.
bool read_export_result(const std::string& path, CategorySet& result, std::string& error);
