#pragma once
// Ctrl+C, a kill or a closed terminal while a program writes its files: the
// temporary files not yet renamed are removed before the process ends, so
// that nothing is left behind. Both the importer and the exporter use it.
#include <signal.h>

#include <string>
#include <vector>

#include "file_replace.h"

// How a process ends once a signal has removed its temporary files.
enum class SignalEnding {
    exit_status,  // _exit(128 + the signal), the status a shell would show
    same_signal,  // ended by the signal itself, so the parent sees which one
};

// Catches SIGINT, SIGTERM and SIGHUP: each removes the listed files and ends
// the process as `ending` says. SIGXFSZ is ignored meanwhile: a write past
// the file-size limit fails as on a full disk.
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

// A FileReplacement whose temporary file is on the list from its making to
// its rename or removal, each step with the signals held, so that a signal
// at any moment leaves nothing behind.
class GuardedReplacement {
public:
    GuardedReplacement() = default;
    ~GuardedReplacement();
    GuardedReplacement(const GuardedReplacement&) = delete;
    GuardedReplacement& operator=(const GuardedReplacement&) = delete;

    // Makes the temporary file and lists it. False, with nothing left, when
    // either fails; error_number() says why (ENOBUFS: the list is full).
    bool begin(const std::string& path);
    // The same, but only the name is kept, for a writer that creates the
    // file itself (FileReplacement::release_name). The temporary name with
    // each of `sidecars` after it (a library's journal beside its file) is
    // listed too, and removed with the file whenever it is.
    bool begin_name(const std::string& path, const std::vector<std::string>& sidecars);
    // Renames the file over its name and strikes it off the list; on a
    // failure the temporary file is gone too.
    bool commit();
    FileReplacement& file() { return file_; }
    const FileReplacement& file() const { return file_; }
    int error_number() const { return error_number_ ? error_number_ : file_.error_number(); }

private:
    void strike_off();
    void remove_sidecars();

    FileReplacement file_;
    std::string listed_;
    std::vector<std::string> sidecars_;  // listed, removed with the file
    int error_number_ = 0;
};
