// What every command-line tool (tavro-import, tavro-export, tavro-series) does the same
// way: its exit statuses, its option parser and the hint to --help it gives with a wrong
// command line, the words for an errno, and how a signal ends it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One set of statuses for every tool, so that a script, or tavro-series reading its
// children, can tell a bad scan from a full disk whichever program it ran.
enum ToolStatus : int {
    TOOL_DONE = 0,
    TOOL_BAD_COMMAND_LINE = 1,
    TOOL_BAD_INPUT = 2,   // a file given to read is refused
    TOOL_BAD_OUTPUT = 3,  // a file or folder to write cannot be written
};

enum class ToolCommand { run, help, version, wrong };

// The options of one tool, each declared in one statement, then read from the command
// line. "--name VALUE" and "--name=VALUE" both work; "--" ends the options; an argument
// that is "-" or does not start with '-' is an operand. --help and --version are known to
// every tool and end the reading where they stand.
class ToolOptions {
public:
    explicit ToolOptions(std::string program) : program_(std::move(program)) {}

    // A switch.
    ToolOptions& flag(std::string name, bool& target);
    // A file or folder name; a missing or empty one is "после NAME нужно имя".
    ToolOptions& name(std::string name, std::string& target);
    // A value that `take` checks (false with `error` set refuses it); `missing` is the
    // line when no value follows.
    ToolOptions& value(std::string name, std::string missing,
                       std::function<bool(std::string_view value, std::string& error)> take);
    // Another spelling of an option declared before, or of --help.
    ToolOptions& alias(std::string other, const std::string& name);

    // `arguments` with the program's name first, as main() has them. For `wrong`, `error`
    // is the one line that says what is amiss.
    ToolCommand parse(int count, const char* const* arguments, std::vector<std::string>& operands,
                      std::string& error) const;

    // A line about the shape of the command line with the hint to the usage appended:
    // " (см. PROGRAM --help)". Lines about an option's value say what is wanted themselves.
    std::string hinted(const std::string& message) const;

private:
    enum class Kind { flag, value, help, version };
    struct Option {
        std::string name;
        Kind kind = Kind::flag;
        bool* flag = nullptr;
        std::string missing;
        std::function<bool(std::string_view, std::string&)> take;
    };
    const Option* find(std::string_view name) const;

    std::string program_;
    std::vector<Option> options_ = {{"--help", Kind::help, nullptr, {}, {}},
                                    {"--version", Kind::version, nullptr, {}, {}}};
};

// N as plain decimal digits within [low, high], nothing else: "2e2", "+16" and "16 " are
// refused, and so is a number written with more digits than `high` has.
bool whole_number(std::string_view text, int low, int high, int& number);

// The file name of `path` without its folder and its last extension: what the tools
// name their outputs after; `fallback` when nothing is left of it.
std::string file_stem(const std::string& path, const std::string& fallback);

// The threads a tool's passes share out their work to: the cores this process may run
// on (its CPU affinity: taskset, a Slurm task), which hardware_concurrency() does not
// look at, or fewer where TAVRO_THREADS (a whole number from 1) says so, as
// tavro-series tells each sheet's programs their share; at least 1.
unsigned usable_cores();

// The environment variable that caps usable_cores().
inline constexpr const char* THREADS_VARIABLE = "TAVRO_THREADS";

// The reason in the users' words when a file or folder could not be made or written;
// `error_number` is the errno.
std::string output_problem(int error_number);

// Temporary files listed with GuardedReplacement are removed when SIGINT, SIGTERM or
// SIGHUP comes, and the tool then ends by that same signal: a shell still shows
// 128 + N, and a parent (tavro-series) sees which signal it was.
void end_by_signals_removing_temporaries();
// Ends the process by `signal_number` itself, its default action restored.
[[noreturn]] void end_by_signal(int signal_number);
