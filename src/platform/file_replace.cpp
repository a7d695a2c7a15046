/*
 * Collects new contents in a temporary file beside the target and puts them in place with one
 * rename, so the target keeps its old contents until commit(). begin() comes first, then the
 * writes, or close_descriptor() or release_name() for a writer that works by name, and commit()
 * last. fd_ and temporary_ record what still has to be cleaned up. Failing steps go through
 * fail(), which calls abandon(), as the destructor does.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The mode a file created by an ordinary open would get, or the mode of the
// file being replaced.
mode_t replacement_mode(const struct stat* old_file)
{
    // Keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission bits.
    if (old_file)
        return old_file->st_mode & 07777;
    // umask() can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0644.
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
        // write() may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

// The code comes in by value because close() and unlink() in abandon() may change errno. Returns
// false so that callers can return its result directly.
bool FileReplacement::fail(std::string* error, const std::string& what, int code)
{
    error_number_ = code;
    abandon();
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}

// Can be called repeatedly: both members are reset, and after a commit there is nothing left to
// remove.
void FileReplacement::abandon()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool FileReplacement::begin(const std::string& path, std::string* error)
{
    abandon();
    path_ = path;
    target_ = path;
    struct stat link {};
    // Renaming over a symbolic link would replace the link itself, so the file it leads to becomes
    // the target. A link that leads nowhere fails here.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return fail(error, "cannot follow " + path, errno);
        target_ = resolved;
    }
    struct stat old_file {};
    const bool exists = ::stat(target_.c_str(), &old_file) == 0;
    // Renaming over a device or a pipe would put a plain file in its place.
    if (exists && !S_ISREG(old_file.st_mode))
        return fail(error, "cannot replace " + path, S_ISDIR(old_file.st_mode) ? EISDIR : EINVAL);

    // In the target's own folder, because rename() cannot cross file systems. mkstemp() fills in
    // the X characters in place.
    std::string temporary = target_ + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, "cannot create a file beside " + path, errno);
    fd_ = fd;
    temporary_ = temporary;
    // mkstemp() creates the file readable and writable by its owner only, so the wanted mode is
    // set explicitly.
    if (::fchmod(fd_, replacement_mode(exists ? &old_file : nullptr)) != 0)
        return fail(error, "cannot write " + temporary_, errno);
    return true;
}

bool FileReplacement::write(std::string_view bytes, std::string* error)
{
    if (fd_ < 0)
        return fail(error, "cannot write " + path_, EBADF);
    if (!write_whole(fd_, bytes))
        return fail(error, "cannot write " + temporary_, errno);
    return true;
}

bool FileReplacement::write_at(size_t offset, std::string_view bytes, std::string* error)
{
    if (fd_ < 0)
        return fail(error, "cannot write " + path_, EBADF);
    while (!bytes.empty()) {
        // pwrite() leaves the file position alone, so a later write() still appends. If 4 of 10
        // bytes go in at offset 100, the other 6 follow at 104.
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(error, "cannot write " + temporary_, errno);
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += static_cast<size_t>(written);
    }
    return true;
}

bool FileReplacement::close_descriptor(std::string* error)
{
    if (fd_ < 0)
        return fail(error, "cannot write " + path_, EBADF);
    const int fd = fd_;
    // Cleared before close(), so that abandon() cannot close the same number again if close()
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(error, "cannot write " + temporary_, errno);
    return true;
}

bool FileReplacement::release_name(std::string* error)
{
    if (!close_descriptor(error))
        return false;
    if (::unlink(temporary_.c_str()) != 0)
        return fail(error, "cannot write " + temporary_, errno);
    return true;
}

bool FileReplacement::commit(std::string* error)
{
    // Neither a descriptor nor a name means there is nothing to commit: no begin(), or already
    // committed or abandoned.
    if (fd_ < 0 && temporary_.empty())
        return fail(error, "cannot write " + path_, EBADF);
    if (fd_ < 0) {
        // After close_descriptor() or release_name() the file is opened again by name, just to
        // have a descriptor for fsync().
        fd_ = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return fail(error, "cannot write " + temporary_, errno);
    }
    // On disk before the rename, so that a crash of the machine cannot leave
    // the name on a file without its data.
    if (::fsync(fd_) != 0)
        return fail(error, "cannot write " + temporary_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(error, "cannot write " + temporary_, errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(error, "cannot replace " + path_, errno);
    // The temporary name is gone after the rename; forgetting it keeps abandon() from unlinking
    // anything under it.
    temporary_.clear();
    return true;
}

bool replace_file_contents(const std::string& path, std::string_view bytes, std::string* error)
{
    FileReplacement replacement;
    // The chain stops at the first step that fails, which has then already cleaned up and filled
    // in the error.
    return replacement.begin(path, error) && replacement.write(bytes, error) && replacement.commit(error);
}
