#pragma once
// Ctrl+C, a kill or a closed terminal end a run through its exit handlers:
// the buffers are freed, the window closed and the terminal given back as
// it was, just as at a normal end. The signal only marks the request; the
// run ends at the next input poll or key wait, so a file being written is
// always finished (or abandoned whole) first.

// Catches SIGINT, SIGTERM and SIGHUP. A second signal while the first is
// still pending ends the process at once, so a run that somehow never polls
// again can still be stopped.
void catch_termination_signals();

// The signal that asked the run to end, or 0.
int termination_signal();

// Waits until `fd` can be read or a termination signal has come, whichever
// is first; true when it can be read. A signal that comes just before the
// wait still ends it: the signals are let in only inside the wait.
bool wait_readable_or_termination(int fd);

// Ends the run with status 128 + the signal number when a signal asked it
// to, saying so on standard error.
void end_run_if_asked();
