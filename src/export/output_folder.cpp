/*
 * Makes the output folder and checks that it can be entered and written, and words failed writes
 * from their error numbers through output_problem.
 */
#include "output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tool_kit.h"

bool make_output_folder(const std::string& folder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    struct stat status {};
    // What stat finds decides the outcome; create_directories' own code serves only as the first
    // choice for the reason.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = "не создаётся папка " + folder + ": " + output_problem(code ? code.value() : errno ? errno : ENOTDIR);
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "в папку " + folder + " не записать: " + output_problem(errno);
        return false;
    }
    return true;
}

// errno must still be the failed call's own here, so nothing may run in between; 0 becomes EIO.
std::string write_error(const std::string& path) { return write_error(path, errno ? errno : EIO); }

std::string write_error(const std::string& path, int error_number)
{
    return "не записать " + path + ": " + output_problem(error_number);
}
