// PNG scans through libpng: every colour type and depth, expanded to R, G, B with libpng's
// own transforms; 16-bit samples and alpha (also a tRNS colour) are reduced and laid over
// white here, so that every format rounds the same way. gAMA and the other colour chunks
// are left aside: the pixels are taken as stored. An interlaced image has its rows only
// after the last pass, so it is decoded whole, once, and served from memory.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "scan_readers.h"

namespace {

class PngScan final : public ScanReader {
public:
    explicit PngScan(std::FILE* file) : file_(file) { info_.format = ScanFormat::png; }
    ~PngScan() override
    {
        end_decoder();
        std::fclose(file_);
    }

    bool start(const ScanLimits& limits);
    int read_rows(std::span<uint8_t> rgb, int rows) override;
    bool rewind() override;

private:
    static void on_error(png_structp png, png_const_charp message);
    static void on_warning(png_structp, png_const_charp) {}

    void end_decoder();
    bool read_header(const ScanLimits& limits);
    bool decode_row(uint8_t* row);
    bool decode_whole();
    void convert_row(const uint8_t* row, uint8_t* rgb) const;

    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop png_info_ = nullptr;
    std::string message_;
    ScanLimits limits_;
    int channels_ = 3;  // 3 or 4 after the transforms
    int bit_depth_ = 8; // 8 or 16 after the transforms
    size_t row_bytes_ = 0;
    bool interlaced_ = false;
    int next_row_ = 0;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> whole_; // interlaced images only
    std::vector<png_bytep> whole_rows_;
};

void PngScan::on_error(png_structp png, png_const_charp message)
{
    auto* self = static_cast<PngScan*>(png_get_error_ptr(png));
    self->message_ = message ? message : "";
    // libpng's words for a file that ends before its data.
    if (self->message_ == "Read Error")
        self->message_ = "файл обрывается";
    png_longjmp(png, 1);
}

void PngScan::end_decoder()
{
    if (png_)
        png_destroy_read_struct(&png_, &png_info_, nullptr);
    png_ = nullptr;
    png_info_ = nullptr;
}

bool PngScan::start(const ScanLimits& limits)
{
    limits_ = limits;
    return read_header(limits);
}

bool PngScan::read_header(const ScanLimits& limits)
{
    end_decoder();
    // libpng calls a zero size only "Invalid IHDR data"; the sizes are read here first
    // (signature, chunk length and type, then width and height) to name them.
    uint8_t start[24] = {};
    if (std::fread(start, 1, sizeof start, file_) == sizeof start && std::memcmp(start + 12, "IHDR", 4) == 0) {
        const auto word = [&start](int at) {
            return uint32_t{start[at]} << 24 | uint32_t{start[at + 1]} << 16 | uint32_t{start[at + 2]} << 8 | start[at + 3];
        };
        if ((word(16) == 0 || word(20) == 0) && !accept_size(word(16), word(20), limits))
            return false;
    }
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return fail(ScanFailure::damaged, "seek");
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (!png_)
        return fail(ScanFailure::no_memory, "");
    png_info_ = png_create_info_struct(png_);
    if (!png_info_)
        return fail(ScanFailure::no_memory, "");
    // The header may say up to 2^31 - 1: libpng's own cap of 1,000,000 is lifted so that
    // the size check below names the size and the limit.
    png_set_user_limits(png_, 0x7FFFFFFF, 0x7FFFFFFF);
    if (setjmp(png_jmpbuf(png_)))
        return fail(ScanFailure::damaged, message_);
    png_init_io(png_, file_);
#ifdef PNG_IGNORE_ADLER32
    // The stream's Adler-32 is not worked out: every byte of it is covered already by the
    // CRC of its IDAT chunk, which libpng checks before the last row is handed out, and
    // the second sum costs a few per cent of each decode.
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png_, png_info_);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour_type = 0;
    int interlace = 0;
    png_get_IHDR(png_, png_info_, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    if (!accept_size(width, height, limits))
        return false;
    png_uint_32 x_per_metre = 0;
    png_uint_32 y_per_metre = 0;
    int unit = 0;
    if (png_get_pHYs(png_, png_info_, &x_per_metre, &y_per_metre, &unit) && unit == PNG_RESOLUTION_METER) {
        info_.dpi_x = scan_dpi_in_range((int64_t{x_per_metre} * 254 + 5000) / 10000);
        info_.dpi_y = scan_dpi_in_range((int64_t{y_per_metre} * 254 + 5000) / 10000);
    }
    png_set_expand(png_); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png_);
    interlaced_ = interlace != PNG_INTERLACE_NONE;
    if (interlaced_)
        png_set_interlace_handling(png_);
    png_read_update_info(png_, png_info_);
    channels_ = png_get_channels(png_, png_info_);
    bit_depth_ = png_get_bit_depth(png_, png_info_);
    row_bytes_ = png_get_rowbytes(png_, png_info_);
    if ((channels_ != 3 && channels_ != 4) || (bit_depth_ != 8 && bit_depth_ != 16) ||
        row_bytes_ != static_cast<size_t>(info_.width) * static_cast<size_t>(channels_ * bit_depth_ / 8))
        return fail(ScanFailure::unsupported, "");
    row_.resize(row_bytes_);
    next_row_ = 0;
    return true;
}

