// Writing tavro.pr1, the categoriser's answer to the main program: the number of categories
// N, N lines "R G B" with the category colours, then the category number 1..N of each of the
// 256 palette indices; CR LF line ends, as DOS text files have them.
#pragma once

#include "categorise.h"

#include <string>

std::string format_result_file(const Categorisation& result);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that `path`
// holds either its old content or all of the new one, whenever the program is stopped.
// False with a message in `error` on failure; `path` is then left as it was.
bool replace_file(const std::string& path, const std::string& bytes, std::string& error);
