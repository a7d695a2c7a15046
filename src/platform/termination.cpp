#include "termination.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {

volatile std::sig_atomic_t requested = 0;

constexpr int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_termination_signal(int number)
{
    if (requested != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    requested = number;
}

}  // namespace

void catch_termination_signals()
{
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of the terminal returns at the signal
    // and the key wait can end the run instead of waiting for a key.
    action.sa_flags = 0;
    for (const int number : CAUGHT)
        sigaction(number, &action, nullptr);
}

int termination_signal() { return requested; }

bool wait_readable_or_termination(int fd)
{
    sigset_t caught, outside;
    sigemptyset(&caught);
    for (const int number : CAUGHT)
        sigaddset(&caught, number);
    sigprocmask(SIG_BLOCK, &caught, &outside);
    bool readable = false;
    while (requested == 0) {
        pollfd ready{fd, POLLIN, 0};
        const int events = ppoll(&ready, 1, nullptr, &outside);
        if (events > 0) {
            readable = true;
            break;
        }
        if (events < 0 && errno != EINTR)
            break;
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return readable;
}

void end_run_if_asked()
{
    const int number = requested;
    // Once the run is ending, the exit handlers finish it; they may poll.
    if (number == 0 || platform_exiting())
        return;
    std::fprintf(stderr, "tavro: ended by signal %d (%s)\n", number, strsignal(number));
    platform_exit(128 + number);
}
