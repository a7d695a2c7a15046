// The colour side of the importer: a census of a scan's colours taken row by row, the
// palette chosen from it, and the mapping of each row to palette indices. The scan never
// has to be held whole: the census and the mapping each see it once, a strip at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// The palette written into the PCX. Every byte is a multiple of 4, so that the program's
// 6-bit colour registers show each colour exactly as chosen; the first `count` entries
// are distinct colours and the rest are 0.
struct ImportPalette {
    int count = 0;                  // 1..256 once chosen
    std::array<uint8_t, 768> rgb{}; // 8-bit R, G, B per entry
};

constexpr int IMPORT_MIN_COLOURS = 2;
constexpr int IMPORT_MAX_COLOURS = 256;

class ColourCensus {
public:
    ColourCensus();
    ~ColourCensus();
    ColourCensus(const ColourCensus&) = delete;
    ColourCensus& operator=(const ColourCensus&) = delete;

    // `rgb` holds whole rows of `width` pixels, three bytes R, G, B each.
    void add_rows(std::span<const uint8_t> rgb, int width);

    struct State;
    const State& state() const { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// At most `max_colours` (2..256) colours for the scan the census saw. The same census
// gives the same palette, byte for byte, on every machine.
ImportPalette choose_palette(const ColourCensus& census, int max_colours);

class RowMapper {
public:
    // `dither` asks for error diffusion; without it every pixel takes its nearest colour.
    RowMapper(const ImportPalette& palette, int width, bool dither);
    ~RowMapper();
    RowMapper(const RowMapper&) = delete;
    RowMapper& operator=(const RowMapper&) = delete;

    // Whole rows, in order from the top (the diffusion carries error from one row into
    // the next): `rgb` is rows * width * 3 bytes, `indices` rows * width bytes.
    void map_rows(std::span<const uint8_t> rgb, std::span<uint8_t> indices);

    struct State;

private:
    std::unique_ptr<State> state_;
};
