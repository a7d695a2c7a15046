/*
 * Streams one PNG to disk through libpng: open writes what stands before the pixels, write_row
 * adds the rows from the top down, and finish writes the end and closes. libpng reports an error
 * by a long jump to the return point of the method that called it, which sets failed_. From then
 * on rows are refused and finish only releases. An object dropped before finish is released by its
 * destructor, with no end written to the file.
 */
#include "png_output.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>

namespace {
// libpng's messages would be printed besides the program's own one line.
void quiet_warning(png_structp, png_const_charp) {}
// libpng requires that its error handler does not return, hence the jump.
void failed_write(png_structp png, png_const_charp) { png_longjmp(png, 1); }
}  // namespace

PngOutput::~PngOutput() { release(); }

void PngOutput::release()
{
    // Works from whatever point open stopped at, as info_ may still be null here. Clearing the
    // pointers makes a second call do nothing.
    if (png_)
        png_destroy_write_struct(&png_, &info_);
    png_ = nullptr;
    info_ = nullptr;
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

// Every function that calls libpng sets its own return point for libpng's
// errors and holds no object that a jump past it would leave undone.
bool PngOutput::open(const std::string& path, int32_t width, int32_t height, Kind kind,
                     const std::vector<uint8_t>& palette_rgb, int32_t dpi)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed_write, quiet_warning);
    if (!png_)
        return false;
    info_ = png_create_info_struct(png_);
    if (!info_)
        return false;
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        return false;
    }
    png_init_io(png_, file_);
    png_set_compression_level(png_, 1);
    // Z_RLE looks only for repeats of the byte just before, which is quick and enough for long
    // runs of equal pixels.
    png_set_compression_strategy(png_, Z_RLE);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    const auto w = static_cast<png_uint_32>(width);
    const auto h = static_cast<png_uint_32>(height);
    switch (kind) {
    case Kind::INDEXED_8: {
        png_set_IHDR(png_, info_, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                     PNG_FILTER_TYPE_BASE);
        png_color entries[256];
        const size_t count = palette_rgb.size() / 3;
        for (size_t i = 0; i < count && i < 256; ++i)
            entries[i] = png_color{palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
        png_set_PLTE(png_, info_, entries, static_cast<int>(count));
        break;
    }
    case Kind::GREY_1:
        png_set_IHDR(png_, info_, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                     PNG_FILTER_TYPE_BASE);
        break;
    case Kind::RGB_8:
        png_set_IHDR(png_, info_, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                     PNG_FILTER_TYPE_BASE);
        break;
    }
    if (dpi > 0) {
        // PNG counts pixels per metre: 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811.
        const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
        png_set_pHYs(png_, info_, per_metre, per_metre, PNG_RESOLUTION_METER);
    }
    png_write_info(png_, info_);
    return true;
}

bool PngOutput::write_row(const uint8_t* row)
{
    if (failed_ || !png_)
        return false;
    // The return point set in open died when open returned, so each row needs its own.
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        return false;
    }
    png_write_row(png_, row);
    return true;
}

bool PngOutput::finish()
{
    if (failed_ || !png_) {
        release();
        return false;
    }
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        release();
        return false;
    }
    png_write_end(png_, info_);
    png_destroy_write_struct(&png_, &info_);
    png_ = nullptr;
    info_ = nullptr;
    // Rows may still be in stdio's buffer, so a full disk can show first here or in fclose. Both
    // results are kept apart so that the file is closed even after a failed flush.
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
}
