#include "image_file.h"

#include "encoded_reader.h"
#include "histogram.h"
#include "pixel_window.h"
#include "view_state.h"

ImageFile image_file;
Palette palette;
Histogram histogram;
PixelWindow pixel_window;

int16_t check_header_decodable(const PcxHeader& header)
{
    if (header.width() < 1 || header.height() < 1 || header.bytes_per_line() < 1 ||
        header.bytes_per_line() < header.width())
        return -5;
    return 0;
}

namespace {

int32_t file_size(std::FILE* stream)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(stream);
    return size < 0 || size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Records where every row starts and counts every packet in the histogram.
// A run is never split at a row's end: the next row starts with the packet
// after it. When the data ends early, the rows not reached all start at the
// end of the data (and decode to nothing).
void index_rows(ImageFile& image)
{
    EncodedReader reader{image.image_stream.get(), &image.read_buffer, image.data_end};
    reader.seek(PCX_DATA_START);
    const auto bytes_per_line = static_cast<uint16_t>(image.bytes_per_line);
    auto& counts = histogram.counts;
    bool data_left = true;
    for (size_t row = 0; row < image.row_offsets.size(); ++row) {
        image.row_offsets[row] = reader.file_offset();
        uint16_t decoded = 0;
        Packet packet;
        while (data_left && decoded < bytes_per_line) {
            if (!read_packet(reader, packet)) {
                data_left = false;
                break;
            }
            ++counts[packet.value];
            decoded = static_cast<uint16_t>(decoded + packet.count);
        }
    }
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

    image_file.data_end = file_size(stream.get());
    image_file.row_offsets.assign(static_cast<size_t>(image_file.image_height), 0);
    if (image_file.read_buffer.size() != READ_BUFFER_SIZE)
        image_file.read_buffer.assign(READ_BUFFER_SIZE, 0);
    image_file.image_stream = std::move(stream);
    index_rows(image_file);
    std::fseek(image_file.image_stream.get(), PCX_DATA_START, SEEK_SET);
    return std::move(image_file.image_stream);
}

void close_image(ImageStream& stream) { stream.reset(); }
