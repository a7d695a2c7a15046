#pragma once
// The PCX image: its header, palette and the index of where each encoded
// row begins, so that any row can be decoded without the rows above it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline constexpr int32_t PCX_DATA_START = 128;
inline constexpr size_t READ_BUFFER_SIZE = 40000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ImageStream = std::unique_ptr<std::FILE, FileCloser>;

// The first 128 bytes of the file, little-endian.
struct PcxHeader {
    std::array<uint8_t, 128> bytes{};

    int16_t field(size_t offset) const
    {
        return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
    }
    uint8_t manufacturer() const { return bytes[0]; }
    uint8_t version() const { return bytes[1]; }
    int16_t xmin() const { return field(4); }
    int16_t ymin() const { return field(6); }
    int16_t xmax() const { return field(8); }
    int16_t ymax() const { return field(10); }
    int16_t bytes_per_line() const { return field(66); }
    // All header arithmetic is signed 16-bit.
    int16_t width() const { return static_cast<int16_t>(xmax() - xmin() + 1); }
    int16_t height() const { return static_cast<int16_t>(ymax() - ymin() + 1); }
};

// 256 entries of R, G, B in 6-bit units, read once at start-up. On the
// 16-colour display it holds 16 EGA register bytes and a border byte.
struct Palette {
    std::array<uint8_t, 768> bytes{};
};

struct ImageFile {
    std::string image_path;
    ImageStream image_stream;
    int16_t image_width = 0;
    int16_t image_height = 0;
    int16_t bytes_per_line = 0;
    std::vector<int32_t> row_offsets;  // one per image row; entry 0 is 128
    std::vector<uint8_t> read_buffer;  // READ_BUFFER_SIZE bytes
    std::vector<uint8_t> line_buffer;  // one decoded row, made on the first render
    int32_t data_end = 0;              // file size: no byte at or past it is decoded
};

extern ImageFile image_file;
extern Palette palette;

// 0 when the header describes rows that can be decoded: width, height and
// bytes per line at least 1, and bytes per line not below the width.
// Otherwise the code of a refused header.
int16_t check_header_decodable(const PcxHeader& header);

// Opens the image, fills image_file and indexes its rows (adding one count
// per packet to the histogram); returns the stream at offset 128.
ImageStream open_image(const std::string& path);
void close_image(ImageStream& stream);
