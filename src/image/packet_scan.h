#pragma once
// Walking the packets of the encoded data many bytes at a time.
//
// A byte with both top bits set starts a run of two bytes (its count, then
// the value); every other packet is one byte, a single pixel. Which bytes
// start packets is decided locally: after a byte below 0xC0 the next byte
// always starts one, and in a stretch of bytes of 0xC0 and above that begins
// at a packet start, every second byte is a count byte and the others are
// values. So a block of 64 bytes is classified at once from the bit mask of
// its high bytes, without a decision per byte. Where the processor lacks the
// vector instructions for that, eight bytes are tested at once and only the
// words that hold a high byte are taken apart packet by packet.
//
// Every walk works inside one stretch of bytes, [at, end), that starts at a
// packet start. It stops before a packet that does not lie wholly inside it
// (a count byte in its last place), so that the caller can fetch the next
// block of the file and finish that packet itself.
#include <array>
#include <cstddef>
#include <cstdint>

// Passes over whole packets while `decoded` (the pixels of the row so far) is
// below `target`, adding their pixels to it, and stops at `target` exactly,
// before a run that would carry past it, or before a packet that the stretch
// does not hold whole. Returns where it stopped.
size_t skip_packets(const uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target);

// The count bytes that mark_packets has passed over.
struct CountBytes {
    std::array<uint32_t, 256> by_value{};  // left as they were, by value
    uint32_t marked = 0;                   // overwritten with 0xC0
};

// skip_packets for the index pass. Every packet has exactly one byte that is
// not a count byte (the single pixel, or the run's value), so the packet
// counts are the counts of all the bytes the rows take less those of their
// count bytes. To make that cheap, the count bytes passed over are either
// overwritten with 0xC0 in `data` or left alone, and counted in `count_bytes`
// either way.
size_t mark_packets(uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target, CountBytes& count_bytes);

// Decodes whole packets into line[decoded..] while `decoded` is below `stop`
// (stop <= line_length): a run that reaches past `stop` is decoded whole and
// stored up to line_length; single pixels may also be decoded past `stop`,
// up to line_length, which is the same row decoded further. Stops early only
// before a packet that the stretch does not hold whole. Returns where it
// stopped.
size_t copy_packets(const uint8_t* data, size_t at, size_t end, uint8_t* line, int32_t line_length, int32_t& decoded,
                    int32_t stop);

// Stores the pixels of the columns `column`, column + step, ... below `stop`
// (stop <= line_length) into line, walking whole packets: the packets before
// the next column are passed over without storing anything, and the walk
// ends with the packet that holds the last column. `decoded` is the pixels
// of the row before `at`, at most `column`; `column` is advanced past the
// columns stored. Stops early only before a packet that the stretch does not
// hold whole.
size_t sample_packets(const uint8_t* data, size_t at, size_t end, uint8_t* line, int32_t& decoded, int32_t& column,
                      int32_t step, int32_t stop);

// Whether the last packet of the packets [entry, end), which end exactly at
// `end`, is one pixel (a single pixel, or a run of one). `entry` is a packet
// start right after a byte below 0xC0, so that the packets of the stretch of
// high bytes before the last byte are known.
bool last_packet_is_one_pixel(const uint8_t* data, size_t entry, size_t end);

// The two ways the skipping walks can go; they take blocks where the
// processor can. Both give the same results.
enum class PacketWalk { WORDS, BLOCKS };
bool packet_walk_available(PacketWalk walk);
size_t skip_packets_by(PacketWalk walk, const uint8_t* data, size_t at, size_t end, int32_t& decoded,
                       int32_t target);
size_t mark_packets_by(PacketWalk walk, uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target,
                       CountBytes& count_bytes);
size_t sample_packets_by(PacketWalk walk, const uint8_t* data, size_t at, size_t end, uint8_t* line,
                         int32_t& decoded, int32_t& column, int32_t step, int32_t stop);
