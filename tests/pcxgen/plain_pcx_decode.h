// A deliberately plain PCX decoder for the tests, written from the file layout alone and
// sharing nothing with the writer: the scan lines are decoded as one continuous stream (so a
// run may carry over a row's end), the palette block must follow the last scan line exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PlainPcx {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;
    std::vector<uint8_t> pixels;
    bool has_palette = false;
    std::array<uint8_t, 768> palette{};
};

inline int plain_word(const std::vector<uint8_t>& file, size_t offset)
{
    return file[offset] | (file[offset + 1] << 8);
}

inline PlainPcx plain_decode(const std::vector<uint8_t>& file, bool expect_palette = true)
{
    PlainPcx pcx;
    if (file.size() < 128 || file[0] != 0x0A || file[2] != 1 || file[3] != 8 || file[65] != 1) {
        return pcx;
    }
    pcx.width = plain_word(file, 8) - plain_word(file, 4) + 1;
    pcx.height = plain_word(file, 10) - plain_word(file, 6) + 1;
    pcx.bytes_per_line = plain_word(file, 66);
    const size_t data_end = expect_palette ? file.size() - 769 : file.size();
    if (pcx.width < 1 || pcx.height < 1 || pcx.bytes_per_line < pcx.width || data_end < 128 || data_end > file.size()) {
        return pcx;
    }
    const size_t total = static_cast<size_t>(pcx.bytes_per_line) * static_cast<size_t>(pcx.height);
    std::vector<uint8_t> lines;
    size_t at = 128;
    while (lines.size() < total && at < data_end) {
        const uint8_t b = file[at++];
        if ((b & 0xC0) == 0xC0) {
            if (at >= data_end) {
                return pcx;
            }
            lines.insert(lines.end(), b & 0x3F, file[at++]);
        } else {
            lines.push_back(b);
        }
    }
    if (lines.size() != total || at != data_end) {
        return pcx;
    }
    for (size_t y = 0; y < static_cast<size_t>(pcx.height); ++y) {
        const auto row = lines.begin() + static_cast<std::ptrdiff_t>(y * static_cast<size_t>(pcx.bytes_per_line));
        pcx.pixels.insert(pcx.pixels.end(), row, row + pcx.width);
    }
    if (expect_palette) {
        if (file[data_end] != 12) {
            return pcx;
        }
        pcx.has_palette = true;
        for (size_t i = 0; i < 768; ++i) {
            pcx.palette[i] = file[data_end + 1 + i];
        }
    }
    pcx.ok = true;
    return pcx;
}
