#include "image_file.h"

#include "byte_tally.h"
#include "encoded_reader.h"
#include "histogram.h"
#include "packet_scan.h"
#include "pixel_window.h"
#include "view_geometry.h"

ImageFile image_file;
Palette palette;
Histogram histogram;
PixelWindow pixel_window;

namespace {

// Records where every row starts and counts every packet in the histogram.
// A run is never split at a row's end: the next row starts with the packet
// after it. When the data ends early, the rows not reached all start at the
// end of the data (and decode to nothing).
//
// The packets are counted as all the bytes the rows take, a whole block at a
// time, less their count bytes (mark_packets). That leaves count bytes of the
// read buffer overwritten, which no one sees: every reader seeks first.
void index_rows(ImageFile& image)
{
    EncodedReader reader{image.image_stream.get(), &image.read_buffer, image.data_end};
    reader.seek(PCX_DATA_START);
    const int32_t bytes_per_line = image.bytes_per_line;
    uint8_t* block = image.read_buffer.data();
    ByteTally tally;
    CountBytes count_bytes;
    // The next byte; a block is tallied once it has been used up.
    auto next_byte = [&](uint8_t& byte) {
        if (reader.position == reader.length)
            tally.add(block, block + reader.length);
        return reader.next(byte);
    };
    bool data_left = true;
    for (size_t row = 0; row < image.row_offsets.size(); ++row) {
        image.row_offsets[row] = reader.file_offset();
        int32_t decoded = 0;
        while (data_left && decoded < bytes_per_line) {
            reader.position =
                mark_packets(block, reader.position, reader.length, decoded, bytes_per_line, count_bytes);
            if (decoded == bytes_per_line)
                break;
            // A run that carries past the row's end, or a packet the block
            // does not hold whole.
            uint8_t byte = 0, value = 0;
            if (!next_byte(byte)) {
                data_left = false;
                break;
            }
            if ((byte & 0xC0) == 0xC0) {
                ++count_bytes.by_value[byte];
                if (!next_byte(value)) {
                    data_left = false;
                    break;
                }
                decoded += byte & 0x3F;
            } else {
                ++decoded;
            }
        }
    }
    tally.add(block, block + reader.position);

    auto& counts = histogram.counts;
    tally.add_to(counts);
    for (size_t value = 0; value < count_bytes.by_value.size(); ++value)
        counts[value] -= static_cast<int32_t>(count_bytes.by_value[value]);
    counts[0xC0] -= static_cast<int32_t>(count_bytes.marked);
}

}  // namespace

ImageStream open_image(const std::string& path)
{
    ImageStream stream(std::fopen(path.c_str(), "rb"));
    if (!stream)
        return stream;
    PcxHeader header;
    if (std::fread(header.bytes.data(), 1, header.bytes.size(), stream.get()) != header.bytes.size() ||
        check_header_decodable(header) != 0)
        return {};
    image_file.image_width = header.width();
    image_file.image_height = header.height();
    image_file.bytes_per_line = header.bytes_per_line();
    if (view_state.view_bottom > image_file.image_height - 1)
        view_state.view_bottom = static_cast<int16_t>(view_state.view_top + image_file.image_height - 1);

    image_file.data_end = encoded_data_end(stream.get());
    image_file.row_offsets.assign(static_cast<size_t>(image_file.image_height), 0);
    if (image_file.read_buffer.size() != READ_BUFFER_SIZE)
        image_file.read_buffer.assign(READ_BUFFER_SIZE, 0);
    image_file.image_stream = std::move(stream);
    index_rows(image_file);
    std::fseek(image_file.image_stream.get(), PCX_DATA_START, SEEK_SET);
    return std::move(image_file.image_stream);
}

void close_image(ImageStream& stream) { stream.reset(); }
