#include "layer_pass.h"

#include <cstring>
#include <memory>

#include "output_folder.h"
#include "png_output.h"
#include "tiff_output.h"

bool write_layers(const ExportImage& image, const ExportCategories& categories, const LayerFiles& files,
                  std::vector<int64_t>& pixels, const std::function<void(int32_t)>& rows_done, std::string& error)
{
    const auto count = static_cast<size_t>(categories.count);
    const auto width = static_cast<size_t>(image.width);
    const size_t mask_bytes = (width + 7) / 8;
    const int32_t dpi = image.hdpi > 0 && image.hdpi == image.vdpi ? image.hdpi : 0;

    RowStream rows;
    if (open_export_rows(image, rows) != 0) {
        error = "не открывается снова " + image.path;
        return false;
    }
    std::vector<uint8_t> class_palette;
    for (const Rgb8& colour : categories.colours)
        class_palette.insert(class_palette.end(), {colour.r, colour.g, colour.b});
    PngOutput classes;
    if (!classes.open(files.classes, image.width, image.height, PngOutput::Kind::INDEXED_8, class_palette, dpi)) {
        error = write_error(files.classes);
        return false;
    }
    std::vector<std::unique_ptr<PngOutput>> masks;
    std::vector<std::unique_ptr<TiffOutput>> tiffs;
    for (size_t k = 0; k < count; ++k) {
        masks.push_back(std::make_unique<PngOutput>());
        if (!masks.back()->open(files.masks[k], image.width, image.height, PngOutput::Kind::GREY_1, {}, dpi)) {
            error = write_error(files.masks[k]);
            return false;
        }
        if (!files.tiffs.empty()) {
            tiffs.push_back(std::make_unique<TiffOutput>());
            if (!tiffs.back()->open(files.tiffs[k], image.width, image.height, image.hdpi, image.vdpi)) {
                error = write_error(files.tiffs[k]);
                return false;
            }
        }
    }

    pixels.assign(count, 0);
    std::vector<uint8_t> class_row(width);
    // Each category's mask row: white (1) everywhere, then the category's
    // own pixels cleared to black.
    std::vector<uint8_t> mask_rows(count * mask_bytes);
    std::array<int64_t, 256> index_counts{};
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* line = next_row(rows);
        std::memset(mask_rows.data(), 0xFF, mask_rows.size());
        for (size_t x = 0; x < width; ++x) {
            const uint8_t index = line[x];
            ++index_counts[index];
            const uint8_t k = categories.of_index[index];
            class_row[x] = k;
            mask_rows[k * mask_bytes + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
        }
        if (!classes.write_row(class_row.data())) {
            error = write_error(files.classes);
            return false;
        }
        for (size_t k = 0; k < count; ++k) {
            uint8_t* mask = mask_rows.data() + k * mask_bytes;
            if (!masks[k]->write_row(mask)) {
                error = write_error(files.masks[k]);
                return false;
            }
            if (!tiffs.empty()) {
                // Min-is-white: the same row with black as 1.
                for (size_t i = 0; i < mask_bytes; ++i)
                    mask[i] = static_cast<uint8_t>(~mask[i]);
                if (!tiffs[k]->write_row(mask)) {
                    error = write_error(files.tiffs[k]);
                    return false;
                }
            }
        }
        if ((y & 63) == 63)
            rows_done(y + 1);
    }
    for (size_t index = 0; index < 256; ++index)
        pixels[categories.of_index[index]] += index_counts[index];

    if (!classes.finish()) {
        error = write_error(files.classes);
        return false;
    }
    for (size_t k = 0; k < count; ++k) {
        if (!masks[k]->finish()) {
            error = write_error(files.masks[k]);
            return false;
        }
        if (!tiffs.empty() && !tiffs[k]->finish()) {
            error = write_error(files.tiffs[k]);
            return false;
        }
    }
    rows_done(image.height);
    return true;
}
