/*
 * Turns a kind name, a size and a seed into a picture, either rendered whole in memory or streamed
 * to a PCX file. Both paths ask a SampleSource for its rows from top to bottom; the streaming one
 * encodes each row into a buffer that is written out in chunks.
 */
#include "sample_images.h"

#include <fstream>
#include <vector>

std::optional<SampleSource> make_sample_source(const std::string& kind, int width, int height, uint64_t seed)
{
    if (width < 1 || height < 1) {
        return std::nullopt;
    }
    if (kind == "map") {
        return make_map_source(width, height, seed);
    }
    if (kind == "photo") {
        return make_photo_source(width, height, seed);
    }
    if (kind == "flat") {
        return make_flat_source(width, height, seed);
    }
    return std::nullopt;
}

IndexedImage render_sample(const SampleSource& source)
{
    IndexedImage image;
    image.width = source.width;
    image.height = source.height;
    image.palette = source.palette;
    const auto width = static_cast<size_t>(source.width);
    // Sized before the span is taken, because fill_row paints straight into this storage and a
    // later resize could leave the span dangling.
    image.pixels.resize(width * static_cast<size_t>(source.height));
    const std::span<uint8_t> pixels(image.pixels);
    for (int y = 0; y < source.height; ++y) {
        source.fill_row(y, pixels.subspan(static_cast<size_t>(y) * width, width));
    }
    return image;
}

IndexedImage make_map_image(int width, int height, uint64_t seed)
{
    return render_sample(make_map_source(width, height, seed));
}

IndexedImage make_photo_image(int width, int height, uint64_t seed)
{
    return render_sample(make_photo_source(width, height, seed));
}

IndexedImage make_flat_image(int width, int height, uint64_t seed)
{
    return render_sample(make_flat_source(width, height, seed));
}

bool write_generated_pcx(const std::string& path, const std::string& kind, int width, int height, uint64_t seed)
{
    // These are the same defaults encode_pcx uses when called without options, which the promise
    // of equal bytes depends on.
    const PcxWriteOptions options;
    if (!pcx_layout_valid(width, height, options)) {
        return false;
    }
    const std::optional<SampleSource> source = make_sample_source(kind, width, height, seed);
    if (!source) {
        return false;
    }
    // Opening truncates, so it waits until size and kind are accepted; a refused request leaves an
    // existing file as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    constexpr size_t FLUSH_SIZE = size_t{1} << 16;
    const auto header = make_pcx_header(width, height, options);
    std::vector<uint8_t> out(header.begin(), header.end());
    std::vector<uint8_t> row(static_cast<size_t>(width));
    PcxRleState state;
    const auto flush = [&file, &out] {
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        out.clear();
        return static_cast<bool>(file);
    };
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        source->fill_row(y, row);
        pcx_encode_row(state, row, options, out);
        // Tested only after a whole row, so the buffer can pass 65536 bytes by up to one encoded
        // row.
        if (out.size() >= FLUSH_SIZE) {
            ok = flush();
        }
    }
    if (ok) {
        // With the default options each row has already closed its run, so this adds nothing; it
        // would matter once runs_cross_rows were set.
        pcx_finish_rows(state, out);
        append_pcx_palette(source->palette, options, out);
        ok = flush();
    }
    file.close();
    if (!ok || !file) {
        discard_partial_file(path);
        return false;
    }
    return true;
}
