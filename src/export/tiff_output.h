#pragma once
// One 1-bit mask as a TIFF file with CCITT Group 4 compression, written row
// by row through libtiff: black (1, min-is-white as fax readers expect)
// where the pixel belongs to the category.
#include <cstdint>
#include <string>

struct tiff;

class TiffOutput {
public:
    TiffOutput() = default;
    TiffOutput(const TiffOutput&) = delete;
    TiffOutput& operator=(const TiffOutput&) = delete;
    ~TiffOutput();

    // The resolution tags carry the dpi when both are given (above 0).
    bool open(const std::string& path, int32_t width, int32_t height, int32_t hdpi, int32_t vdpi);
    // Eight pixels a byte from the top bit, 1 for black.
    bool write_row(uint8_t* row);
    bool finish();

private:
    tiff* tiff_ = nullptr;
    uint32_t row_ = 0;
    bool failed_ = false;
};
