// PCX scans of every common kind through tavro's own row decoder (its packet walk, one
// scan line of every plane at a time): 24-bit colour in three planes of 8 bits, 256
// colours with the palette block at the end (without it, 256 grey levels), 16 colours
// in four planes of 1 bit or one plane of 4, 8 and 4 colours in fewer planes or 2-bit
// pixels, and black and white. Colours of 16 or fewer come from the header's table; a
// version 3 file has none there and takes the standard 16 EGA colours. A file whose
// data ends before its last row is refused rather than filled as the viewer fills it.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "image_file.h"
#include "row_stream.h"
#include "scan_readers.h"

namespace {

constexpr size_t PALETTE_BLOCK = 769; // the marker 12 and 256 x R, G, B
constexpr uint8_t PALETTE_MARKER = 12;
constexpr size_t HEADER_PALETTE = 16; // 16 x R, G, B from this offset
constexpr uint8_t VERSION_WITHOUT_PALETTE = 3;

// The colours a file without its own table is shown in.
constexpr std::array<uint8_t, 48> EGA_COLOURS = {
    0,   0,   0,   0,   0,   170, 0,   170, 0,   0,   170, 170, 170, 0,   0,   170, 0,   170, 170, 85,  0,   170, 170, 170,
    85,  85,  85,  85,  85,  255, 85,  255, 85,  85,  255, 255, 255, 85,  85,  255, 85,  255, 255, 255, 85,  255, 255, 255,
};

enum class Layout { rgb, indexed, grey, black_and_white };

class PcxScan final : public ScanReader {
public:
    explicit PcxScan(std::FILE* file) : file_(file) { info_.format = ScanFormat::pcx; }
    ~PcxScan() override
    {
        if (!rows_.stream)
            std::fclose(file_);
    }

    bool start(const ScanLimits& limits);
    int read_rows(std::span<uint8_t> rgb, int rows) override;
    bool rewind() override;

private:
    bool read_layout(const PcxHeader& header, int64_t file_size);
    void convert_row(const uint8_t* line, uint8_t* rgb) const;

