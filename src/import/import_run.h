// One import from start to end: the scan opened, a colour pass, the palette chosen, a
// mapping pass written row by row into the PCX, the file put in place.
#pragma once

#include <cstdio>

#include "import_cli.h"
#include "progress_bar.h"
#include "tool_kit.h"

using ImportStatus = ToolStatus;

// Runs the import; any failure is one line on `errors`, and leaves no output file and
// no temporary file.
ImportStatus run_import(const ImportOptions& options, ProgressBar& progress, std::FILE* errors);
