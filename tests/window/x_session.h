#pragma once
// A virtual X server for the tests of the real window, the program started
// in it, and the X tools that drive it as a person would: real key presses
// and pointer moves through the server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

inline std::string command_output(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class XSession {
public:
    // The server picks a display number no other server holds (-displayfd)
    // and writes it when it listens: a number made up from the pid could be
    // one that a server of an earlier test, still ending, answers on and
    // then leaves.
    XSession()
    {
        const std::string number_file =
            (std::filesystem::temp_directory_path() / ("tavro-xvfb-" + std::to_string(getpid()))).string();
        std::remove(number_file.c_str());
        const std::string command = "Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>'" + number_file +
                                    "' >/dev/null 2>&1 & echo $!";
        server_pid_ = std::atoi(command_output(command).c_str());
        for (int i = 0; i < 200 && display_.empty(); ++i) {
            pause_ms(50);
            const std::string number = command_output("cat '" + number_file + "' 2>/dev/null");
            if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
                display_ = ":" + number;
        }
        std::remove(number_file.c_str());
        for (int i = 0; i < 100 && !display_.empty() && !ready(); ++i)
            pause_ms(50);
    }
    ~XSession()
    {
        if (server_pid_ <= 0)
            return;
        kill(server_pid_, SIGTERM);
        // Gone before the next test's server starts.
        for (int i = 0; i < 100 && kill(server_pid_, 0) == 0; ++i)
            pause_ms(20);
    }
    bool ready() const { return !x("xdotool getdisplaygeometry").empty(); }
    const std::string& display() const { return display_; }
    // An X tool run against this server; its output.
    std::string x(const std::string& tool) const
    {
        return command_output("DISPLAY=" + display_ + " " + tool + " 2>/dev/null");
    }

private:
    std::string display_;
    int server_pid_ = 0;
};

// The program started in the window, in its own folder, with standard input
// from a file (by default the key the start-up report waits for).
class WindowedProgram {
public:
    WindowedProgram(const XSession& session, const std::filesystem::path& folder, const std::string& arguments,
                    const char* terminal_keys = "\n")
        : session_(session), folder_(folder)
    {
        {
            std::FILE* keys = std::fopen((folder / "terminal-keys").c_str(), "wb");
            std::fputs(terminal_keys, keys);
            std::fclose(keys);
        }
        const std::string command = "cd '" + folder.string() + "' && (DISPLAY=" + session.display() +
                                    " SDL_VIDEODRIVER=x11 '" TAVRO_PROGRAM "' " + arguments +
                                    " <terminal-keys >out.txt 2>err.txt & echo $! > pid; wait $!; echo $? > status) "
                                    ">/dev/null 2>&1 &";
        if (std::system(command.c_str()) != 0)
            return; // no shell to start it: pid_ stays 0, and nothing runs
        for (int i = 0; i < 100 && pid_ == 0; ++i) {
            pause_ms(20);
            pid_ = std::atoi(read("pid").c_str());
        }
    }
    ~WindowedProgram()
    {
        if (running())
            kill(pid_, SIGKILL);
    }

    int pid() const { return pid_; }
    bool running() const { return pid_ > 0 && std::filesystem::exists("/proc/" + std::to_string(pid_)); }

    // The program's window, once it is shown.
    std::string window(int timeout_ms = 10000) const
    {
        for (int waited = 0; waited < timeout_ms; waited += 100) {
            const std::string id = session_.x("xdotool search --onlyvisible --name '^tavro$'");
            if (!id.empty())
                return id.substr(0, id.find('\n'));
            pause_ms(100);
        }
        return {};
    }

    // Exit status once it has ended; -1 if it does not end in time.
    int wait_for_exit(int timeout_ms = 10000) const
    {
        for (int waited = 0; waited < timeout_ms; waited += 50) {
            const std::string status = read("status");
            if (!status.empty())
                return std::atoi(status.c_str());
            pause_ms(50);
        }
        return -1;
    }

    // Processor time used so far, in clock ticks.
    long cpu_ticks() const
    {
        const std::string stat = command_output("cat /proc/" + std::to_string(pid_) + "/stat");
        const size_t close = stat.rfind(')');
        std::vector<std::string> fields;
        size_t at = close + 2;
        while (at < stat.size()) {
            const size_t end = stat.find(' ', at);
            fields.push_back(stat.substr(at, end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        // After the name: state is field 3, utime 14 and stime 15.
        return fields.size() > 12 ? std::atol(fields[11].c_str()) + std::atol(fields[12].c_str()) : -1;
    }

    std::string read(const std::string& name) const
    {
        return command_output("cat '" + (folder_ / name).string() + "' 2>/dev/null");
    }

private:
    const XSession& session_;
    std::filesystem::path folder_;
    int pid_ = 0;
};
