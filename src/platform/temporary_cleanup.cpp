#include "temporary_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// All the handler reads: names in fixed storage, published by the count. The
// list changes only with the signals blocked; a name is written before the
// count that makes it visible.
constexpr int MAX_FILES = 256;
// A megabyte of zeroes costs nothing until used: room for every file of
// the largest export even in a folder of the longest name.
constexpr size_t ROOM = size_t{1} << 20;
char names[ROOM];
size_t starts[MAX_FILES];
std::atomic<int> listed{0};
size_t used = 0;
std::atomic<int> ending{static_cast<int>(SignalEnding::exit_status)};

static_assert(std::atomic<int>::is_always_lock_free);

constexpr int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t caught_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : CAUGHT)
        sigaddset(&set, number);
    return set;
}

extern "C" void remove_and_end(int number)
{
    const int count = listed.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (names[starts[i]] != '\0')
            ::unlink(&names[starts[i]]);
    if (ending.load() == static_cast<int>(SignalEnding::exit_status))
        ::_exit(128 + number);
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void set_actions(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = caught_set();
    for (const int number : CAUGHT)
        ::sigaction(number, &action, nullptr);
}

}  // namespace

void remove_temporaries_on_signals(SignalEnding how)
{
    ending.store(static_cast<int>(how));
    set_actions(remove_and_end);
    // A file grown past the file-size limit makes write() fail, which the
    // writer reports and cleans up after, instead of SIGXFSZ ending the
    // process with its temporary files left behind.
    ::signal(SIGXFSZ, SIG_IGN);
}

void stop_removing_temporaries()
{
    ::signal(SIGXFSZ, SIG_DFL);
    set_actions(SIG_DFL);
    const SignalsHeld held;
    listed.store(0, std::memory_order_release);
    used = 0;
}

SignalsHeld::SignalsHeld()
{
    const sigset_t set = caught_set();
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool guard_temporary_file(const std::string& path)
{
    const SignalsHeld held;
    const int count = listed.load(std::memory_order_relaxed);
    if (count == MAX_FILES || path.empty() || path.size() >= ROOM - used)
        return false;
    std::memcpy(names + used, path.c_str(), path.size() + 1);
    starts[count] = used;
    used += path.size() + 1;
    listed.store(count + 1, std::memory_order_release);
    return true;
}

void unguard_temporary_file(const std::string& path)
{
    const SignalsHeld held;
    int count = listed.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (path == &names[starts[i]])
            names[starts[i]] = '\0';
    // Room is given back once every name is struck off.
    while (count > 0 && names[starts[count - 1]] == '\0') {
        --count;
        used = starts[count];
    }
    listed.store(count, std::memory_order_release);
}

GuardedReplacement::~GuardedReplacement()
{
    const SignalsHeld held;
    file_.abandon();
    remove_sidecars();
    strike_off();
}

bool GuardedReplacement::begin_name(const std::string& path, const std::vector<std::string>& sidecars)
{
    const SignalsHeld held;
    if (!begin(path))
        return false;
    for (const std::string& suffix : sidecars) {
        const std::string name = file_.temporary_path() + suffix;
        if (!guard_temporary_file(name)) {
            error_number_ = ENOBUFS;
            file_.abandon();
            remove_sidecars();
            strike_off();
            return false;
        }
        sidecars_.push_back(name);
    }
    if (!file_.release_name()) {
        remove_sidecars();
        strike_off();
        return false;
    }
    return true;
}

void GuardedReplacement::remove_sidecars()
{
    for (const std::string& name : sidecars_) {
        ::unlink(name.c_str());
        unguard_temporary_file(name);
    }
    sidecars_.clear();
}

bool GuardedReplacement::begin(const std::string& path)
{
    const SignalsHeld held;
    error_number_ = 0;
    if (!file_.begin(path))
        return false;
    if (!guard_temporary_file(file_.temporary_path())) {
        file_.abandon();
        error_number_ = ENOBUFS;
        return false;
    }
    listed_ = file_.temporary_path();
    return true;
}

bool GuardedReplacement::commit()
{
    const SignalsHeld held;
    const bool committed = file_.commit();
    // A journal left beside a complete file belongs to no one.
    remove_sidecars();
    // Renamed, or removed by the failed commit: the name is no longer one
    // for a signal to remove.
    strike_off();
    return committed;
}

void GuardedReplacement::strike_off()
{
    if (!listed_.empty())
        unguard_temporary_file(listed_);
    listed_.clear();
}
