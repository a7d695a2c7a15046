#pragma once
// Runs the program as a user runs it, with scripted input, in a scratch
// folder of its own, and collects what it leaves behind: its output, its
// status and the files it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pcx_writer.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string read_file_text(const std::string& path) { return slurp(path); }

class ProgramRun : public testing::Test {
protected:
    std::filesystem::path folder;

    // The scratch folder, named so that the '/' of a table case's name
    // makes no folder of its own.
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '.');
        folder = std::filesystem::temp_directory_path() / ("tavro-run-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (!HasFailure())
            std::filesystem::remove_all(folder);
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return slurp(folder / name); }

    // environment: "NAME=value ..." placed before the program.
    // program: the built one unless a test runs a copy of it elsewhere.
    RunResult run(const std::string& environment, const std::string& arguments, const std::string& script = "",
                  const std::string& program = TAVRO_PROGRAM) const
    {
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ";
        if (!script.empty()) {
            write("input.txt", script);
            command += "TAVRO_INPUT=input.txt ";
        }
        return execute(command + environment + " '" + program + "' " + arguments);
    }

    // Without a script: standard input holds `input` and then ends, as from a
    // pipe or a file. The run is killed after `seconds` (status 124) so that
    // one that would wait for ever fails instead.
    RunResult run_with_input(const std::string& environment, const std::string& arguments, const std::string& input,
                             int seconds = 20) const
    {
        write("stdin.txt", input);
        return execute("env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " timeout -k 5 " + std::to_string(seconds) +
                           " '" TAVRO_PROGRAM "' " + arguments,
                       "<stdin.txt");
    }

    // A shell command run in the folder, standard output and error to files
    // (not a terminal) that the result then holds.
    RunResult execute(const std::string& command, const std::string& input = "</dev/null") const
    {
        const std::string line = "cd '" + folder.string() + "' && " + command + " " + input + " >out.txt 2>err.txt";
        const int raw = std::system(line.c_str());
        RunResult result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = read("out.txt");
        result.err = read("err.txt");
        return result;
    }

    // A small image whose pixel values run through the palette, with a
    // palette of falling values.
    IndexedImage sample_image(int width = 64, int height = 40) const
    {
        IndexedImage image;
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<uint8_t>(i * 7);
        for (size_t i = 0; i < 768; ++i)
            image.palette[i] = static_cast<uint8_t>(255 - i % 256);
        return image;
    }
    void write_image(const std::string& name, int width = 64, int height = 40) const
    {
        ASSERT_TRUE(write_pcx_file((folder / name).string(), sample_image(width, height)));
    }
};

// A script line written six times. A key line runs at one poll, and the
// program reads the key over up to five more (a mouse read and a key test
// of the event wait, the key test of the key read, and a byte read for each
// of its two bytes) before it acts on it; a dump or screenshot meant for the
// state after that key is repeated, and the last copies see it.
inline std::string settled(const std::string& line)
{
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += line + "\n";
    return lines;
}

// Text the program prints, as the text dumps show it.
inline const std::string LEGEND_TEXT = "F4= фрагменты F5= классиф. ESC= конец";
