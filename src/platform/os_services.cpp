#include "os_services.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

#include "termination.h"

extern char** environ;

int run_program_and_wait(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return CHILD_FAILED_TO_START;
    // A run asked to end does not wait for the child to finish its work:
    // the child gets the same signal (once; from the terminal it has had it
    // already) and the run ends after it. The wait on a process descriptor
    // sees a signal that comes at any moment, also just before the wait.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (descriptor >= 0) {
        if (!wait_readable_or_termination(descriptor) && termination_signal() != 0)
            kill(child, termination_signal());
        close(descriptor);
    }
    int status = 0;
    bool passed_on = descriptor >= 0 && termination_signal() != 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return CHILD_FAILED_TO_START;
        if (termination_signal() != 0 && !passed_on) {
            kill(child, termination_signal());
            passed_on = true;
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return CHILD_FAILED_TO_START;
}

LocalDateTime current_date_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int32_t free_memory_kb()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;
    while (meminfo >> key >> value >> unit)
        if (key == "MemAvailable:")
            return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                               : static_cast<int32_t>(value);
    return -1;
}

std::string executable_directory()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
