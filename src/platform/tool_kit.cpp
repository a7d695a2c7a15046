/*
 * Turns a command line into a ToolCommand by looking each argument up in a table of declared
 * options, and supplies the number check, output naming, thread count, errno wording and signal
 * ending that go with it. Declarations append to the table and return the object for chaining.
 * Parsing then writes through the stored pointers and callbacks, so their targets must outlive it.
 */
#include "tool_kit.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "temporary_cleanup.h"

ToolOptions& ToolOptions::flag(std::string name, bool& target)
{
    options_.push_back({std::move(name), Kind::flag, &target, {}, {}});
    return *this;
}

ToolOptions& ToolOptions::name(std::string name, std::string& target)
{
    // Both messages are built here because `name` is moved away in the return statement.
    std::string missing = "после " + name + " нужно имя";
    std::string empty = "после " + name + "= нужно имя";
    // The callback runs during parse(), after this call has returned: it owns its message but
    // refers to the caller's string.
    auto take = [&target, empty](std::string_view value, std::string& error) {
        if (value.empty()) {
            error = empty;
            return false;
        }
        target = value;
        return true;
    };
    return value(std::move(name), std::move(missing), std::move(take));
}

ToolOptions& ToolOptions::value(std::string name, std::string missing,
                                std::function<bool(std::string_view value, std::string& error)> take)
{
    options_.push_back({std::move(name), Kind::value, nullptr, std::move(missing), std::move(take)});
    return *this;
}

ToolOptions& ToolOptions::alias(std::string other, const std::string& name)
{
    // An unknown name adds nothing. The copy shares the original's target and keeps its messages,
    // so a missing value is reported under the original spelling.
    if (const Option* option = find(name)) {
        // Copied before push_back, which may reallocate the table and leave `option` dangling.
        Option copy = *option;
        copy.name = std::move(other);
        options_.push_back(std::move(copy));
    }
    return *this;
}

const ToolOptions::Option* ToolOptions::find(std::string_view name) const
{
    // The first match wins, and --help and --version head the table, so a later declaration cannot
    // replace them.
    for (const Option& option : options_)
        if (option.name == name)
            return &option;
    return nullptr;
}

ToolCommand ToolOptions::parse(int count, const char* const* arguments, std::vector<std::string>& operands,
                               std::string& error) const
{
    bool options_end = false;
    for (int i = 1; i < count; ++i) {
        const std::string_view argument = arguments[i];
        // The size test takes both "-" and an empty argument as operands.
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            operands.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        // Only double-dash arguments are split at '=': "-o=x" is looked up whole.
        const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const Option* option = find(argument.substr(0, equals));
        // A value attached to a switch, as in "--help=1", is refused like an unknown option.
        if (!option || (equals != std::string_view::npos && option->kind != Kind::value)) {
            error = hinted("неизвестный ключ " + std::string(argument));
            return ToolCommand::wrong;
        }
        switch (option->kind) {
        case Kind::help:
            return ToolCommand::help;
        case Kind::version:
            return ToolCommand::version;
        case Kind::flag:
            *option->flag = true;
            break;
        case Kind::value: {
            std::string_view value;
            if (equals != std::string_view::npos) {
                // "--out=" passes an empty value on to `take`, while a separate empty argument
                // counts as missing. A following argument is taken even if it starts with '-'.
                value = argument.substr(equals + 1);
            } else if (i + 1 < count && arguments[i + 1][0] != '\0') {
                value = arguments[++i];
            } else {
                error = option->missing;
                return ToolCommand::wrong;
            }
            if (!option->take(value, error))
                return ToolCommand::wrong;
            break;
        }
        }
    }
    return ToolCommand::run;
}

std::string ToolOptions::hinted(const std::string& message) const
{
    return message + " (см. " + program_ + " --help)";
}

bool whole_number(std::string_view text, int low, int high, int& number)
{
    // The length test comes before any arithmetic: for a high of 1048576, at most seven digits
    // reach the loop. `number` changes only on success.
    if (text.empty() || text.size() > std::to_string(high).size())
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return false;
    number = value;
    return true;
}

std::string file_stem(const std::string& path, const std::string& fallback)
{
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot is no extension: ".profile" stays whole, while "b.tar.gz" gives "b.tar". ".."
    // is cut to "." and ends as the fallback.
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    if (name.empty() || name == "." || name == "..")
        name = fallback;
    return name;
}

unsigned usable_cores()
{
    // hardware_concurrency() may return 0 when the count is unknown; this value also stands if the
    // affinity call fails.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&usable));
    // A cap that is no whole number is no cap: the tools' output never depends on the
    // count, so a typo costs speed, not a refusal.
    int cap = 0;
    if (const char* text = std::getenv(THREADS_VARIABLE); text != nullptr && whole_number(text, 1, 1 << 20, cap))
        cores = std::min(cores, static_cast<unsigned>(cap));
    return cores;
}

std::string output_problem(int error_number)
{
    switch (error_number) {
    case EACCES:
    case EPERM:
        return "нет прав на запись";
    case ENOENT:
        return "нет такой папки";
    case ENOTDIR:
        return "в пути не папка";
    case EISDIR:
        return "это папка";
    case EINVAL:
        return "не обычный файл (устройство или канал)";
    case ENOSPC:
        return "нет места на диске";
    case EDQUOT:
        return "превышена дисковая квота";
    case EFBIG:
        return "файл больше дозволенного размера";
    case EROFS:
        return "файловая система только для чтения";
    default:
        return std::string("не записывается: ") + std::strerror(error_number);
    }
}

void end_by_signals_removing_temporaries() { remove_temporaries_on_signals(SignalEnding::same_signal); }

// The default action must be back before the raise, or an installed handler would run again
// instead of the process ending.
void end_by_signal(int signal_number)
{
    ::signal(signal_number, SIG_DFL);
    // A signal is normally blocked while its own handler runs; without unblocking, the raised one
    // would stay pending and the process would leave through _exit with a plain status.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);  // a signal whose default is not to end the process
}
