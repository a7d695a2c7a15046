#pragma once
// The reference images of the benchmarks and the program state around them.
#include <cstdint>
#include <string>

struct ReferenceImage {
    const char* name;
    int width;
    int height;
};

// Made by tavro-pcxgen at build time (target bench_images): a noisy photo,
// its flat twin with long runs, and a strip with the widest rows the header
// allows.
inline constexpr ReferenceImage REFERENCE_IMAGES[] = {
    {"photo-8000x8000", 8000, 8000},
    {"flat-8000x8000", 8000, 8000},
    {"strip-32000x2000", 32000, 2000},
};

// TAVRO_BENCH_IMAGES names another folder holding files of the same names.
std::string reference_path(const ReferenceImage& image);
int64_t file_size_of(const std::string& path);

// The headless 256-colour screen the program draws on in a scripted run.
void use_headless_vga();

// Opens the image as start-up does (index pass included) unless it is the
// one open already; false when it cannot be opened.
bool use_reference_image(const ReferenceImage& image);
// After a benchmark that opened images itself.
void forget_open_image();
