#pragma once
// Reads the encoded bytes of the image through the read buffer, in blocks of
// up to its size, and never past the end of the data.
#include <cstdint>
#include <cstdio>
#include <vector>

struct EncodedReader {
    std::FILE* stream = nullptr;
    std::vector<uint8_t>* buffer = nullptr;
    int32_t data_end = 0;       // file offset where the data ends
    int32_t block_start = 0;    // file offset of buffer[0]
    size_t position = 0;        // next byte in the buffer
    size_t length = 0;          // bytes in the buffer

    // Positions the stream at `offset` with the buffer empty.
    void seek(int32_t offset);
    // Continues from `offset`: inside the block already in the buffer (or
    // just at its end, where the stream stands) only the buffer position
    // moves; anywhere else it seeks.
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
