#pragma once
// Messages under the view, on row 24 of the message area.
#include <cstddef>
#include <string>

// Prints a message on row 24, above the legend, where it stays until the
// next command clears the message area.
void report_on_row_24(const std::string& message);
// A message no longer than `columns`: a long file name loses its middle.
std::string fit_to_row(const std::string& prefix, const std::string& name, size_t columns);
