#pragma once
// tavro-export from its command line to its exit status.
#include <string>
#include <vector>

// arguments without the program name; returns the exit status.
int run_export(const std::vector<std::string>& arguments);
