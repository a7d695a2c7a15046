#pragma once
// The mode letter of the command line and the display type chosen at start.
#include <cstdint>

#include "pcx_kit.h"

// The first character of the fifth argument, or 0. Only 'C', 'P' and 'D'
// mean anything; every other value behaves like 0.
using RunMode = uint8_t;
extern RunMode run_mode;

// 'C' and 'D': F5 writes no tavro.pro and does not run tavro.exe.
bool skips_categoriser(RunMode mode);
// 'P' and 'D': F5 does not open the colour editor.
bool skips_colour_editor(RunMode mode);

// 8 VGA 320x200x256, 5 EGA 640x350x16, 4 EGA 640x350x2 on a monochrome
// display, 1 CGA 640x200x2, -1 for any other adapter.
extern int16_t display_type;
int16_t display_type_for(const AdapterIdentity& adapter);
