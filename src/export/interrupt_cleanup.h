#pragma once
// Ctrl+C, kill and a closed terminal end a run without leaving its
// temporary files in the output folder: the files not yet renamed are
// removed and the process ends with status 128 + the signal.
#include <string>
#include <vector>

// Takes over SIGINT, SIGTERM and SIGHUP for these temporary files. The
// list must not change while the handlers are in place.
void remove_on_signal(const std::vector<std::string>& temporary_paths);
// Gives the signals back their default action.
void stop_removing_on_signal();
