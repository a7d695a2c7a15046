// Programs run as child processes, at most a fixed number at a time. Each child's
// standard error is kept whole in an unnamed temporary file and handed back when the
// child has ended, so that the lines of children running side by side never interleave.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildEnd {
    int job = -1;          // the number start() was given
    int exit_status = -1;  // when it exited
    int signal_number = 0; // when a signal ended it
    int exec_error = 0;    // errno of an exec that failed; the child never ran
    std::string errors;    // its standard error, whole
};

class ChildPool {
public:
    explicit ChildPool(int limit);
    ~ChildPool();
    ChildPool(const ChildPool&) = delete;
    ChildPool& operator=(const ChildPool&) = delete;

    bool full() const { return static_cast<int>(running_.size()) >= limit_; }
    bool empty() const { return running_.empty(); }
    int limit() const { return limit_; }

    // Runs `program` (a path, or a name looked up in PATH) with `arguments` (the first is
    // its argv[0]) for `job`, in this process's environment with `environment`'s
    // NAME=VALUE entries put in. Standard input and output are /dev/null. False, with
    // `error_number` set, when no child could be made; the pool must not be full.
    bool start(int job, const std::string& program, const std::vector<std::string>& arguments, int& error_number,
               const std::vector<std::string>& environment = {});
    // Waits for one child to end and says how. A signal caught meanwhile makes it return
    // false at once, with `end` untouched, so that the caller can act on it; so does an
    // empty pool.
    bool wait(ChildEnd& end);
    // Sends `signal_number` to every running child. Safe in a signal handler.
    void signal_all(int signal_number) const;

private:
    struct Running {
        pid_t pid = -1;
        int job = -1;
        int errors_fd = -1;
        int exec_fd = -1;
    };
    int limit_;
    std::vector<Running> running_;
    // The pids for signal_all, in storage a handler may read: one slot per place.
    std::vector<pid_t> pids_;
};
