#include "packet_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define TAVRO_BLOCK_WALK 1
#endif

namespace {

constexpr uint8_t RUN_MARK = 0xC0;
constexpr uint8_t RUN_COUNT_BITS = 0x3F;
constexpr uint64_t TOP_BITS = 0x8080808080808080ULL;

// Eight bytes with the first of them in the lowest bits, whatever the
// machine's byte order.
uint64_t load_word(const uint8_t* bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Bit 7 of every byte of the word whose two top bits are both set.
uint64_t run_byte_marks(uint64_t word) { return word & (word << 1) & TOP_BITS; }

uint64_t run_byte_marks_of_four(const uint8_t* bytes)
{
    return run_byte_marks(load_word(bytes)) | run_byte_marks(load_word(bytes + 8)) |
           run_byte_marks(load_word(bytes + 16)) | run_byte_marks(load_word(bytes + 24));
}

// The bytes before the word's first run byte: all packet starts, because the
// word itself starts at one, and each a single pixel.
int32_t leading_singles(uint64_t marks) { return marks == 0 ? 8 : std::countr_zero(marks) >> 3; }

template <bool MARK>
size_t walk_by_words(uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target, CountBytes* count_bytes)
{
    int32_t pixels = decoded;
    while (pixels < target) {
        while (end - at >= 32 && target - pixels >= 32 && run_byte_marks_of_four(data + at) == 0) {
            at += 32;
            pixels += 32;
        }
        if (pixels == target)
            break;
        if (end - at >= 8) {
            const int32_t singles = std::min(leading_singles(run_byte_marks(load_word(data + at))), target - pixels);
            at += static_cast<size_t>(singles);
            pixels += singles;
            if (singles == 8 || pixels == target)
                continue;
        } else if (at < end && data[at] < RUN_MARK) {
            ++at;
            ++pixels;
            continue;
        }
        // A run starts at `at`, unless the stretch has ended there.
        if (end - at < 2)
            break;
        const int32_t count = data[at] & RUN_COUNT_BITS;
        if (pixels + count > target)
            break;
        if constexpr (MARK)
            ++count_bytes->by_value[data[at]];
        pixels += count;
        at += 2;
    }
    decoded = pixels;
    return at;
}

size_t sample_by_words(const uint8_t* data, size_t at, size_t end, uint8_t* line, int32_t& decoded,
                       int32_t& column, int32_t step, int32_t stop)
{
    while (column < stop) {
        at = walk_by_words<false>(const_cast<uint8_t*>(data), at, end, decoded, column, nullptr);
        // The packet at `at` holds the column, unless it is an empty run or
        // the stretch ends before it is whole.
        if (at == end || (data[at] >= RUN_MARK && end - at < 2))
            break;
        const bool run = data[at] >= RUN_MARK;
        const int32_t count = run ? data[at] & RUN_COUNT_BITS : 1;
        const uint8_t value = data[at + run];
        for (; column < stop && column < decoded + count; column += step)
            line[column] = value;
        decoded += count;
        at += 1 + run;
    }
    return at;
}

#ifdef TAVRO_BLOCK_WALK

// The count bytes among the high bytes of a 64-byte block that starts at a
// packet start: in each stretch of consecutive high bytes the first, third,
// fifth... Adding a stretch's lowest bit to the mask clears the stretch, so
// the stretches that start on an even bit are found for all at once.
uint64_t count_byte_mask(uint64_t high)
{
    constexpr uint64_t EVEN_BITS = 0x5555555555555555ULL;
    const uint64_t stretch_starts = high & ~(high << 1);
    const uint64_t even_stretches = high & ~(high + (stretch_starts & EVEN_BITS));
    return (even_stretches & EVEN_BITS) | (high & ~even_stretches & ~EVEN_BITS);
}


// One byte of 0xFF for every set bit of `bits`, byte k for bit k.
[[gnu::target("avx2")]] __m256i bytes_of_bits(uint32_t bits)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                            3, 3, 3, 3, 3, 3, 3);
    const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    const __m256i spread_bits = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread_bits, select), select);
}

[[gnu::target("avx2")]] uint32_t high_byte_bits(__m256i bytes)
{
    const __m256i mark = _mm256_set1_epi8(static_cast<char>(RUN_MARK));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, mark), mark)));
}

// The pixels of the packets that start at or before each byte of a block,
// from each byte's own share (`shares`, 64 bytes: a single pixel's 1, a
// count byte's count, a value's 0), as 16-bit sums, 16 bytes a quarter.
struct PixelsThrough {
    __m256i quarters[4];
};

