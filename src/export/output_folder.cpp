#include "output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

bool make_output_folder(const std::string& folder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = "не создаётся папка " + folder + ": " +
                (code ? code.message() : std::string(std::strerror(errno ? errno : ENOTDIR)));
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "в папку " + folder + " не записать: " + std::strerror(errno);
        return false;
    }
    return true;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), final_(std::exchange(other.final_, {}))
{
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept
{
    if (this != &other) {
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_ = std::exchange(other.temporary_, {});
        final_ = std::exchange(other.final_, {});
    }
    return *this;
}

PendingFile::~PendingFile()
{
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool PendingFile::create(const std::string& folder, const std::string& name, std::string& error)
{
    final_ = folder + "/" + name;
    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        error = "не записать " + final_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_ = path.data();
    // mkstemp makes the file private; the layers are ordinary files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return true;
}

bool PendingFile::install(std::string& error)
{
    // On disk before the rename, so that a crash of the machine cannot leave
    // the name on a file without its contents.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = "не записать " + final_ + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
        error = "не записать " + final_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_.clear();
    return true;
}

std::string write_error(const std::string& path)
{
    return "не записать " + path + ": " + std::strerror(errno ? errno : EIO);
}
