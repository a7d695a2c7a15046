#include <cstdio>
#include <string>
#include <vector>

#include "image_folder.h"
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
    // After the start: TAVRO_INPUT and the other settings name files as
    // they were given, from the folder tavro was started in.
    std::string file_name;
    std::vector<char*> taken = arguments_in_image_folder(argument_count, arguments, file_name);
    taken.push_back(nullptr);
    platform_exit(run_program(static_cast<int>(taken.size()) - 1, taken.data()));
}
