#pragma once
// One signed 32-bit counter per palette index: the whole image's packet
// counts after indexing, one fragment's pixel counts after each F4.
#include <array>
#include <cstdint>

struct Histogram {
    std::array<int32_t, 256> counts{};
};

extern Histogram histogram;
