#pragma once
// Writing a file whole or not at all, for every file the programs write
// under a fixed name (tavro.pro, tavro.pr1, tavronew.etl).
#include <string>
#include <string_view>

// Writes `bytes` to a new file in the folder of `path` and renames it over
// `path`, so that `path` always holds either its old contents or all of the
// new ones. The new file keeps the old one's permissions. A name that is a
// symbolic link has the file it points to replaced; a name that is not a
// regular file (a device, a pipe, a folder) is refused, never replaced.
// False, with `path` as it was and nothing left behind, when any step
// fails; then `error`, when given, says which step and why.
bool replace_file_contents(const std::string& path, std::string_view bytes, std::string* error = nullptr);
