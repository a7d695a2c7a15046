#pragma once
// Reads the encoded bytes of the image through the read buffer, in blocks of
// up to its size, and never past the end of the data. A buffer of some size
// is read at each block's own file offset, without using or moving the
// stream's position; a small one through the stream.
#include <cstdint>
#include <cstdio>
#include <vector>

// Where a file's data ends for a reader: its size, held to what an offset of
// the reader can say; 0 when it cannot be told.
int32_t encoded_data_end(std::FILE* stream);

struct EncodedReader {
    std::FILE* stream = nullptr;
    std::vector<uint8_t>* buffer = nullptr;
    int32_t data_end = 0;       // file offset where the data ends
    int32_t block_start = 0;    // file offset of buffer[0]
    size_t position = 0;        // next byte in the buffer
    size_t length = 0;          // bytes in the buffer
    // Refills read no further than the first of these offsets that lies
    // ahead of them: where the bytes a caller expects to need end, and then
    // where they can end at the latest (the end of a row), so that a row far
    // from the one before costs a read of the bytes it needs, not a buffer.
    int32_t read_limit = INT32_MAX;
    int32_t further_limit = INT32_MAX;
    int64_t stream_position = -1;  // where the stream stands, when this reader knows it

    static constexpr size_t DIRECT_READ_SIZE = 4096;

    // Goes on at `offset` with the buffer empty.
    void seek(int32_t offset);
    // Continues from `offset`: inside the block already in the buffer (or
    // just at its end) only the buffer position moves; anywhere else it
    // seeks.
    void move_to(int32_t offset);
    int32_t file_offset() const { return block_start + static_cast<int32_t>(position); }
    // The next byte; false once the data has ended.
    bool next(uint8_t& byte)
    {
        if (position == length && !refill())
            return false;
        byte = (*buffer)[position++];
        return true;
    }
    bool refill();
};

// The bytes of one packet: a byte with both top bits set is a run of its low
// six bits of the following byte; any other byte is one pixel of itself.
struct Packet {
    uint8_t count = 0;
    uint8_t value = 0;
};

// False when the data ends before the packet is complete.
inline bool read_packet(EncodedReader& reader, Packet& packet)
{
    uint8_t byte = 0;
    if (!reader.next(byte))
        return false;
    if ((byte & 0xC0) == 0xC0) {
        packet.count = byte & 0x3F;
        return reader.next(packet.value);
    }
    packet.count = 1;
    packet.value = byte;
    return true;
}
