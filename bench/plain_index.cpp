/*
 * Walks the packets of a PCX file once, after its header has passed the check, and notes where
 * each row starts and how many packets carry each value.
 */
#include "plain_index.h"

#include <cstdio>
#include <memory>

#include "encoded_reader.h"
#include "image_file.h"

bool plain_index(const std::string& path, PlainIndex& index)
{
    ImageStream stream(std::fopen(path.c_str(), "rb"));
    PcxHeader header;
    if (!stream || std::fread(header.bytes.data(), 1, header.bytes.size(), stream.get()) != header.bytes.size() ||
        check_header_decodable(header) != 0)
        return false;
    std::fseek(stream.get(), 0, SEEK_END);
    const auto data_end = static_cast<int32_t>(std::ftell(stream.get()));
    std::vector<uint8_t> buffer(READ_BUFFER_SIZE);
    EncodedReader reader{stream.get(), &buffer, data_end};
    reader.seek(PCX_DATA_START);
    index.row_offsets.assign(static_cast<size_t>(header.height()), 0);
    index.counts = {};
    const auto bytes_per_line = static_cast<uint16_t>(header.bytes_per_line());
    bool data_left = true;
    // A packet that runs past the row's end is not carried over: the next row starts at the packet
    // after it, with decoded back at 0. Once the data ends, the remaining rows still get the
    // reader's offset.
    for (auto& offset : index.row_offsets) {
        offset = reader.file_offset();
        uint16_t decoded = 0;
        Packet packet;
        while (data_left && decoded < bytes_per_line) {
            if (!read_packet(reader, packet)) {
                data_left = false;
                break;
            }
            // Counts packets, not pixels: a run of 63 adds 1.
            ++index.counts[packet.value];
            decoded = static_cast<uint16_t>(decoded + packet.count);
        }
    }
    return true;
}
