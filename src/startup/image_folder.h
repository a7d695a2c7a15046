#pragma once
// `tavro --image-folder FILE [COLUMN [ROW [ZOOM [MODE]]]]`, as the desktop
// entry runs tavro: a file manager starts a program in its own folder
// (often the home folder), and tavro.cfg, tavro.pro, tavro.pr1 and the
// etalon files would be read and written there, away from the image.
#include <string>
#include <vector>

inline constexpr const char* IMAGE_FOLDER_OPTION = "--image-folder";

// With the option first, makes FILE's folder the working folder and
// returns the arguments tavro would have had if started there on FILE's
// own name; without it, the arguments as they are. A folder that cannot
// be entered leaves the working folder and FILE as they were, so that
// opening FILE reports the problem as it does for any image.
std::vector<char*> arguments_in_image_folder(int argument_count, char** arguments, std::string& file_name);
