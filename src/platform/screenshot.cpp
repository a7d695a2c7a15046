/*
 * Saves the current video frame through libpng, with the colour registers as the palette. The
 * mode, the file and the libpng structures are checked in turn before anything is written, and
 * each failure returns false with a message in error. The file is closed when its owner goes out
 * of scope, on success and failure alike.
 */
#include "screenshot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "rgb666.h"
#include "video_adapter.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_screenshot_png(const std::string& path, std::string& error)
{
    if (video.mode == TEXT_MODE) {
        error = "screenshot: the screen is in the text mode";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "screenshot: cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Stays null when png is null, so the one test below covers both allocations.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "screenshot: out of memory";
        return false;
    }
    // libpng reports its errors by a long jump back here; nothing below owns
    // memory that the jump would leak.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "screenshot: writing " + path + " failed";
        return false;
    }
    const int entries = video.mode == EGA_MODE ? 16 : 256;
    std::vector<png_color> palette(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const Rgb666 c = Rgb666::unpack(video.registers[static_cast<size_t>(i)]);
        // The registers hold 6 bits per component and a PNG palette takes 8: level 32 becomes 128
        // | 2 = 130.
        palette[static_cast<size_t>(i)] = {widen_6_to_8(c.r), widen_6_to_8(c.g), widen_6_to_8(c.b)};
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(video.width), static_cast<png_uint_32>(video.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), entries);
    png_write_info(png, info);
    // Rows lie one after another without padding, so at width 640 row 2 starts at byte 1280 and is
    // passed to libpng in place.
    for (int y = 0; y < video.height; ++y)
        png_write_row(png, &video.frame[static_cast<size_t>(y) * video.width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
