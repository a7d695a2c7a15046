/*
 * Turns adapter codes into a display type; the caller must store it in the global.
 */
#include "display_type.h"

int16_t display_type = -1;

int16_t display_type_for(const AdapterIdentity& adapter)
{
    switch (adapter.adapter_code) {
    case 2:
        return DISPLAY_CGA_640x200x2;
    case 3:
        // Any display code other than 1, even an unexpected one, gets sixteen colours.
        return adapter.display_code == 1 ? DISPLAY_EGA_640x350x2 : DISPLAY_EGA_640x350x16;
    case 5:
        return DISPLAY_VGA_320x200x256;
    default:
        return -1;
    }
}
