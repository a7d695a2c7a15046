/*
 * Answers --help and --version before the platform starts; otherwise bad settings end with status
 * 3, and run_program's status goes to platform_exit.
 */
#include <cstdio>

#include "platform.h"
#include "program.h"
#include "usage.h"

int main(int argument_count, char** arguments)
{
    if (print_information(argument_count, arguments))
        return 0;
    PlatformSettings settings;
    std::string error;
    if (!read_platform_settings(settings, error)) {
        std::fprintf(stderr, "tavro: %s\n", error.c_str());
        return 3;
    }
    platform_start(settings);
    platform_exit(run_program(argument_count, arguments));
}
