#pragma once
// What tavro-export prints: its usage, its version and its one-line
// refusals, all UTF-8.
#include <string>

// The exit statuses are the tools' own (tool_kit.h): 2 the image or the result
// is refused, 3 the folder or a file in it cannot be written.
#include "tool_kit.h"

std::string export_usage_text();
std::string export_version_text();

// "tavro-export: MESSAGE" and a line end on standard error.
void print_refusal(const std::string& message);
