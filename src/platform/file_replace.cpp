#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool fail(std::string* error, const std::string& what, int code)
{
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}

// The mode a file created by an ordinary open would get, or the mode of the
// file being replaced.
mode_t replacement_mode(const struct stat* old_file)
{
    if (old_file)
        return old_file->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_whole(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool replace_file_contents(const std::string& path, std::string_view bytes, std::string* error)
{
    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return fail(error, "cannot follow " + path, errno);
        target = resolved;
    }
    struct stat old_file {};
    const bool exists = ::stat(target.c_str(), &old_file) == 0;
    // Renaming over a device or a pipe would put a plain file in its place.
    if (exists && !S_ISREG(old_file.st_mode))
        return fail(error, "cannot replace " + path, S_ISDIR(old_file.st_mode) ? EISDIR : EINVAL);

    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, "cannot create a file beside " + path, errno);
    const auto abandon = [&](const std::string& what) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, what, code);
    };
    // On disk before the rename, so that a crash of the machine cannot leave
    // the name on a file without its data.
    if (::fchmod(fd, replacement_mode(exists ? &old_file : nullptr)) != 0 || !write_whole(fd, bytes) ||
        ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return abandon("cannot write " + temporary);
    }
    if (::close(fd) != 0)
        return abandon("cannot write " + temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return abandon("cannot replace " + path);
    return true;
}
