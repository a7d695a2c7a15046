#pragma once
// The index pass as a plain loop that takes one packet at a time, byte by
// byte: the yardstick that the program's own pass is measured against, and
// an independent check that it gives the same row offsets and counts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PlainIndex {
    std::vector<int32_t> row_offsets;
    std::array<int32_t, 256> counts{};
};

// False when the file cannot be read or its header is not usable.
bool plain_index(const std::string& path, PlainIndex& index);
