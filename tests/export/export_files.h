#pragma once
// Reading back what tavro-export writes, through the libraries other
// programs use, and running it as a user runs it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

// A PNG as a viewer sees it: 8-bit grey or RGBA samples, whatever the file
// holds, with the file's own bit depth and colour type from its header.
struct PngPicture {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int channels = 0;
    std::vector<uint8_t> samples;

    const uint8_t* at(int x, int y) const
    {
        return samples.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                                    static_cast<size_t>(channels);
    }
};

inline PngPicture read_png_picture(const std::string& path, bool grey)
{
    PngPicture picture;
    const std::string bytes = slurp(path);
    if (bytes.size() < 33)
        return picture;
    picture.bit_depth = static_cast<uint8_t>(bytes[24]);
    picture.colour_type = static_cast<uint8_t>(bytes[25]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return picture;
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    picture.channels = grey ? 1 : 4;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.samples.resize(PNG_IMAGE_SIZE(image));
    picture.ok = png_image_finish_read(&image, nullptr, picture.samples.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return picture;
}

// A 1-bit TIFF mask: one byte a pixel, 1 where the file says black.
struct TiffMask {
    bool ok = false;
    int width = 0;
    int height = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    float xdpi = 0;
    float ydpi = 0;
    std::vector<uint8_t> black;
};

inline TiffMask read_tiff_mask(const std::string& path)
{
    TiffMask mask;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return mask;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &mask.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &mask.photometric);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &mask.xdpi);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &mask.ydpi);
    mask.width = static_cast<int>(width);
    mask.height = static_cast<int>(height);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    bool ok = bits == 1;
    for (uint32_t y = 0; ok && y < height; ++y) {
        ok = TIFFReadScanline(tiff, line.data(), y, 0) == 1;
        for (uint32_t x = 0; ok && x < width; ++x) {
            const bool bit = line[x / 8] & (0x80 >> (x % 8));
            mask.black.push_back(mask.photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit);
        }
    }
    TIFFClose(tiff);
    mask.ok = ok;
    return mask;
}

// tavro.pr1 as the categoriser writes it: the count, the colours, then the
// category (1-based) of each palette index.
inline std::string result_text(const std::vector<std::array<float, 3>>& colours, const std::vector<int>& categories)
{
    std::string text = std::to_string(colours.size()) + "\r\n";
    char line[96];
    for (const auto& c : colours) {
        std::snprintf(line, sizeof line, "%f %f %f\r\n", static_cast<double>(c[0]), static_cast<double>(c[1]),
                      static_cast<double>(c[2]));
        text += line;
    }
    for (const int category : categories)
        text += std::to_string(category) + "\r\n";
    return text;
}

// Runs the program in `folder` and measures its peak resident memory, in
// kilobytes, by GNU time. A child forked from the test itself would count
// the test's own pages, which it starts with, in its peak.
inline int run_measured(const std::string& folder, const std::string& arguments, long& peak_kb)
{
    const std::string command = "cd '" + folder + "' && /usr/bin/time -f %M -o peak.txt '" TAVRO_EXPORT "' " +
                                arguments + " </dev/null >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    peak_kb = std::atol(slurp(std::filesystem::path(folder) / "peak.txt").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