[[gnu::target("avx2")]] PixelsThrough pixels_through(__m256i low_shares, __m256i high_shares)
{
    const __m256i last_of_lane = _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14,
                                                  15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    PixelsThrough through{{_mm256_cvtepu8_epi16(_mm256_castsi256_si128(low_shares)),
                           _mm256_cvtepu8_epi16(_mm256_extracti128_si256(low_shares, 1)),
                           _mm256_cvtepu8_epi16(_mm256_castsi256_si128(high_shares)),
                           _mm256_cvtepu8_epi16(_mm256_extracti128_si256(high_shares, 1))}};
    // Sums within each half of eight, then the first half's total onto the
    // second; then each quarter's total onto the ones after it.
    for (__m256i& sum : through.quarters) {
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 8));
        const __m256i totals = _mm256_shuffle_epi8(sum, last_of_lane);
        sum = _mm256_add_epi16(sum, _mm256_permute2x128_si256(totals, totals, 0x08));
    }
    for (size_t q = 1; q < 4; ++q) {
        const __m256i last = _mm256_shuffle_epi8(through.quarters[q - 1], last_of_lane);
        through.quarters[q] = _mm256_add_epi16(through.quarters[q], _mm256_permute2x128_si256(last, last, 0x11));
    }
    return through;
}

// The first byte k with through[k] >= wanted, for 1 <= wanted <= the
// block's pixels: the number of bytes below it, the sums never falling.
[[gnu::target("avx2,popcnt")]] size_t first_reaching(const PixelsThrough& through, int32_t wanted)
{
    const __m256i bar = _mm256_set1_epi16(static_cast<int16_t>(wanted));
    int below = 0;
    for (const __m256i& sum : through.quarters)
        below += std::popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(bar, sum))));
    return static_cast<size_t>(below / 2);
}

// through[k] itself.
[[gnu::target("avx2")]] int32_t pixels_at(const PixelsThrough& through, size_t k)
{
    alignas(32) uint16_t sums[64];
    for (size_t q = 0; q < 4; ++q)
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 16 * q), through.quarters[q]);
    return sums[k];
}

// One block of 64 bytes that starts at a packet start, or one byte after it
// when it starts with the value of a run whose count byte ended the block
// before.
struct Block {
    __m256i low, high;            // its bytes
    __m256i low_runs, high_runs;  // each count byte's count, 0 elsewhere
    uint64_t counts;              // the count bytes
    uint64_t singles;             // the single pixels
    int32_t pixels;               // of all its packets
};

[[gnu::target("avx2,popcnt")]] inline Block classify_block(const uint8_t* bytes, uint64_t carried_value)
{
    const __m256i count_bits = _mm256_set1_epi8(RUN_COUNT_BITS);
    Block block;
    block.low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    block.high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const uint64_t high_bytes = high_byte_bits(block.low) | static_cast<uint64_t>(high_byte_bits(block.high)) << 32;
    // Both answers at once, so that only a selection waits for the block
    // before.
    const uint64_t from_start = count_byte_mask(high_bytes);
    const uint64_t after_value = count_byte_mask(high_bytes & ~uint64_t{1});
    block.counts = carried_value ? after_value : from_start;
    block.singles = ~high_bytes & ~(block.counts << 1 | carried_value);
    block.low_runs = _mm256_and_si256(_mm256_and_si256(block.low, count_bits),
                                      bytes_of_bits(static_cast<uint32_t>(block.counts)));
    block.high_runs = _mm256_and_si256(_mm256_and_si256(block.high, count_bits),
                                       bytes_of_bits(static_cast<uint32_t>(block.counts >> 32)));
    const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(block.low_runs, _mm256_setzero_si256()),
                                          _mm256_sad_epu8(block.high_runs, _mm256_setzero_si256()));
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    block.pixels = std::popcount(block.singles) +
                   static_cast<int32_t>(_mm_cvtsi128_si64(halves) + _mm_extract_epi64(halves, 1));
    return block;
}

[[gnu::target("avx2,popcnt")]] inline PixelsThrough block_pixels_through(const Block& block)
{
    const __m256i one = _mm256_set1_epi8(1);
    return pixels_through(
        _mm256_or_si256(block.low_runs, _mm256_and_si256(bytes_of_bits(static_cast<uint32_t>(block.singles)), one)),
        _mm256_or_si256(block.high_runs,
                        _mm256_and_si256(bytes_of_bits(static_cast<uint32_t>(block.singles >> 32)), one)));
}

