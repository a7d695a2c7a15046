/*
 * Defines the shared globals; the read position starts at PCX_DATA_START.
 */
#include "handoff_state.h"

#include "image_file.h"

PaletteOrder palette_order;
int32_t saved_read_position = PCX_DATA_START;
