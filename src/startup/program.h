#pragma once
// The program's spine: command line, start-up, the main loop and the end.
#include <cstdint>

#include "program_texts.h"

inline constexpr int16_t KEY_ESC = 27;

// The process entry; returns the exit status.
int run_program(int argument_count, char** arguments);
// Command-line values, buffers, configuration, the memory report, display
// detection, the header check, the display mode and the image palette.
void start_up(int argument_count, char** arguments);
// The exit handler: frees the image buffers.
void release_buffers();
