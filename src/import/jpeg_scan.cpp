// JPEG scans through libjpeg-turbo: grey and colour, baseline and progressive, read a
// strip at a time (a progressive file is buffered whole inside the library). CMYK and
// YCCK come out of the library as CMYK and are turned to RGB here, the ink taken off
// white; Adobe's files store the inks inverted. A file that ends early or whose data is
// damaged is refused, not shown grey where the data is missing.
#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "scan_readers.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void on_error(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are kept quiet; those that say the picture is incomplete stop the read.
void on_message(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
        on_error(info);
    default:
        break;
    }
}

class JpegScan final : public ScanReader {
public:
    explicit JpegScan(std::FILE* file) : file_(file) { info_.format = ScanFormat::jpeg; }
    ~JpegScan() override
    {
        end_decoder();
        std::fclose(file_);
    }

    bool start(const ScanLimits& limits);
    int read_rows(std::span<uint8_t> rgb, int rows) override;
    bool rewind() override
    {
        if (error_.failure != ScanFailure::none)
            return false;
        if (std::fseek(file_, 0, SEEK_SET) != 0)
            return fail(ScanFailure::damaged, "seek");
        return start(limits_);
    }

private:
    void end_decoder()
    {
        if (created_)
            jpeg_destroy_decompress(&decoder_);
        created_ = false;
    }
    bool begin_decoder(const ScanLimits& limits);
    bool decode(uint8_t* rows, int count, int& got);

    std::FILE* file_;
    jpeg_decompress_struct decoder_{};
    JpegErrors errors_;
    bool created_ = false;
    bool cmyk_ = false;
    bool inverted_ = false;
    ScanLimits limits_;
    std::vector<uint8_t> cmyk_rows_;
    std::vector<JSAMPROW> row_pointers_;
};

bool JpegScan::begin_decoder(const ScanLimits& limits)
{
    decoder_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = on_error;
    errors_.manager.emit_message = on_message;
    if (setjmp(errors_.jump)) {
        if (errors_.manager.msg_code == JERR_EMPTY_IMAGE)
            return fail(ScanFailure::zero_size, std::to_string(decoder_.image_width) + " x 0");
        return fail(ScanFailure::damaged, errors_.message);
    }
    jpeg_create_decompress(&decoder_);
    created_ = true;
    jpeg_stdio_src(&decoder_, file_);
    jpeg_read_header(&decoder_, TRUE);
    // Before the start, which takes the memory for the image.
    if (!accept_size(decoder_.image_width, decoder_.image_height, limits))
        return false;
    cmyk_ = decoder_.jpeg_color_space == JCS_CMYK || decoder_.jpeg_color_space == JCS_YCCK;
    inverted_ = decoder_.saw_Adobe_marker;
    decoder_.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
    // The exact integer transform, the same with and without SIMD on every machine.
    decoder_.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&decoder_);
    return true;
}

bool JpegScan::start(const ScanLimits& limits)
{
    limits_ = limits;
    end_decoder();
    if (!begin_decoder(limits))
        return false;
    if (static_cast<int>(decoder_.output_width) != info_.width ||
        static_cast<int>(decoder_.output_height) != info_.height)
        return fail(ScanFailure::unsupported, "scaled output");
    const int components = decoder_.output_components;
    if (components != (cmyk_ ? 4 : 3))
        return fail(ScanFailure::unsupported, "components " + std::to_string(components));
    if (decoder_.saw_JFIF_marker && decoder_.density_unit == 1) {
        info_.dpi_x = scan_dpi_in_range(decoder_.X_density);
        info_.dpi_y = scan_dpi_in_range(decoder_.Y_density);
    } else if (decoder_.saw_JFIF_marker && decoder_.density_unit == 2) {
        info_.dpi_x = scan_dpi_in_range((int64_t{decoder_.X_density} * 254 + 50) / 100);
        info_.dpi_y = scan_dpi_in_range((int64_t{decoder_.Y_density} * 254 + 50) / 100);
    }
    return true;
}

bool JpegScan::decode(uint8_t* rows, int count, int& got)
{
    const size_t row_bytes = static_cast<size_t>(info_.width) * static_cast<size_t>(decoder_.output_components);
    row_pointers_.resize(static_cast<size_t>(count));
    for (size_t r = 0; r < row_pointers_.size(); ++r)
        row_pointers_[r] = rows + r * row_bytes;
    got = 0;
    if (setjmp(errors_.jump))
        return fail(ScanFailure::damaged, errors_.message);
    while (got < count && decoder_.output_scanline < decoder_.output_height)
        got += static_cast<int>(jpeg_read_scanlines(&decoder_, row_pointers_.data() + got,
                                                    static_cast<JDIMENSION>(count - got)));
    return true;
}

int JpegScan::read_rows(std::span<uint8_t> rgb, int rows)
{
    if (error_.failure != ScanFailure::none)
        return -1;
    const auto width = static_cast<size_t>(info_.width);
    rows = std::min<int>(rows, static_cast<int>(rgb.size() / (width * 3)));
    rows = std::min<int>(rows, info_.height - static_cast<int>(decoder_.output_scanline));
    if (rows <= 0)
        return 0;
    int got = 0;
    if (!cmyk_)
        return decode(rgb.data(), rows, got) ? got : -1;
    cmyk_rows_.resize(static_cast<size_t>(rows) * width * 4);
    if (!decode(cmyk_rows_.data(), rows, got))
        return -1;
    const uint8_t* ink = cmyk_rows_.data();
    uint8_t* out = rgb.data();
    for (size_t p = 0; p < static_cast<size_t>(got) * width; ++p, ink += 4, out += 3) {
        // What each ink and the black leave of white, 0..255 each.
        const uint32_t black = inverted_ ? ink[3] : 255u - ink[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t left = inverted_ ? ink[c] : 255u - ink[c];
            out[c] = static_cast<uint8_t>((left * black + 127) / 255);
        }
    }
    return got;
}

}  // namespace

std::unique_ptr<ScanReader> open_jpeg_scan(std::FILE* file, ScanError& error, const ScanLimits& limits)
{
    auto scan = std::make_unique<JpegScan>(file);
    if (!scan->start(limits)) {
        error = scan->error();
        return nullptr;
    }
    return scan;
}