    std::FILE* file_;
    RowStream rows_;
    Layout layout_ = Layout::indexed;
    int bits_ = 8;
    int planes_ = 1;
    size_t bytes_per_line_ = 0;
    int32_t data_end_ = 0;
    std::array<uint8_t, 768> colours_{};
};

bool PcxScan::start(const ScanLimits& limits)
{
    PcxHeader header;
    if (std::fread(header.bytes.data(), 1, header.bytes.size(), file_) != header.bytes.size())
        return fail(ScanFailure::damaged, "файл короче заголовка");
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return fail(ScanFailure::damaged, "seek");
    const long size = std::ftell(file_);
    if (size < 0)
        return fail(ScanFailure::damaged, "seek");
    // The header's sizes are signed 16-bit fields, as tavro reads them.
    const int64_t width = int64_t{header.xmax()} - header.xmin() + 1;
    const int64_t height = int64_t{header.ymax()} - header.ymin() + 1;
    if (!read_layout(header, size) || !accept_size(width, height, limits))
        return false;
    const auto bytes_per_line = static_cast<uint16_t>(header.bytes_per_line());
    const size_t needed = (static_cast<size_t>(width) * static_cast<size_t>(bits_) + 7) / 8;
    if (bytes_per_line < needed)
        return fail(ScanFailure::damaged, "в строке " + std::to_string(bytes_per_line) + " байт, а нужно " +
                                              std::to_string(needed));
    bytes_per_line_ = bytes_per_line;
    info_.dpi_x = scan_dpi_in_range(header.field(12));
    info_.dpi_y = scan_dpi_in_range(header.field(14));
    const auto line_length = static_cast<int32_t>(bytes_per_line_ * static_cast<size_t>(planes_));
    start_row_stream(rows_, ImageStream(file_), info_.height, line_length, data_end_);
    return true;
}

bool PcxScan::read_layout(const PcxHeader& header, int64_t file_size)
{
    bits_ = header.bytes[3];
    planes_ = header.bytes[65];
    data_end_ = static_cast<int32_t>(std::min<int64_t>(file_size, INT32_MAX));
    const std::string kind = "бит на пиксель: " + std::to_string(bits_) + ", плоскостей: " + std::to_string(planes_);
    if (header.bytes[2] != 1)
        return fail(ScanFailure::unsupported, "без сжатия");
    if (bits_ == 8 && planes_ == 3) {
        layout_ = Layout::rgb;
        return true;
    }
    if (bits_ == 8 && planes_ == 1) {
        // The palette block ends the file; without it the bytes are grey levels.
        std::array<uint8_t, PALETTE_BLOCK> block{};
        layout_ = Layout::grey;
        if (file_size >= static_cast<int64_t>(PCX_DATA_START + PALETTE_BLOCK) &&
            std::fseek(file_, static_cast<long>(file_size - static_cast<int64_t>(PALETTE_BLOCK)), SEEK_SET) == 0 &&
            std::fread(block.data(), 1, block.size(), file_) == block.size() && block[0] == PALETTE_MARKER) {
            layout_ = Layout::indexed;
            std::copy(block.begin() + 1, block.end(), colours_.begin());
            data_end_ = static_cast<int32_t>(file_size - static_cast<int64_t>(PALETTE_BLOCK));
        }
        return true;
    }
    if (bits_ == 1 && planes_ == 1) {
        layout_ = Layout::black_and_white;
        return true;
    }
    if ((bits_ == 1 && planes_ >= 2 && planes_ <= 4) || ((bits_ == 2 || bits_ == 4) && planes_ == 1)) {
        layout_ = Layout::indexed;
        if (header.version() == VERSION_WITHOUT_PALETTE)
            std::copy(EGA_COLOURS.begin(), EGA_COLOURS.end(), colours_.begin());
        else
            std::copy_n(header.bytes.begin() + HEADER_PALETTE, 48, colours_.begin());
        return true;
    }
    return fail(ScanFailure::unsupported, kind);
}

void PcxScan::convert_row(const uint8_t* line, uint8_t* rgb) const
{
    const auto width = static_cast<size_t>(info_.width);
    switch (layout_) {
    case Layout::rgb:
        for (size_t x = 0; x < width; ++x, rgb += 3) {
            rgb[0] = line[x];
            rgb[1] = line[bytes_per_line_ + x];
            rgb[2] = line[2 * bytes_per_line_ + x];
        }
        return;
    case Layout::grey:
        for (size_t x = 0; x < width; ++x, rgb += 3)
            rgb[0] = rgb[1] = rgb[2] = line[x];
        return;
    case Layout::black_and_white:
        for (size_t x = 0; x < width; ++x, rgb += 3)
            rgb[0] = rgb[1] = rgb[2] = (line[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
        return;
    case Layout::indexed:
        break;
    }
    for (size_t x = 0; x < width; ++x, rgb += 3) {
        size_t index = 0;
        if (bits_ == 8) {
            index = line[x];
        } else if (planes_ == 1) { // pixels packed from the high bits
            const auto per_byte = static_cast<size_t>(8 / bits_);
            const auto shift = static_cast<unsigned>(8 - bits_ * static_cast<int>(x % per_byte + 1));
            index = static_cast<size_t>(line[x / per_byte] >> shift & ((1u << bits_) - 1));
        } else { // one bit of the index from each plane, the first plane lowest
            for (int p = 0; p < planes_; ++p)
                index |= static_cast<size_t>(line[static_cast<size_t>(p) * bytes_per_line_ + x / 8] >> (7 - x % 8) & 1)
                         << p;
        }
        std::memcpy(rgb, &colours_[index * 3], 3);
    }
}

int PcxScan::read_rows(std::span<uint8_t> rgb, int rows)
{
    if (error_.failure != ScanFailure::none)
        return -1;
    const auto out_row = static_cast<size_t>(info_.width) * 3;
    int done = 0;
    while (done < rows && (static_cast<size_t>(done) + 1) * out_row <= rgb.size()) {
        const uint8_t* line = next_row(rows_);
        if (!line)
            break;
        // The viewer shows the missing rest as colour 0; a scan to import is damaged.
        if (!rows_.data_left) {
            fail(ScanFailure::damaged, "файл обрывается на строке " + std::to_string(rows_.next_row));
            return -1;
        }
        convert_row(line, rgb.data() + static_cast<size_t>(done) * out_row);
        ++done;
    }
    return done;
}

bool PcxScan::rewind()
{
    if (error_.failure != ScanFailure::none)
        return false;
    restart_row_stream(rows_);
    return true;
}

}  // namespace

std::unique_ptr<ScanReader> open_pcx_scan(std::FILE* file, ScanError& error, const ScanLimits& limits)
{
    auto scan = std::make_unique<PcxScan>(file);
    try {
        if (!scan->start(limits)) {
            error = scan->error();
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        error.failure = ScanFailure::no_memory;
        return nullptr;
    }
    return scan;
}
