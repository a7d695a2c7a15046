/*
 * Keeps the mode letter and display type shared by the program, and maps an adapter to its type.
 */
#include "run_mode.h"

RunMode run_mode = 0;
int16_t display_type = -1;

bool skips_categoriser(RunMode mode) { return mode == 'C' || mode == 'D'; }
bool skips_colour_editor(RunMode mode) { return mode == 'P' || mode == 'D'; }

int16_t display_type_for(const AdapterIdentity& adapter)
{
    switch (adapter.adapter_code) {
    case 2:
        return DISPLAY_CGA_640x200x2;
    case 3:
        // The display code matters only for this adapter.
        return adapter.display_code == 1 ? DISPLAY_EGA_640x350x2 : DISPLAY_EGA_640x350x16;
    case 5:
        return DISPLAY_VGA_320x200x256;
    default:
        return -1;
    }
}
