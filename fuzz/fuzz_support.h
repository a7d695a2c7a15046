#pragma once
// What the fuzz targets share: the file the readers that take a path are
// given, and the check that stops a run when a reader broke a promise of its
// header. Every target is built twice from the same source: with libFuzzer
// for fuzzing, and with the corpus replay's main() for the normal test run,
// where no sanitizer is compiled in, so these checks are what a silently
// wrong answer trips over.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Stops the run with a message that names the broken promise. abort() is
// what libFuzzer records as a crash and ctest as a failure.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// One file of this process that is written anew with every input, in a
// memory-backed folder where there is one, and removed when the process ends.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
    {
        std::error_code error;
        std::filesystem::path folder = "/dev/shm";
        if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), W_OK) != 0)
            folder = std::filesystem::temp_directory_path();
        path_ = (folder / ("tavro-fuzz-" + std::to_string(::getpid()) + "-" + name)).string();
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // The file holds exactly these bytes afterwards.
    const std::string& write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
        FUZZ_CHECK(std::fclose(file) == 0);
        return path_;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
