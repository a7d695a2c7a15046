#include "image_folder.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

std::vector<char*> arguments_in_image_folder(int argument_count, char** arguments, std::string& file_name)
{
    std::vector<char*> taken(arguments, arguments + argument_count);
    if (argument_count < 2 || std::strcmp(arguments[1], IMAGE_FOLDER_OPTION) != 0)
        return taken;
    taken.erase(taken.begin() + 1);  // the option; FILE, if given, is now argument 1
    if (taken.size() < 2)
        return taken;  // no image name: refused as without the option
    const std::filesystem::path image = taken[1];
    const std::filesystem::path folder = image.parent_path();
    if (folder.empty() || image.filename().empty() || ::chdir(folder.c_str()) != 0)
        return taken;
    file_name = image.filename().string();
    taken[1] = file_name.data();
    return taken;
}
