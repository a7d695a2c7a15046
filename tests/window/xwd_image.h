/*
 * Loads a whole dump into memory, checks its header and unpacks the pixels into packed RGB bytes,
 * in the row order of the file. The header is read as big-endian 32-bit words, while the pixels
 * follow the byte order and colour masks that the header names. A failure returns false with a
 * reason in error and leaves image untouched.
 */
#pragma once
// Reads the window dumps of xwd (ZPixmap, 24 or 32 bits a pixel) into RGB.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline bool read_xwd(const std::string& path, RgbImage& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto card = [&](size_t index) -> uint32_t {
        const size_t at = index * 4;
        return static_cast<uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    };
    // A file that cannot be opened reads as empty and ends here too. The highest word used is 19,
    // which ends before byte 80.
    if (file.size() < 100) {
        error = "xwd dump too short";
        return false;
    }
    const uint32_t header_size = card(0), format = card(2), width = card(4), height = card(5);
    const uint32_t byte_order = card(7), bits_per_pixel = card(11), bytes_per_line = card(12);
    const uint32_t red_mask = card(14), green_mask = card(15), blue_mask = card(16), colours = card(19);
    if (format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 || height == 0) {
        error = "xwd dump not a 24/32-bit ZPixmap";
        return false;
    }
    // Pixels start after the header, whose size varies with the window name at its end, and a
    // colour map of 12 bytes an entry.
    const size_t data = header_size + static_cast<size_t>(colours) * 12;
    if (file.size() < data + static_cast<size_t>(bytes_per_line) * height) {
        error = "xwd dump cut short";
        return false;
    }
    // Counts the zero bits below a mask: 0xFF00 gives 8. The test for zero ends the loop for an
    // empty mask.
    auto shift_of = [](uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    const size_t step = bits_per_pixel / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows lie bytes_per_line apart, which can be more than width * step because of
            // padding.
            const uint8_t* p = &file[data + static_cast<size_t>(y) * bytes_per_line + x * step];
            uint32_t pixel = 0;
            for (size_t b = 0; b < step; ++b)
                pixel |= static_cast<uint32_t>(byte_order == 0 ? p[b] << (8 * b) : p[b] << (8 * (step - 1 - b)));
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>((pixel & red_mask) >> shift_of(red_mask));
            out[1] = static_cast<uint8_t>((pixel & green_mask) >> shift_of(green_mask));
            out[2] = static_cast<uint8_t>((pixel & blue_mask) >> shift_of(blue_mask));
        }
    return true;
}
