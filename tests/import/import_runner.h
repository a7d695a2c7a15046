#pragma once
// The importer run as a user runs it, in a scratch folder of its own, and what it
// leaves: its status, its standard error, the PCX read back by a plain decoder.
// tavro itself is at hand too (ProgramRun::run) to open what the importer wrote.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plain_pcx_decode.h"
#include "png_frame.h"
#include "program_runner.h"
#include "scan_fixtures.h"

// The key at the memory report; Esc and a key at the closing message.
inline const std::string TAVRO_START = "key Enter\nmouse 0 0 0\n";
inline const std::string TAVRO_END = "key Esc\nkey Enter\n";

class ImportRun : public ProgramRun {
protected:
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // tavro-import with `arguments`, in the folder; `prefix` goes before the command
    // (e.g. "ulimit -f 10;").
    RunResult import(const std::string& arguments, const std::string& prefix = "") const
    {
        return execute(prefix + " '" TAVRO_IMPORT "' " + arguments);
    }

    PlainPcx pcx(const std::string& name) const { return plain_decode(read_bytes(path(name))); }

    // The names in the folder, the runs' own files aside.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "out.txt" && name != "err.txt" && name != "input.txt")
                found.insert(name);
        }
        return found;
    }
};

// What the importer promises of every palette: each byte a multiple of 4, the used
// entries distinct colours, every entry no pixel uses 0.
inline testing::AssertionResult palette_on_the_grid(const PlainPcx& file)
{
    std::vector<bool> used(256, false);
    for (const uint8_t index : file.pixels)
        used[index] = true;
    for (size_t i = 0; i < 768; ++i)
        if (file.palette[i] % 4 != 0)
            return testing::AssertionFailure() << "palette byte " << i << " is " << int{file.palette[i]};
    std::set<std::array<uint8_t, 3>> colours;
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> colour = {file.palette[3 * i], file.palette[3 * i + 1], file.palette[3 * i + 2]};
        if (!used[static_cast<size_t>(i)]) {
            if (colour != std::array<uint8_t, 3>{0, 0, 0})
                return testing::AssertionFailure() << "entry " << i << ", which no pixel uses, is " << int{colour[0]}
                                                   << " " << int{colour[1]} << " " << int{colour[2]};
        } else if (!colours.insert(colour).second) {
            return testing::AssertionFailure() << "entry " << i << " repeats a colour used before";
        }
    }
    return testing::AssertionSuccess();
}

// The file's pixels as R, G, B through its palette.
inline std::vector<uint8_t> shown_rgb(const PlainPcx& file)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(file.pixels.size() * 3);
    for (const uint8_t index : file.pixels)
        for (size_t c = 0; c < 3; ++c)
            rgb.push_back(file.palette[index * 3u + c]);
    return rgb;
}

// A colour's place on the 6-bit grid that an exact import shows: itself when on the
// grid, 252 for 255.
inline bool on_the_grid(uint8_t value) { return value % 4 == 0 || value == 255; }
inline uint8_t grid_value(uint8_t value) { return value == 255 ? 252 : value; }
