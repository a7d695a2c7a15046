#pragma once
// Counting how often each byte value occurs in long stretches of bytes.
//
// One counter per byte value makes a chain of increments that often hits
// the same counter (neighbouring pixels of a picture are alike), which holds
// the rate near two bytes a cycle. Counting the pairs of neighbouring bytes
// instead, in 65536 counters folded into 256 at the end, does half the
// increments, spread over many more counters. The table is 256 KB whatever
// the size of the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct ByteTally {
    std::vector<uint32_t> pairs = std::vector<uint32_t>(65536, 0);
    std::array<uint32_t, 256> singles{};

    void add(const uint8_t* from, const uint8_t* to)
    {
        // A pair's two bytes are both counted when the table is folded, so
        // the order in which a word holds them does not matter.
        uint32_t* table = pairs.data();
        for (; to - from >= 16; from += 16) {
            uint64_t first = 0, second = 0;
            std::memcpy(&first, from, sizeof first);
            std::memcpy(&second, from + 8, sizeof second);
            ++table[first & 0xFFFF];
            ++table[first >> 16 & 0xFFFF];
            ++table[first >> 32 & 0xFFFF];
            ++table[first >> 48];
            ++table[second & 0xFFFF];
            ++table[second >> 16 & 0xFFFF];
            ++table[second >> 32 & 0xFFFF];
            ++table[second >> 48];
        }
        for (; from < to; ++from)
            ++singles[*from];
    }

    // counts[v] += occurrences of v so far.
    void add_to(std::array<int32_t, 256>& counts) const;
};
