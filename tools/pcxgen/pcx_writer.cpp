/*
 * Turns a palette-indexed image into PCX bytes, as a buffer or as a file. The layout check has to
 * come first, because the header code narrows its values to 8 or 16 bits without testing them.
 * Rows then pass through a run-length encoder whose open run sits in a PcxRleState owned by the
 * caller, so rows can be fed one at a time. After the last row the open run must be flushed before
 * the palette block is appended, or its bytes would end up behind the palette or be lost.
 */
#include "pcx_writer.h"

#include <filesystem>
#include <fstream>

// Stores the low byte first, so 640 (0x0280) becomes 80 02. Bits above the low 16 are dropped
// silently.
static void put_u16(std::array<uint8_t, PCX_HEADER_SIZE>& header, int offset, int value)
{
    header[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
    header[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

static bool fits_field(int value) { return value >= 0 && value <= PCX_MAX_FIELD; }

int pcx_bytes_per_line(int width, const PcxWriteOptions& options)
{
    // An override is returned as given, even when it is odd or shorter than the row;
    // pcx_layout_valid is what rejects the short ones.
    if (options.bytes_per_line != 0) {
        return options.bytes_per_line;
    }
    return width + (width & 1);
}

bool pcx_layout_valid(int width, int height, const PcxWriteOptions& options)
{
    if (width < 1 || height < 1 || !fits_field(options.xmin) || !fits_field(options.ymin)) {
        return false;
    }
    const int bytes_per_line = pcx_bytes_per_line(width, options);
    // The origin is subtracted from the limit rather than added to the size, so the comparison
    // cannot overflow int. With xmin 65535 only a width of 1 passes.
    return options.version >= 0 && options.version <= 0xFF && fits_field(options.hdpi) && fits_field(options.vdpi) &&
           width - 1 <= PCX_MAX_FIELD - options.xmin && height - 1 <= PCX_MAX_FIELD - options.ymin &&
           width <= PCX_MAX_FIELD && height <= PCX_MAX_FIELD && bytes_per_line >= width &&
           bytes_per_line <= PCX_MAX_FIELD;
}

std::array<uint8_t, PCX_HEADER_SIZE> make_pcx_header(int width, int height, const PcxWriteOptions& options)
{
    std::array<uint8_t, PCX_HEADER_SIZE> header{};
    header[0] = 0x0A; // manufacturer
    header[1] = static_cast<uint8_t>(options.version);
    header[2] = 1; // run-length encoding
    header[3] = 8; // bits per pixel
    put_u16(header, 4, options.xmin);
    put_u16(header, 6, options.ymin);
    // The far corner is inclusive, hence the minus one: xmin 0 and width 640 give 639.
    put_u16(header, 8, options.xmin + width - 1);
    put_u16(header, 10, options.ymin + height - 1);
    put_u16(header, 12, options.hdpi);
    put_u16(header, 14, options.vdpi);
    for (size_t i = 0; i < options.header_palette.size(); ++i) {
        header[16 + i] = options.header_palette[i];
    }
    header[65] = 1; // colour planes
    put_u16(header, 66, pcx_bytes_per_line(width, options));
    put_u16(header, 68, 1); // palette info: colour
    put_u16(header, 70, width);
    put_u16(header, 72, height);
    return header;
}

static void flush_run(PcxRleState& state, std::vector<uint8_t>& out)
{
    // Length 0 means that no run is open, so a second flush in a row writes nothing.
    if (state.length == 0) {
        return;
    }
    // A lone byte may stand for itself only if it cannot be mistaken for a run count.
    if (state.length == 1 && (state.value & 0xC0) != 0xC0) {
        out.push_back(state.value);
    } else {
        // The top two bits mark a count and the low six hold it, which is why a run stops at 63.
        // Five bytes of 07 become C5 07, and a lone C1 becomes C1 C1.
        out.push_back(static_cast<uint8_t>(0xC0 | state.length));
        out.push_back(state.value);
    }
    state.length = 0;
}

static void push_byte(PcxRleState& state, uint8_t value, std::vector<uint8_t>& out)
{
    // A full run falls through to the flush: 64 equal bytes give one run of 63 and leave a new run
    // of length 1 open.
    if (state.length > 0 && state.value == value && state.length < PCX_MAX_RUN) {
        ++state.length;
        return;
    }
    flush_run(state, out);
    state.value = value;
    state.length = 1;
}

void pcx_encode_row(PcxRleState& state, std::span<const uint8_t> row, const PcxWriteOptions& options,
                    std::vector<uint8_t>& out)
{
    for (const uint8_t value : row) {
        push_byte(state, value, out);
    }
    // Five pixels under default options need one padding byte. It goes through the same run state,
    // so it extends the last pixel's run when the values match.
    const int padding = pcx_bytes_per_line(static_cast<int>(row.size()), options) - static_cast<int>(row.size());
    for (int i = 0; i < padding; ++i) {
        push_byte(state, options.padding_value, out);
    }
    if (!options.runs_cross_rows) {
        flush_run(state, out);
    }
}

void pcx_finish_rows(PcxRleState& state, std::vector<uint8_t>& out) { flush_run(state, out); }

void append_pcx_palette(const std::array<uint8_t, 768>& palette, const PcxWriteOptions& options,
                        std::vector<uint8_t>& out)
{
    if (!options.include_palette) {
        return;
    }
    out.push_back(options.palette_marker);
    // Marker 10 announces the old 6-bit DAC values.
    const int shift = options.palette_marker == 10 ? 2 : 0;
    for (const uint8_t component : palette) {
        out.push_back(static_cast<uint8_t>(component >> shift));
    }
}

std::vector<uint8_t> encode_pcx(const IndexedImage& image, const PcxWriteOptions& options)
{
    // The layout check runs first, so negative sizes never reach the casts. Multiplying as size_t
    // matters because 65535 * 65535 does not fit a 32-bit int.
    if (!pcx_layout_valid(image.width, image.height, options) ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        return {};
    }
    const auto header = make_pcx_header(image.width, image.height, options);
    std::vector<uint8_t> out(header.begin(), header.end());
    PcxRleState state;
    const auto width = static_cast<size_t>(image.width);
    const std::span<const uint8_t> pixels(image.pixels);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        pcx_encode_row(state, pixels.subspan(y * width, width), options, out);
    }
    pcx_finish_rows(state, out);
    append_pcx_palette(image.palette, options, out);
    return out;
}

bool write_pcx_file(const std::string& path, const IndexedImage& image, const PcxWriteOptions& options)
{
    const std::vector<uint8_t> bytes = encode_pcx(image, options);
    // An accepted image yields at least the 128 header bytes, so empty can only mean rejected, and
    // the target file has not been touched yet.
    if (bytes.empty()) {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing pushes out buffered data, so a write error may show up only here; the stream is
    // tested afterwards for that reason.
    file.close();
    if (!file) {
        discard_partial_file(path);
        return false;
    }
    return true;
}

void discard_partial_file(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::filesystem::remove(path, error);
    }
}
