#include <cstdio>

#include "platform.h"
#include "program.h"

int main(int argument_count, char** arguments)
{
    PlatformSettings settings;
    std::string error;
    if (!read_platform_settings(settings, error)) {
        std::fprintf(stderr, "tavro: %s\n", error.c_str());
        return 3;
    }
    platform_start(settings);
    return run_program(argument_count, arguments);
}
