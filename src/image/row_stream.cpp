/*
 * Decodes an image one row at a time, from the top down, through a single reused line buffer.
 * Opening checks the header and starts the stream; each next_row call then continues from the
 * packet where the previous one stopped, so rows can't be skipped, only restarted from the first.
 */
#include "row_stream.h"

#include <algorithm>
#include <cstring>

#include "packet_scan.h"
#include "pcx_kit.h"

int16_t open_row_stream(const std::string& path, RowStream& rows)
{
    rows = RowStream{};
    int16_t code = read_image_header(path.c_str(), rows.header.bytes.data());
    if (code == 0)
        code = check_header_decodable(rows.header);
    if (code != 0)
        return code;
    ImageStream stream(std::fopen(path.c_str(), "rb"));
    if (!stream)
        return KIT_ERROR_OPEN;
    const int32_t data_end = encoded_data_end(stream.get());
    start_row_stream(rows, std::move(stream), rows.header.height(), rows.header.bytes_per_line(), data_end);
    // Replaces the full line length set by start_row_stream; the header's width may be smaller,
    // the rest being padding.
    rows.width = rows.header.width();
    return 0;
}

void start_row_stream(RowStream& rows, ImageStream stream, int32_t height, int32_t line_length, int32_t data_end)
{
    rows.stream = std::move(stream);
    rows.width = line_length;
    rows.height = height;
    rows.bytes_per_line = line_length;
    rows.buffer.assign(READ_BUFFER_SIZE, 0);
    rows.line.assign(static_cast<size_t>(line_length), 0);
    // Must precede the restart, which copies data_end from the old reader into the new one.
    rows.reader.data_end = data_end;
    restart_row_stream(rows);
}

void restart_row_stream(RowStream& rows)
{
    rows.next_row = 0;
    rows.data_left = true;
    rows.reader = EncodedReader{rows.stream.get(), &rows.buffer, rows.reader.data_end};
    rows.reader.seek(PCX_DATA_START);
}

// The returned pointer is into rows.line, so the next call overwrites it.
const uint8_t* next_row(RowStream& rows)
{
    if (rows.next_row >= rows.height)
        return nullptr;
    ++rows.next_row;
    uint8_t* line = rows.line.data();
    const int32_t length = rows.bytes_per_line;
    int32_t decoded = 0;
    EncodedReader& reader = rows.reader;
    Packet packet;
    while (rows.data_left && decoded < length) {
        reader.position = copy_packets(rows.buffer.data(), reader.position, reader.length, line, length, decoded,
                                       length);
        if (decoded >= length)
            break;
        // A run that carries past the row's end, or a packet the block does
        // not hold whole.
        if (!read_packet(reader, packet)) {
            rows.data_left = false;
            break;
        }
        const int32_t end = std::min(decoded + packet.count, length);
        if (end > decoded)
            std::memset(line + decoded, packet.value, static_cast<size_t>(end - decoded));
        // May pass length: with length 10 and decoded 8, a run of 5 stores 2 pixels and the other
        // 3 are dropped, not carried into the next row.
        decoded += packet.count;
    }
    // Once the data runs out, this row's remainder and all later rows are zeros.
    if (decoded < length)
        std::memset(line + decoded, 0, static_cast<size_t>(length - decoded));
    return line;
}
