/*
 * Maps the mode letter to the F5 steps it skips.
 */
#include "run_mode.h"

RunMode run_mode = 0;

bool skips_categoriser(RunMode mode) { return mode == 'C' || mode == 'D'; }
bool skips_colour_editor(RunMode mode) { return mode == 'P' || mode == 'D'; }
