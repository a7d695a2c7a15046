#include "child_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return text;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// An unnamed file for a child's standard error: nothing to remove, whatever ends the run.
int unnamed_file()
{
    const char* folder = std::getenv("TMPDIR");
    int fd = ::open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::FILE* file = std::tmpfile();
        if (!file)
            return -1;
        fd = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
        std::fclose(file);
    }
    return fd;
}

}  // namespace

ChildPool::ChildPool(int limit) : limit_(limit < 1 ? 1 : limit), pids_(static_cast<size_t>(limit_), 0) {}

ChildPool::~ChildPool()
{
    for (const Running& child : running_) {
        ::kill(child.pid, SIGTERM);
        while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::close(child.errors_fd);
        ::close(child.exec_fd);
    }
}

bool ChildPool::start(int job, const std::string& program, const std::vector<std::string>& arguments,
                      int& error_number, const std::vector<std::string>& environment)
{
    // Everything the child needs is made before the fork: after it, only calls that are
    // safe between fork and exec.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view whole(*entry);
        const std::string_view name = whole.substr(0, whole.find('='));
        if (std::none_of(environment.begin(), environment.end(), [&](const std::string& put) {
                return put.size() > name.size() && put.compare(0, name.size(), name) == 0 && put[name.size()] == '=';
            }))
            envp.push_back(*entry);
    }
    for (const std::string& put : environment)
        envp.push_back(const_cast<char*>(put.c_str()));
    envp.push_back(nullptr);
    const int errors_fd = unnamed_file();
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The exec pipe closes on a successful exec: an empty read means the program runs,
    // four bytes are the errno of an exec that failed.
    int exec_pipe[2] = {-1, -1};
    if (errors_fd < 0 || null_fd < 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        error_number = errno;
        for (const int fd : {errors_fd, null_fd})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    const bool look_up = program.find('/') == std::string::npos;
    // The signals wait until the child is listed: one that came between the fork and the
    // child's own default actions would run the parent's handler in the child.
    sigset_t forwarded;
    sigset_t before;
    sigemptyset(&forwarded);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&forwarded, number);
    ::pthread_sigmask(SIG_BLOCK, &forwarded, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The parent's handlers are not the child's, and the mask survives exec.
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(errors_fd, STDERR_FILENO);
        if (look_up)
            ::execvpe(program.c_str(), argv.data(), envp.data());
        else
            ::execve(program.c_str(), argv.data(), envp.data());
        const int failure = errno;
        [[maybe_unused]] const ssize_t written = ::write(exec_pipe[1], &failure, sizeof failure);
        // Not exit(): the parent's atexit handlers and buffers are not the child's.
        ::_exit(127);
    }
    const int fork_error = errno;
    ::close(null_fd);
    ::close(exec_pipe[1]);
    if (pid < 0) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        error_number = fork_error;
        ::close(errors_fd);
        ::close(exec_pipe[0]);
        return false;
    }
    for (pid_t& slot : pids_)
        if (slot == 0) {
            __atomic_store_n(&slot, pid, __ATOMIC_RELEASE);
            break;
        }
    running_.push_back({pid, job, errors_fd, exec_pipe[0]});
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

bool ChildPool::wait(ChildEnd& end)
{
    if (running_.empty())
        return false;
    int status = 0;
    pid_t pid;
    // A signal interrupts the wait: the caller looks at it before waiting again.
    if ((pid = ::waitpid(-1, &status, 0)) < 0) {
        if (errno != ECHILD)
            return false;
        // Ours are gone without a word (someone reaped them): the first is reported ended.
        pid = running_.front().pid;
        status = -1;
    }
    size_t at = 0;
    while (at < running_.size() && running_[at].pid != pid)
        ++at;
    if (at == running_.size())
        return false;  // not one of ours; the caller waits again
    const Running child = running_[at];
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(at));
    for (pid_t& slot : pids_)
        if (slot == pid)
            __atomic_store_n(&slot, 0, __ATOMIC_RELEASE);
    end = {};
    end.job = child.job;
    if (status != -1 && WIFEXITED(status))
        end.exit_status = WEXITSTATUS(status);
    if (status != -1 && WIFSIGNALED(status))
        end.signal_number = WTERMSIG(status);
    int failure = 0;
    ssize_t got;
    while ((got = ::read(child.exec_fd, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof failure))
        end.exec_error = failure;
    end.errors = read_all(child.errors_fd);
    ::close(child.errors_fd);
    ::close(child.exec_fd);
    return true;
}

void ChildPool::signal_all(int signal_number) const
{
    for (const pid_t& slot : pids_) {
        const pid_t pid = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
        if (pid > 0)
            ::kill(pid, signal_number);
    }
}