// The block with its count bytes before `stop` overwritten with 0xC0.
[[gnu::target("avx2,popcnt")]] inline uint32_t mark_block(uint8_t* bytes, const Block& block, size_t stop)
{
    const __m256i mark = _mm256_set1_epi8(static_cast<char>(RUN_MARK));
    const uint64_t passed = stop >= 64 ? block.counts : block.counts & ((uint64_t{1} << stop) - 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes),
                        _mm256_blendv_epi8(block.low, mark, bytes_of_bits(static_cast<uint32_t>(passed))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 32),
                        _mm256_blendv_epi8(block.high, mark, bytes_of_bits(static_cast<uint32_t>(passed >> 32))));
    return static_cast<uint32_t>(std::popcount(passed));
}

// Blocks of 64 bytes as long as the target is not inside them, and the
// block it is in found out byte by byte from the running pixel sums. Blocks
// follow each other at a fixed stride: a run whose count byte ends one block
// has its value at the start of the next, which then starts one byte after a
// packet start. The last stretch of fewer than 65 bytes goes word by word.
template <bool MARK>
[[gnu::target("avx2,popcnt")]] size_t walk_by_blocks(uint8_t* data, size_t at, size_t end, int32_t& decoded,
                                                     int32_t target, CountBytes* count_bytes)
{
    int32_t pixels = decoded;
    uint64_t carried_value = 0;  // 1 when the block starts with the value of the run before it
    // 65 bytes: a count byte in the block's last place has its value inside.
    while (end - at > 64 && pixels < target) {
        const Block block = classify_block(data + at, carried_value);
        if (pixels + block.pixels >= target) {
            const PixelsThrough through = block_pixels_through(block);
            const int32_t wanted = target - pixels;
            const size_t reached = first_reaching(through, wanted);
            size_t stop = reached;  // before a run that would carry past the target
            if (pixels_at(through, reached) == wanted) {
                // The target is reached with the packet at `reached`; stop at
                // the next packet start.
                const uint64_t later =
                    reached == 63 ? 0 : (block.singles | block.counts) & (~uint64_t{0} << (reached + 1));
                stop = later ? static_cast<size_t>(std::countr_zero(later))
                             : 64 + static_cast<size_t>(block.counts >> 63);
            }
            if constexpr (MARK)
                count_bytes->marked += mark_block(data + at, block, stop);
            decoded = pixels + (stop == 0 ? 0 : pixels_at(through, std::min<size_t>(stop, 64) - 1));
            return at + stop;
        }
        if constexpr (MARK)
            count_bytes->marked += mark_block(data + at, block, 64);
        pixels += block.pixels;
        at += 64;
        carried_value = block.counts >> 63;
    }
    at += carried_value;
    decoded = pixels;
    return walk_by_words<MARK>(data, at, end, decoded, target, count_bytes);
}

// The columns inside a block are found from its running pixel sums, each
// independently of the others; blocks without one are passed whole.
[[gnu::target("avx2,popcnt")]] size_t sample_by_blocks(const uint8_t* data, size_t at, size_t end, uint8_t* line,
                                                       int32_t& decoded, int32_t& column, int32_t step, int32_t stop)
{
    uint64_t carried_value = 0;
    while (end - at > 64 && column < stop) {
        const Block block = classify_block(data + at, carried_value);
        if (decoded + block.pixels > column) {
            const PixelsThrough through = block_pixels_through(block);
            size_t holder = 0;
            for (; column < stop && column - decoded < block.pixels; column += step) {
                holder = first_reaching(through, column - decoded + 1);
                line[column] = data[at + holder + ((block.counts >> holder) & 1)];
            }
            if (column >= stop) {
                // Up to and with the packet of the last column.
                decoded += pixels_at(through, holder);
                return at + holder + 1 + ((block.counts >> holder) & 1);
            }
        }
        decoded += block.pixels;
        at += 64;
        carried_value = block.counts >> 63;
    }
    return sample_by_words(data, at + carried_value, end, line, decoded, column, step, stop);
}

bool blocks_supported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

#else

bool blocks_supported() { return false; }

#endif

using Walk = size_t (*)(uint8_t*, size_t, size_t, int32_t&, int32_t, CountBytes*);

template <bool MARK>
Walk walk_of(PacketWalk walk)
{
#ifdef TAVRO_BLOCK_WALK
    if (walk == PacketWalk::BLOCKS && blocks_supported())
        return walk_by_blocks<MARK>;
#endif
    (void)walk;
    return walk_by_words<MARK>;
}

}  // namespace

