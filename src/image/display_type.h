#pragma once
// The display type chosen at start, which the renderer draws for.
#include <cstdint>

#include "pcx_kit.h"

// 8 VGA 320x200x256, 5 EGA 640x350x16, 4 EGA 640x350x2 on a monochrome
// display, 1 CGA 640x200x2, -1 for any other adapter.
extern int16_t display_type;
int16_t display_type_for(const AdapterIdentity& adapter);
