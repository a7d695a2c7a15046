#include "import_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Read by the handler: a plain buffer, written only while the signals are blocked.
char guarded_path[PATH_MAX + 16] = "";

constexpr int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int number)
{
    if (guarded_path[0] != '\0')
        ::unlink(guarded_path);
    // Ended by the signal itself, so the parent sees which one.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

sigset_t caught_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : CAUGHT)
        sigaddset(&set, number);
    return set;
}

}  // namespace

void catch_import_signals()
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_mask = caught_set();
    for (const int number : CAUGHT)
        ::sigaction(number, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

SignalsHeld::SignalsHeld()
{
    const sigset_t set = caught_set();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalsHeld::~SignalsHeld()
{
    const sigset_t set = caught_set();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void guard_temporary_file(const std::string& path)
{
    const size_t length = std::min(path.size(), sizeof guarded_path - 1);
    std::memcpy(guarded_path, path.data(), length);
    guarded_path[length] = '\0';
}
