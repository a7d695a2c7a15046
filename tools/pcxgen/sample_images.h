// Deterministic sample pictures. Each kind is a SampleSource that paints any row on its own,
// so the same picture can be held in memory for tests or streamed to a file row by row for
// benchmark sizes that would not fit comfortably.
#pragma once

#include "pcx_writer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct SampleSource {
    int width = 0;
    int height = 0;
    std::array<uint8_t, 768> palette{};
    // Paints row y (0 <= y < height) into `row` (width bytes). Rows may be asked for in any
    // order; the result depends only on y.
    std::function<void(int y, std::span<uint8_t> row)> fill_row;
};

// A scanned coloured map: a few dozen land-cover regions with blended borders, rivers,
// roads, a legend box and a little scanner noise in neighbouring shades.
SampleSource make_map_source(int width, int height, uint64_t seed);
// Smooth gradients under per-pixel noise: nearly every run is a single pixel.
SampleSource make_photo_source(int width, int height, uint64_t seed);
// Large flat rectangles and bands: long runs.
SampleSource make_flat_source(int width, int height, uint64_t seed);

// "map", "photo" or "flat"; nothing for another kind or a size below 1x1.
std::optional<SampleSource> make_sample_source(const std::string& kind, int width, int height, uint64_t seed);

IndexedImage render_sample(const SampleSource& source);

IndexedImage make_map_image(int width, int height, uint64_t seed);
IndexedImage make_photo_image(int width, int height, uint64_t seed);
IndexedImage make_flat_image(int width, int height, uint64_t seed);

// Generates and writes the picture one row at a time, so the memory used does not grow with
// the height; gives the same bytes as encode_pcx(make_<kind>_image(...)). False (and no
// file left behind) for an unknown kind, a size the format cannot hold, or a write error.
bool write_generated_pcx(const std::string& path, const std::string& kind, int width, int height, uint64_t seed);
