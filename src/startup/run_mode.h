#pragma once
// The mode letter of the command line (the display type chosen at start is
// in src/image, display_type.h, beside the renderer that reads it).
#include <cstdint>

// The first character of the fifth argument, or 0. Only 'C', 'P' and 'D'
// mean anything; every other value behaves like 0.
using RunMode = uint8_t;
extern RunMode run_mode;

// 'C' and 'D': F5 writes no tavro.pro and does not run tavro.exe.
bool skips_categoriser(RunMode mode);
// 'P' and 'D': F5 does not open the colour editor.
bool skips_colour_editor(RunMode mode);
