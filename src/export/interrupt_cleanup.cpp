/*
 * Keeps a pointer to the caller's list of paths and installs one handler that unlinks them and
 * ends the process at once.
 */
#include "interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Only what the handler may touch: plain pointers to paths that stay put.
const std::vector<std::string>* paths = nullptr;
std::atomic<bool> armed{false};
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_end(int signal_number)
{
    if (armed.load() && paths)
        for (const std::string& path : *paths)
            ::unlink(path.c_str());
    ::_exit(128 + signal_number);
}

}  // namespace

void remove_on_signal(const std::vector<std::string>& temporary_paths)
{
    // The list and the flag are set before the handlers go in, so the first signal already finds
    // them.
    paths = &temporary_paths;
    armed.store(true);
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigfillset(&action.sa_mask);
    for (const int signal_number : SIGNALS)
        ::sigaction(signal_number, &action, nullptr);
}

void stop_removing_on_signal()
{
    // Default actions return first; only then is the list let go.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int signal_number : SIGNALS)
        ::sigaction(signal_number, &action, nullptr);
    armed.store(false);
    paths = nullptr;
}