bool packet_walk_available(PacketWalk walk) { return walk == PacketWalk::WORDS || blocks_supported(); }

// The walks that do not mark write nothing, so the data may be const.
size_t skip_packets_by(PacketWalk walk, const uint8_t* data, size_t at, size_t end, int32_t& decoded,
                       int32_t target)
{
    return walk_of<false>(walk)(const_cast<uint8_t*>(data), at, end, decoded, target, nullptr);
}

size_t mark_packets_by(PacketWalk walk, uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target,
                       CountBytes& count_bytes)
{
    return walk_of<true>(walk)(data, at, end, decoded, target, &count_bytes);
}

size_t skip_packets(const uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target)
{
    static const Walk best = walk_of<false>(PacketWalk::BLOCKS);
    return best(const_cast<uint8_t*>(data), at, end, decoded, target, nullptr);
}

size_t mark_packets(uint8_t* data, size_t at, size_t end, int32_t& decoded, int32_t target, CountBytes& count_bytes)
{
    static const Walk best = walk_of<true>(PacketWalk::BLOCKS);
    return best(data, at, end, decoded, target, &count_bytes);
}

size_t sample_packets_by(PacketWalk walk, const uint8_t* data, size_t at, size_t end, uint8_t* line,
                         int32_t& decoded, int32_t& column, int32_t step, int32_t stop)
{
#ifdef TAVRO_BLOCK_WALK
    if (walk == PacketWalk::BLOCKS && blocks_supported())
        return sample_by_blocks(data, at, end, line, decoded, column, step, stop);
#endif
    return sample_by_words(data, at, end, line, decoded, column, step, stop);
}

size_t sample_packets(const uint8_t* data, size_t at, size_t end, uint8_t* line, int32_t& decoded, int32_t& column,
                      int32_t step, int32_t stop)
{
    static const bool blocks = blocks_supported();
    return sample_packets_by(blocks ? PacketWalk::BLOCKS : PacketWalk::WORDS, data, at, end, line, decoded, column,
                             step, stop);
}

bool last_packet_is_one_pixel(const uint8_t* data, size_t entry, size_t end)
{
    if (end <= entry)
        return false;
    // A high last byte is a value: no packet can end with a count byte.
    if (data[end - 1] >= RUN_MARK)
        return end - entry >= 2 && (data[end - 2] & RUN_COUNT_BITS) == 1;
    // A low last byte is a single pixel unless a count byte comes before it,
    // which it is when it closes a stretch of high bytes of odd length (the
    // stretch starts at a packet start, as `entry` does at the latest).
    size_t stretch = 0;
    while (end - 1 - stretch > entry && data[end - 2 - stretch] >= RUN_MARK)
        ++stretch;
    return stretch % 2 == 0 || (data[end - 2] & RUN_COUNT_BITS) == 1;
}

size_t copy_packets(const uint8_t* data, size_t at, size_t end, uint8_t* line, int32_t line_length, int32_t& decoded,
                    int32_t stop)
{
    int32_t pixels = decoded;
    while (pixels < stop) {
        while (end - at >= 32 && line_length - pixels >= 32 && run_byte_marks_of_four(data + at) == 0) {
            std::memcpy(line + pixels, data + at, 32);
            at += 32;
            pixels += 32;
            if (pixels >= stop)
                break;
        }
        if (pixels >= stop)
            break;
        if (end - at >= 8 && line_length - pixels >= 8) {
            // All eight bytes go into the line; those from the first run byte
            // on are overwritten by the packets that follow.
            std::memcpy(line + pixels, data + at, 8);
            const int32_t singles = leading_singles(run_byte_marks(load_word(data + at)));
            at += static_cast<size_t>(singles);
            pixels += singles;
            if (singles == 8 || pixels >= stop)
                continue;
        } else if (at < end && data[at] < RUN_MARK) {
            line[pixels++] = data[at++];
            continue;
        }
        if (end - at < 2)
            break;
        const int32_t count = data[at] & RUN_COUNT_BITS;
        const int32_t stored = std::min(pixels + count, line_length) - pixels;
        if (count <= 8 && line_length - pixels >= 8) {
            // Most runs of a noisy picture are short: one store of eight, the
            // bytes past the run overwritten by what follows.
            const uint64_t eight = data[at + 1] * 0x0101010101010101ULL;
            std::memcpy(line + pixels, &eight, sizeof eight);
        } else if (stored > 0) {
            std::memset(line + pixels, data[at + 1], static_cast<size_t>(stored));
        }
        pixels += count;
        at += 2;
    }
    decoded = pixels;
    return at;
}
