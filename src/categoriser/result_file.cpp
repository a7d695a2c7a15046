#include "result_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string format_result_file(const Categorisation& result)
{
    std::string text = std::to_string(result.count) + "\r\n";
    for (const SrgbColour& c : result.colour) {
        // The program never calls setlocale, so the decimal point is a point, as the
        // reader's "%f" expects. 255.000000 is the longest value: 32 characters a line.
        char line[128];
        std::snprintf(line, sizeof line, "%f %f %f\r\n", c.red, c.green, c.blue);
        text += line;
    }
    for (const int category : result.category) {
        text += std::to_string(category) + "\r\n";
    }
    return text;
}

static std::string system_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

bool replace_file(const std::string& path, const std::string& bytes, std::string& error)
{
    // The temporary name carries the process id, so two runs side by side do not meet; an
    // O_EXCL open refuses to reuse a name that is somehow taken.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path;
        temporary += ".tmp";
        temporary += std::to_string(getpid());
        if (attempt > 0) {
            temporary += '-';
            temporary += std::to_string(attempt);
        }
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = system_error("cannot create " + temporary, errno);
            return false;
        }
    }
    if (fd < 0) {
        error = "cannot find a free temporary name beside " + path;
        return false;
    }
    const auto fail = [&](const std::string& what) {
        error = system_error(what, errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write " + temporary);
        }
        written += static_cast<size_t>(step);
    }
    // On disk before the rename, so that a crash of the machine cannot leave the new name
    // pointing at a file without its data.
    if (fsync(fd) != 0) {
        return fail("cannot write " + temporary);
    }
    if (close(fd) != 0) {
        error = system_error("cannot write " + temporary, errno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = system_error("cannot replace " + path, errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
