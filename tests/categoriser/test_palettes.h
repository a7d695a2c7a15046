// Small helpers shared by the categoriser's tests: histogram inputs built in code, the
// histogram file text the main program writes, and a scratch folder.
#pragma once

#include "categorise.h"
#include "histogram_file.h"
#include "project_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>

struct TestColour {
    int red;
    int green;
    int blue;
    int64_t count;
};

// The listed colours at indices 0, 1, ...; the rest of the palette repeats `filler` with
// count 0.
inline HistogramInput palette_of(std::initializer_list<TestColour> colours, int limit,
                                 TestColour filler = {0, 0, 0, 0})
{
    HistogramInput input;
    input.category_limit = limit;
    size_t i = 0;
    for (const TestColour& c : colours) {
        input.entries[i++] = {c.red, c.green, c.blue, c.count};
    }
    for (; i < PALETTE_SIZE; ++i) {
        input.entries[i] = {filler.red, filler.green, filler.blue, 0};
    }
    return input;
}

// A full palette of display colours (multiples of 4) with heavy-tailed counts, some 0.
inline HistogramInput random_palette(uint64_t seed, int limit)
{
    ProjectRandom random(seed);
    HistogramInput input;
    input.category_limit = limit;
    for (PaletteCount& e : input.entries) {
        e.red = random.between(0, 63) * 4;
        e.green = random.between(0, 63) * 4;
        e.blue = random.between(0, 63) * 4;
        const uint32_t tail = random.below(1000);
        e.count = random.below(5) == 0 ? 0 : static_cast<int64_t>(1 + tail * tail / (1 + random.below(50)));
    }
    return input;
}

// tavro.pro as the main program writes it.
inline std::string histogram_text(const HistogramInput& input)
{
    std::string text = std::to_string(input.category_limit) + "\r\n";
    for (const PaletteCount& e : input.entries) {
        char line[64];
        std::snprintf(line, sizeof line, " %4d %4d %4d %5ld\r\n", e.red, e.green, e.blue, static_cast<long>(e.count));
        text += line;
    }
    return text;
}

inline std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A fresh folder under the system's temporary folder, removed again by the destructor.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("tavro-categoriser-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
