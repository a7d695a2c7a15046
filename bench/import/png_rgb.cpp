/*
 * Converts PNG files to and from a packed buffer of three bytes a pixel. Each public function
 * opens the file, creates the libpng structs and an array of row pointers into the pixel buffer,
 * then hands raw pointers to a helper that holds the setjmp. A libpng error jumps back into that
 * helper, which returns false; the caller then destroys the structs and throws with the path in
 * the message. Reading takes two helpers, because the buffer can be sized only after the header
 * has been read.
 */
#include "png_rgb.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File open(const std::string& path, const char* mode)
{
    File f(std::fopen(path.c_str(), mode));
    if (!f)
        throw std::runtime_error(path + ": cannot open");
    return f;
}

} // namespace

// The libpng calls apart from any C++ object, since its errors longjmp out of them.
namespace {

// The caller must destroy png and info whether this succeeds or not. The three outputs are set
// only on success.
bool read_header(png_structp png, png_infop info, FILE* file, int* width, int* height, size_t* row_bytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white{0, 255, 255, 255, 255};
    // Compositing over white also removes the alpha channel, so that a pixel ends as three bytes.
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    png_set_interlace_handling(png);
    // Applies the conversions requested above to info, so the row size fetched next is that of the
    // converted rows, not the stored ones.
    png_read_update_info(png, info);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    *row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Each row pointer must lead to a full converted row; png_read_image makes the repeated passes
// over them that an interlaced file needs.
bool read_rows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool write_all(png_structp png, png_infop info, FILE* file, int width, int height, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // Level 1 is the fastest compression of zlib; it costs file size, not image quality.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

RgbImage read_png_rgb(const std::string& path)
{
    File file = open(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error(path + ": out of memory");
    }
    RgbImage image;
    size_t row_bytes = 0;
    // The row pointers below assume packed rows: 100 pixels must give 300 bytes. Any other size is
    // refused before libpng can write past a row.
    if (!read_header(png, info, file.get(), &image.width, &image.height, &row_bytes) ||
        row_bytes != static_cast<size_t>(image.width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(path + ": not a readable PNG");
    }
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = image.rgb.data() + y * static_cast<size_t>(image.width) * 3;
    const bool ok = read_rows(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        throw std::runtime_error(path + ": corrupt PNG");
    return image;
}

void write_png_rgb(const std::string& path, const RgbImage& image)
{
    File file = open(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error(path + ": out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // libpng takes non-const row pointers but only reads the rows when writing, so the image stays
    // unchanged.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(image.rgb.data() + y * static_cast<size_t>(image.width) * 3);
    const bool ok = write_all(png, info, file.get(), image.width, image.height, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw std::runtime_error(path + ": cannot write");
}
