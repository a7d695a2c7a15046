// Ctrl+C, a kill or a closed terminal during an import: the temporary file being written
// is removed before the process ends by that signal, so nothing is left behind.
#pragma once

#include <string>

// Catches SIGINT, SIGTERM and SIGHUP. A file grown past the file-size limit makes
// write() fail (an output error) instead of ending the process with SIGXFSZ.
void catch_import_signals();

// Blocks the caught signals while the temporary file is made, renamed or given up, so
// that the handler always sees a name that is current.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// The file a signal removes; empty for none. Call with the signals held.
void guard_temporary_file(const std::string& path);