bool PngScan::decode_row(uint8_t* row)
{
    if (setjmp(png_jmpbuf(png_)))
        return fail(ScanFailure::damaged, message_);
    png_read_row(png_, row, nullptr);
    return true;
}

bool PngScan::decode_whole()
{
    try {
        whole_.resize(row_bytes_ * static_cast<size_t>(info_.height));
        whole_rows_.resize(static_cast<size_t>(info_.height));
    } catch (const std::bad_alloc&) {
        whole_ = {};
        return fail(ScanFailure::no_memory, std::to_string(info_.width) + " x " + std::to_string(info_.height));
    }
    for (size_t y = 0; y < whole_rows_.size(); ++y)
        whole_rows_[y] = whole_.data() + y * row_bytes_;
    if (setjmp(png_jmpbuf(png_)))
        return fail(ScanFailure::damaged, message_);
    png_read_image(png_, whole_rows_.data());
    whole_rows_ = {};
    return true;
}

void PngScan::convert_row(const uint8_t* row, uint8_t* rgb) const
{
    const auto width = static_cast<size_t>(info_.width);
    if (bit_depth_ == 8) {
        if (channels_ == 3) {
            std::copy(row, row + width * 3, rgb);
            return;
        }
        for (size_t x = 0; x < width; ++x, row += 4, rgb += 3)
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<uint8_t>(over_white(row[c], row[3], 255));
        return;
    }
    const size_t step = static_cast<size_t>(channels_) * 2;
    for (size_t x = 0; x < width; ++x, row += step, rgb += 3) {
        const uint32_t alpha = channels_ == 4 ? uint32_t{row[6]} << 8 | row[7] : 65535;
        for (int c = 0; c < 3; ++c) {
            const uint32_t value = uint32_t{row[2 * c]} << 8 | row[2 * c + 1];
            rgb[c] = sample_16_to_8(over_white(value, alpha, 65535));
        }
    }
}

int PngScan::read_rows(std::span<uint8_t> rgb, int rows)
{
    if (error_.failure != ScanFailure::none)
        return -1;
    if (interlaced_ && whole_.empty() && !decode_whole())
        return -1;
    const auto out_row = static_cast<size_t>(info_.width) * 3;
    int done = 0;
    while (done < rows && next_row_ < info_.height && (static_cast<size_t>(done) + 1) * out_row <= rgb.size()) {
        const uint8_t* row = nullptr;
        uint8_t* out = rgb.data() + static_cast<size_t>(done) * out_row;
        if (interlaced_) {
            row = whole_.data() + static_cast<size_t>(next_row_) * row_bytes_;
        } else if (channels_ == 3 && bit_depth_ == 8) { // already R, G, B: straight into place
            if (!decode_row(out))
                return -1;
            ++next_row_;
            ++done;
            continue;
        } else {
            if (!decode_row(row_.data()))
                return -1;
            row = row_.data();
        }
        convert_row(row, out);
        ++next_row_;
        ++done;
    }
    return done;
}

bool PngScan::rewind()
{
    if (error_.failure != ScanFailure::none)
        return false;
    if (interlaced_ && !whole_.empty()) {
        next_row_ = 0;
        return true;
    }
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return fail(ScanFailure::damaged, "seek");
    return read_header(limits_);
}

}  // namespace

std::unique_ptr<ScanReader> open_png_scan(std::FILE* file, ScanError& error, const ScanLimits& limits)
{
    auto scan = std::make_unique<PngScan>(file);
    if (!scan->start(limits)) {
        error = scan->error();
        return nullptr;
    }
    return scan;
}
