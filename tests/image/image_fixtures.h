#pragma once
// Test images for the image reader and the view, and a plain decode of them
// written from the file layout alone: rows decoded one after the other from
// offset 128, each taking packets until it holds bytes_per_line bytes (a run
// that carries past a row's end is dropped there), nothing read past the
// file's end.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pcx_writer.h"

// A scratch folder of this test process, removed when the process ends.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() / ("tavro-image-tests-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

inline const std::filesystem::path& image_test_folder()
{
    static const ScratchFolder folder;
    return folder.path;
}

inline std::string write_test_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = (image_test_folder() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A header from the project's writer followed by hand-made encoded bytes.
inline std::vector<uint8_t> raw_pcx(int width, int height, int bytes_per_line, const std::vector<uint8_t>& data)
{
    PcxWriteOptions options;
    options.bytes_per_line = bytes_per_line;
    const auto header = make_pcx_header(width, height, options);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

struct PlainRows {
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;
    std::vector<std::vector<uint8_t>> rows;  // the image rows and as many after them as asked for
    std::vector<int32_t> offsets;            // file offset where each row's packets begin
    std::array<int32_t, 256> packets{};      // packets per value over the image rows
    int crossing_runs = 0;                   // image rows whose last run carried past their end
    int empty_runs = 0;                      // 0xC0 packets in the image rows

    // The byte at (row, column) of the decoded scan lines; 0 where the data
    // holds nothing and past the scan line.
    uint8_t at(int64_t row, int64_t column) const
    {
        if (row < 0 || column < 0 || row >= static_cast<int64_t>(rows.size()) || column >= bytes_per_line)
            return 0;
        return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
};

inline int plain_word(const std::vector<uint8_t>& file, size_t offset)
{
    return static_cast<int16_t>(file[offset] | file[offset + 1] << 8);
}

inline PlainRows plain_rows(const std::vector<uint8_t>& file, int rows_after = 0)
{
    PlainRows plain;
    plain.width = plain_word(file, 8) - plain_word(file, 4) + 1;
    plain.height = plain_word(file, 10) - plain_word(file, 6) + 1;
    plain.bytes_per_line = plain_word(file, 66);
    size_t at = 128;
    for (int row = 0; row < plain.height + rows_after; ++row) {
        const bool image_row = row < plain.height;
        plain.offsets.push_back(static_cast<int32_t>(at));
        std::vector<uint8_t> line(static_cast<size_t>(plain.bytes_per_line), 0);
        int filled = 0;
        // Rows below the image have no pixels; they show colour 0.
        while (image_row && filled < plain.bytes_per_line && at < file.size()) {
            const uint8_t byte = file[at++];
            int count = 1;
            uint8_t value = byte;
            if (byte >= 0xC0) {
                if (at >= file.size())
                    break;
                count = byte - 0xC0;
                value = file[at++];
                if (image_row && count == 0)
                    ++plain.empty_runs;
            }
            if (image_row)
                ++plain.packets[value];
            for (int k = 0; k < count; ++k)
                if (filled + k < plain.bytes_per_line)
                    line[static_cast<size_t>(filled + k)] = value;
            filled += count;
        }
        if (image_row && filled > plain.bytes_per_line)
            ++plain.crossing_runs;
        plain.rows.push_back(std::move(line));
    }
    return plain;
}

// The packets of the encoded data, each as its bytes.
inline std::vector<std::vector<uint8_t>> encoded_packets(const std::vector<uint8_t>& file, size_t data_end)
{
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 128; at < data_end;) {
        const size_t size = file[at] >= 0xC0 ? 2 : 1;
        packets.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, data_end)));
        at += size;
    }
    return packets;
}

// The same image with an empty run (0xC0 and a value) before the first
// packet and after every `every`-th one: two more bytes, no more pixels.
inline std::vector<uint8_t> with_empty_runs(const std::vector<uint8_t>& file, size_t every, uint8_t value)
{
    const size_t data_end = file.size() - PCX_PALETTE_BLOCK_SIZE;
    std::vector<uint8_t> out(file.begin(), file.begin() + 128);
    const auto packets = encoded_packets(file, data_end);
    for (size_t i = 0; i < packets.size(); ++i) {
        if (i % every == 0) {
            out.push_back(0xC0);
            out.push_back(value);
        }
        out.insert(out.end(), packets[i].begin(), packets[i].end());
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(data_end), file.end());
    return out;
}

// The file cut inside its encoded data, palette and all after it gone: at the
// first run packet from `fraction` of the data on, keeping its count byte
// but not its value.
inline std::vector<uint8_t> cut_inside_a_run(const std::vector<uint8_t>& file, double fraction)
{
    const size_t data_end = file.size() - PCX_PALETTE_BLOCK_SIZE;
    const auto target = static_cast<size_t>(128 + static_cast<double>(data_end - 128) * fraction);
    size_t at = 128;
    for (const auto& packet : encoded_packets(file, data_end)) {
        if (at >= target && packet.size() == 2)
            break;
        at += packet.size();
    }
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, data_end))};
}

// Rows of uniform noise (a quarter of the pixels 0xC0 and above, each then a
// run of one), whose ends differ by row: row r % 4 ends with a noisy pixel,
// with 70 pixels of one value (runs of more than one), with a high pixel
// after a different one (a run of one with a high value), or with 41 pixels
// alternating between two high values (a long stretch of high bytes).
inline IndexedImage mixed_image(int width, int height, uint32_t seed)
{
    IndexedImage image{width, height, {}, {}};
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int r = 0; r < height; ++r) {
        std::vector<uint8_t> row(static_cast<size_t>(width));
        for (auto& pixel : row)
            pixel = static_cast<uint8_t>(next());
        const auto tail = [&](int count) { return row.end() - std::min(count, width); };
        switch (r % 4) {
        case 1:
            std::fill(tail(70), row.end(), static_cast<uint8_t>(next() | 0x80));
            break;
        case 2:
            if (width >= 2) {
                row[row.size() - 2] = 0x11;
                row.back() = static_cast<uint8_t>(0xC0 | (next() & 0x3F));
            }
            break;
        case 3:
            for (auto it = tail(41); it != row.end(); ++it)
                *it = (row.end() - it) % 2 ? 0xE1 : 0xD2;
            break;
        }
        image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    }
    for (size_t i = 0; i < image.palette.size(); ++i)
        image.palette[i] = static_cast<uint8_t>(i);
    return image;
}

// Every pixel 0xC0 and above: the encoded rows are high bytes only.
inline IndexedImage all_high_image(int width, int height)
{
    IndexedImage image{width, height, {}, {}};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.pixels.push_back(static_cast<uint8_t>(0xC0 | ((c * 7 + r * 3) % 64)));
    return image;
}

// Rows whose bytes lie unevenly: three fifths of each row one colour (a few
// bytes of runs) and the rest noise below 0xC0 (a byte a pixel), the flat
// part first or last. A guess of where a column's bytes lie from the row's
// bytes per pixel then falls short or long.
inline IndexedImage half_flat_image(int width, int height, bool flat_first)
{
    IndexedImage image{width, height, {}, {}};
    const int flat = width * 3 / 5;
    uint32_t state = 12345;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const bool in_flat = flat_first ? c < flat : c >= width - flat;
            state = state * 1103515245u + 12345u;
            const auto noise = static_cast<uint8_t>((state >> 16) % 0xC0);
            image.pixels.push_back(in_flat ? static_cast<uint8_t>(r % 7 * 5) : noise);
        }
    }
    return image;
}
