#include "layer_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "batch_workers.h"
#include "geopackage_output.h"
#include "output_folder.h"
#include "png_output.h"
#include "polygon_trace.h"
#include "tiff_output.h"

namespace {

std::string colour_text(const Rgb8& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

}  // namespace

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
    // The polygons are traced from classes.png's rows, by a job of their own.
    const bool tracing = !files.polygons.empty();
    GeoPackageOutput polygons;
    std::unique_ptr<PolygonTracer> tracer;
    if (tracing) {
        std::vector<std::string> colours;
        for (const Rgb8& colour : categories.colours)
            colours.push_back(colour_text(colour));
        if (!polygons.open(files.polygons, files.place, std::move(colours))) {
            error = "не записать " + files.polygons + ": " + polygons.detail();
            return false;
        }
        tracer = std::make_unique<PolygonTracer>(image.width, polygons);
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
    // Rows are decoded a batch at a time, and then each file takes the
    // batch's rows in a job of its own, side by side with the others, while
    // the next batch is decoded into the other set of buffers.
    // 64 rows, or fewer where rows are wide and categories many, so that a
    // batch stays within some 4 MB.
    constexpr size_t BATCH_BYTES = size_t{4} << 20;
    const size_t batch_rows = std::clamp<size_t>(BATCH_BYTES / (width + count * mask_bytes), 1, 64);
    const auto batch_height = static_cast<int32_t>(batch_rows);
    struct Batch {
        size_t rows = 0;
        std::vector<uint8_t> classes;  // batch_rows rows of width bytes
        // Each category's mask row: white (1) everywhere, then the
        // category's own pixels cleared to black. Row r, category k at
        // (r * count + k) * mask_bytes.
        std::vector<uint8_t> masks;
    };
    Batch batches[2];
    for (Batch& batch : batches) {
        batch.classes.resize(batch_rows * width);
        batch.masks.resize(batch_rows * count * mask_bytes);
    }
    std::array<int64_t, 256> index_counts{};
    const auto decode_batch = [&](Batch& batch, int32_t y) {
        batch.rows = static_cast<size_t>(std::min(batch_height, image.height - y));
        std::memset(batch.masks.data(), 0xFF, batch.masks.size());
        for (size_t r = 0; r < batch.rows; ++r) {
            const uint8_t* line = next_row(rows);
            uint8_t* class_row = batch.classes.data() + r * width;
            uint8_t* row_masks = batch.masks.data() + r * count * mask_bytes;
            for (size_t x = 0; x < width; ++x) {
                const uint8_t index = line[x];
                ++index_counts[index];
                const uint8_t k = categories.of_index[index];
                class_row[x] = k;
                row_masks[k * mask_bytes + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
            }
        }
    };

    // The tracing, the longest job, goes first when there is one; then
    // classes.png, the PNG masks and the TIFF masks.
    const int file_jobs = static_cast<int>(1 + count + tiffs.size());
    const int jobs = file_jobs + (tracing ? 1 : 0);
    // Per file, 0 or the errno of its failed write: errno is the writing
    // thread's own, gone by the time the main one reports.
    std::vector<int> failed(static_cast<size_t>(file_jobs), 0);
    bool tracing_failed = false;
    std::vector<std::vector<uint8_t>> inverted(tiffs.size(), std::vector<uint8_t>(mask_bytes));
    const Batch* written = nullptr;
    const std::function<void(int)> write_batch = [&](int job) {
        const Batch& batch = *written;
        if (tracing && job == 0) {
            for (size_t r = 0; r < batch.rows && !tracing_failed; ++r)
                tracing_failed = !tracer->add_row(batch.classes.data() + r * width);
            return;
        }
        const auto j = static_cast<size_t>(tracing ? job - 1 : job);
        for (size_t r = 0; r < batch.rows && !failed[j]; ++r) {
            bool ok = true;
            errno = 0;
            if (j == 0) {
                ok = classes.write_row(batch.classes.data() + r * width);
            } else if (j <= count) {
                ok = masks[j - 1]->write_row(batch.masks.data() + (r * count + j - 1) * mask_bytes);
            } else {
                // Min-is-white: the same row with black as 1.
                const size_t k = j - 1 - count;
                const uint8_t* mask = batch.masks.data() + (r * count + k) * mask_bytes;
                for (size_t i = 0; i < mask_bytes; ++i)
                    inverted[k][i] = static_cast<uint8_t>(~mask[i]);
                ok = tiffs[k]->write_row(inverted[k].data());
            }
            if (!ok)
                failed[j] = errno ? errno : EIO;
        }
    };
    const auto job_file = [&](size_t j) {
        return j == 0 ? files.classes : j <= count ? files.masks[j - 1] : files.tiffs[j - 1 - count];
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    BatchWorkers workers(std::min(cores, static_cast<unsigned>(jobs)));
    int32_t y = 0;
    decode_batch(batches[0], 0);
    for (int b = 0; y < image.height; b ^= 1) {
        written = &batches[b];
        workers.start(jobs, write_batch);
        const auto next_y = y + static_cast<int32_t>(batches[b].rows);
        if (next_y < image.height)
            decode_batch(batches[b ^ 1], next_y);
        workers.wait();
        if (tracing_failed) {
            error = "не записать " + files.polygons + ": " + polygons.detail();
            return false;
        }
        for (size_t j = 0; j < failed.size(); ++j)
            if (failed[j]) {
                error = write_error(job_file(j), failed[j]);
                return false;
            }
        y = next_y;
        rows_done(y);
    }
    for (size_t index = 0; index < 256; ++index)
        pixels[categories.of_index[index]] += index_counts[index];

    if (tracing && (!tracer->finish() || !polygons.finish())) {
        error = "не записать " + files.polygons + ": " + polygons.detail();
        return false;
    }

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
    return true;
}
