// 24-bit images in and out of PNG files for the importer's quality benchmark: any PNG
// read as 8-bit R, G, B (palettes expanded, 16 bits reduced, alpha over white).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

// Throws std::runtime_error naming the file on failure.
RgbImage read_png_rgb(const std::string& path);
void write_png_rgb(const std::string& path, const RgbImage& image);
