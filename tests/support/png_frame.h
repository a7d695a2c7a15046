#pragma once
// Reads a screenshot back through libpng: the palette indices of every
// pixel and the PNG palette, as another program would see them.
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngFrame {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                 // one palette index a pixel
    std::vector<std::array<uint8_t, 3>> palette;  // PLTE entries

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    // The colour a viewer shows at (x, y).
    const std::array<uint8_t, 3>& colour_at(int x, int y) const { return palette[at(x, y)]; }
    bool operator==(const PngFrame&) const = default;
};

// A 6-bit register level as the screenshot widens it to 8 bits.
inline uint8_t widened(uint32_t level)
{
    return static_cast<uint8_t>((level & 0x3F) << 2 | (level & 0x3F) >> 4);
}

// The PNG palette entry a 6-bit register value 0x00BBGGRR becomes.
inline std::array<uint8_t, 3> widened_register(uint32_t value)
{
    return {widened(value), widened(value >> 8), widened(value >> 16)};
}

inline PngFrame read_png_frame(const std::string& path)
{
    PngFrame frame;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return frame;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        std::fclose(file);
        return frame;
    }
    // The long jump of a libpng error comes back here: every object it
    // passes over is declared ahead of it.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        frame.ok = false;
        return frame;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        frame.width = static_cast<int>(width);
        frame.height = static_cast<int>(height);
        frame.palette.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            frame.palette[static_cast<size_t>(i)] = {entries[i].red, entries[i].green, entries[i].blue};
        frame.pixels.resize(static_cast<size_t>(width) * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = frame.pixels.data() + static_cast<size_t>(y) * width;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        frame.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return frame;
}
