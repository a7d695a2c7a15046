#pragma once
// Operating-system services: running a program and waiting for it, the
// date and time, and the free-memory figure of the start-up report.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int CHILD_FAILED_TO_START = -1;

// Runs the program at `path` exactly (no shell, no search along PATH) with
// `arguments` as its argument list (the first being its own name) and this
// process's environment, and waits for it. Returns its exit status, 128 + the
// signal number when a signal ended it, or CHILD_FAILED_TO_START.
int run_program_and_wait(const std::string& path, const std::vector<std::string>& arguments);

struct LocalDateTime {
    int year = 0, month = 0, day = 0;      // month 1..12
    int hour = 0, minute = 0, second = 0;  // hour 0..23
};
LocalDateTime current_date_time();

// Kilobytes of memory the system could still give this program: the
// kernel's estimate of available memory (MemAvailable), or -1 when unknown.
int32_t free_memory_kb();

// Directory of the running program's executable, without a trailing slash.
std::string executable_directory();
