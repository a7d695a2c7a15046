#pragma once
// Starts a program in a folder with its output in files, and waits for it
// at most so long: a run that hangs is killed, with everything it started,
// and reported as such rather than holding up the whole suite.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct TimedRun {
    bool started = false;
    bool timed_out = false;
    bool exited = false;  // status is valid
    int status = -1;
    int signal = 0;       // the signal that ended it, when it did not exit
    double seconds = 0;
};

inline std::string describe(const TimedRun& run)
{
    if (!run.started)
        return "could not be started";
    if (run.timed_out)
        return "hung: killed after " + std::to_string(run.seconds) + " s";
    if (!run.exited)
        return "killed by signal " + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
    return "status " + std::to_string(run.status);
}

// The environment of this process without the names of `dropped` (each a
// NAME= prefix), with `added` (NAME=value) after it.
inline std::vector<std::string> environment_with(const std::vector<std::string>& dropped,
                                                 const std::vector<std::string>& added)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool keep = true;
        for (const std::string& prefix : dropped)
            keep = keep && text.compare(0, prefix.size(), prefix) != 0;
        if (keep)
            result.push_back(text);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

// Runs `arguments` (the program first) in `folder` with standard input
// from /dev/null and standard output and error into the named files there.
inline TimedRun run_with_timeout(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, const std::string& out_name,
                                 const std::string& err_name, std::chrono::seconds timeout)
{
    // Everything the child needs is made before the fork.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string folder_text = folder.string();
    const std::string out_path = (folder / out_name).string(), err_path = (folder / err_name).string();

    TimedRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        // A group of its own, so that a hang is ended with the categoriser
        // it may be waiting for.
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(folder_text.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    setpgid(child, child);
    run.started = true;

    int raw = 0;
    for (;;) {
        const pid_t done = waitpid(child, &raw, WNOHANG);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == child)
            break;
        if (done < 0 && errno != EINTR) {
            run.started = false;
            return run;
        }
        if (run.seconds > static_cast<double>(timeout.count())) {
            kill(-child, SIGKILL);
            waitpid(child, &raw, 0);
            run.timed_out = true;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(raw)) {
        run.exited = true;
        run.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        run.signal = WTERMSIG(raw);
    }
    return run;
}
