// One series run: every sheet imported into the reference's palette and exported with
// its result, a sheet per child at a time, the sheets kept apart: one that fails leaves
// none of its files and stops none of the others.
#pragma once

#include "series_options.h"

// The exit status: 0 every sheet done or skipped, 2 a sheet failed, 3 the folder cannot
// be made. A signal ends the children and then the run by that signal.
int run_series(const SeriesOptions& options);
