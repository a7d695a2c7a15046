#pragma once
// Ctrl+C, a kill or a closed terminal while a program writes its files: the
// temporary files not yet renamed are removed before the process ends, so
// that nothing is left behind. Both the importer and the exporter use it.
#include <signal.h>

#include <string>

// How a process ends once a signal has removed its temporary files.
enum class SignalEnding {
    exit_status,  // _exit(128 + the signal), the status a shell would show
    same_signal,  // ended by the signal itself, so the parent sees which one
};

// Catches SIGINT, SIGTERM and SIGHUP: each removes the listed files and ends
// the process as `ending` says.
void remove_temporaries_on_signals(SignalEnding ending);
// Gives those signals back their default action and empties the list.
void stop_removing_temporaries();

// Blocks the caught signals in this thread for its lifetime, so that a file
// can be made and listed, or renamed and struck off, with no signal between.
// Nests: the end gives back the mask it found.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Adds a file for a signal to remove. False, with nothing added, when the
// fixed room for names is full.
bool guard_temporary_file(const std::string& path);
// Strikes a file off the list (renamed to its own name, or removed already).
void unguard_temporary_file(const std::string& path);
