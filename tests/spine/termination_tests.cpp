// Ctrl+C, a kill and a hang-up end a run through its exit handlers, from
// every place a run can wait: the terminal is given back as it was, the
// status says which signal ended it, and no file is left half-written.
// The program runs on a pseudo-terminal of its own, with the headless
// screen and its keys typed on that terminal, as a user in a terminal
// would run it.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "program_runner.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Terminal {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open here to look at the terminal's modes
    std::string output;
};

Terminal start_on_terminal(const fs::path& folder, const std::string& image)
{
    Terminal t;
    termios modes{};
    cfmakeraw(&modes);
    // A terminal as a shell leaves it: lines, echo and the signal keys.
    modes.c_iflag = ICRNL;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ICANON | ECHO | ISIG;
    modes.c_cflag = CS8 | CREAD;
    cfsetspeed(&modes, B38400);
    EXPECT_EQ(openpty(&t.master, &t.slave, nullptr, &modes, nullptr), 0);
    t.pid = fork();
    if (t.pid == 0) {
        setsid();
        ioctl(t.slave, TIOCSCTTY, 0);
        dup2(t.slave, 0);
        dup2(t.slave, 1);
        dup2(t.slave, 2);
        close(t.master);
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        setenv("TAVRO_VIDEO", "headless", 1);
        unsetenv("TAVRO_INPUT");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(TAVRO_PROGRAM, "tavro", image.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return t;
}

// Collects the program's output until `done` holds or the time is up.
template <typename Done>
bool wait_for(Terminal& t, Done done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done(t)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd ready{t.master, POLLIN, 0};
        if (poll(&ready, 1, 20) > 0) {
            char bytes[512];
            const ssize_t got = read(t.master, bytes, sizeof bytes);
            if (got > 0)
                t.output.append(bytes, static_cast<size_t>(got));
        }
    }
    return true;
}

bool says(const Terminal& t, const std::string& text) { return t.output.find(text) != std::string::npos; }

termios modes_of(const Terminal& t)
{
    termios modes{};
    tcgetattr(t.slave, &modes);
    return modes;
}

// The headless screen takes the terminal's keys one by one: no lines, no
// echo, and reads that do not wait (a key wait in text mode waits for one).
bool screen_is_up(const Terminal& t)
{
    const termios modes = modes_of(t);
    return (modes.c_lflag & (ICANON | ECHO)) == 0 && modes.c_cc[VMIN] == 0;
}

// Ends the run and returns its wait status; the output is drained on the
// way, so that a full terminal never holds the program up.
int end_of(Terminal& t, std::chrono::milliseconds limit = 10s)
{
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (waitpid(t.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(t.pid, SIGKILL);
            waitpid(t.pid, &status, 0);
            ADD_FAILURE() << "the run did not end; output so far:\n" << t.output;
            return -1;
        }
        wait_for(t, [](const Terminal&) { return false; }, 20ms);
    }
    wait_for(t, [](const Terminal&) { return false; }, 50ms);
    return status;
}

void send(const Terminal& t, const std::string& bytes)
{
    ASSERT_EQ(write(t.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::set<std::string> names_in(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class Termination : public ProgramRun {};

enum class Place { memory_report, main_screen, closing_message, categoriser };

const char* name_of(Place place)
{
    switch (place) {
    case Place::memory_report: return "the key wait of the memory report";
    case Place::main_screen: return "the main screen";
    case Place::closing_message: return "the key wait of the closing message";
    case Place::categoriser: return "the categoriser at work";
    }
    return "";
}

}  // namespace

TEST_F(Termination, EndsThroughTheExitHandlersWhereverTheRunWaits)
{
    write_image("map.pcx");
    // A categoriser that takes its time and says when it has started.
    write("tavro.exe", "#!/bin/sh\n: > started\nexec sleep 60\n");
    fs::permissions(folder / "tavro.exe", fs::perms::owner_all);

    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Place place : {Place::memory_report, Place::main_screen, Place::closing_message,
                                  Place::categoriser}) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " at " + name_of(place));
            fs::remove(folder / "started");
            const std::set<std::string> before = names_in(folder);
            Terminal t = start_on_terminal(folder, "map.pcx");
            const termios shell_modes = modes_of(t);

            ASSERT_TRUE(wait_for(t, [](const Terminal& r) { return says(r, ". . .\r\n"); })) << t.output;
            if (place != Place::memory_report) {
                send(t, " ");
                ASSERT_TRUE(wait_for(t, screen_is_up)) << t.output;
            }
            if (place == Place::closing_message) {
                send(t, "\x1b");
                std::this_thread::sleep_for(300ms);
            }
            if (place == Place::categoriser) {
                send(t, std::string("\0\x3f", 2));  // F5: the whole image's counts are handed over
                ASSERT_TRUE(wait_for(t, [&](const Terminal&) { return fs::exists(folder / "started"); }));
            }
            // Ctrl+C reaches the whole foreground group, a kill or hang-up the
            // program alone; the program passes it on to the categoriser.
            kill(t.pid, signal_number);
            const int status = end_of(t);

            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << t.output;
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number) << t.output;
            EXPECT_TRUE(says(t, "tavro: ended by signal " + std::to_string(signal_number))) << t.output;
            const termios after = modes_of(t);
            EXPECT_EQ(after.c_lflag, shell_modes.c_lflag);
            EXPECT_EQ(after.c_iflag, shell_modes.c_iflag);
            EXPECT_EQ(after.c_cc[VMIN], shell_modes.c_cc[VMIN]);

            // Only the complete tavro.pro of the hand-off (and the marker of
            // the pretend categoriser) may be new: no result, no temporary.
            std::set<std::string> expected = before;
            if (place == Place::categoriser) {
                expected.insert("tavro.pro");
                expected.insert("started");
                const std::string counts = read("tavro.pro");
                EXPECT_EQ(std::count(counts.begin(), counts.end(), '\n'), 257);
            }
            EXPECT_EQ(names_in(folder), expected);
            close(t.master);
            close(t.slave);
        }
    }
}
