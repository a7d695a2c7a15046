#pragma once
// One PNG file written row by row through libpng, with its fast settings:
// the lowest compression level and no row filter, which suit masks and
// category maps of few values and keep every file valid.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct png_struct_def;
struct png_info_def;

class PngOutput {
public:
    enum class Kind { INDEXED_8, GREY_1, RGB_8 };

    PngOutput() = default;
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;
    ~PngOutput();

    // palette: R, G, B of each entry, for INDEXED_8 only. dpi 0 or less: no
    // resolution in the file.
    bool open(const std::string& path, int32_t width, int32_t height, Kind kind,
              const std::vector<uint8_t>& palette_rgb = {}, int32_t dpi = 0);
    // One row: a byte a pixel (INDEXED_8), three (RGB_8), or eight pixels a
    // byte from the top bit (GREY_1).
    bool write_row(const uint8_t* row);
    // Ends the file; false when anything failed on the way.
    bool finish();

private:
    std::FILE* file_ = nullptr;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    bool failed_ = false;
    void release();
};
