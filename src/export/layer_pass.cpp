#include "layer_pass.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "batch_workers.h"
#include "geopackage_output.h"
#include "output_folder.h"
#include "png_output.h"
#include "polygon_trace.h"
#include "tiff_output.h"
#include "tool_kit.h"

namespace {

// Rows taken a batch at a time. Each file takes the batch's rows in a job of
// its own, side by side with the others, while the next batch is taken into
// the other set of buffers.
struct Batch {
    size_t rows = 0;
    std::vector<uint8_t> classes;  // rows of width bytes
    // Each category's mask row: white (1) everywhere, then the category's
    // own pixels cleared to black. Row r, category k at
    // (r * count + k) * mask_bytes.
    std::vector<uint8_t> masks;
};

// One file of the pass: where it goes and how it takes a batch's row.
// `failure` words a failed write for writers whose library says more than
// errno does (GDAL); without it the errno names the cause.
struct LayerJob {
    std::string path;
    std::function<bool(const Batch&, size_t row)> write_row;
    std::function<bool()> finish;
    std::function<std::string()> failure = {};
};

}  // namespace

bool write_layers(const CategoryRowSource& source, const LayerFiles& files, std::vector<int64_t>& pixels,
                  const std::function<void(int32_t)>& rows_done, std::string& error)
{
    const ExportImage& image = source.image();
    const ExportCategories& categories = source.categories();
    const auto count = static_cast<size_t>(categories.count);
    const auto width = static_cast<size_t>(image.width);
    const size_t mask_bytes = (width + 7) / 8;
    const int32_t dpi = image.hdpi > 0 && image.hdpi == image.vdpi ? image.hdpi : 0;

    const std::unique_ptr<CategoryRows> rows = source.open();
    if (!rows) {
        error = "не открывается снова " + image.path;
        return false;
    }
    std::vector<uint8_t> class_palette;
    for (const Rgb8& colour : categories.colours)
        class_palette.insert(class_palette.end(), {colour.r, colour.g, colour.b});

    std::vector<LayerJob> jobs;
    // The polygons are traced from classes.png's rows; the tracing, the
    // longest job, goes first when there is one.
    GeoPackageOutput polygons;
    std::unique_ptr<PolygonTracer> tracer;
    if (!files.polygons.empty()) {
        std::vector<std::string> colours;
        for (const Rgb8& colour : categories.colours)
            colours.push_back(colour_text(colour));
        const auto polygons_failure = [&] { return "не записать " + files.polygons + ": " + polygons.detail(); };
        if (!polygons.open(files.polygons, files.place, std::move(colours))) {
            error = polygons_failure();
            return false;
        }
        tracer = std::make_unique<PolygonTracer>(image.width, polygons);
        jobs.push_back({files.polygons,
                        [&](const Batch& batch, size_t r) { return tracer->add_row(batch.classes.data() + r * width); },
                        [&] { return tracer->finish() && polygons.finish(); }, polygons_failure});
    }
    PngOutput classes;
    if (!classes.open(files.classes, image.width, image.height, PngOutput::Kind::INDEXED_8, class_palette, dpi)) {
        error = write_error(files.classes);
        return false;
    }
    jobs.push_back({files.classes,
                    [&](const Batch& batch, size_t r) { return classes.write_row(batch.classes.data() + r * width); },
                    [&] { return classes.finish(); }});
    std::vector<std::unique_ptr<PngOutput>> masks;
    std::vector<std::unique_ptr<TiffOutput>> tiffs;
    for (size_t k = 0; k < count; ++k) {
        PngOutput& mask = *masks.emplace_back(std::make_unique<PngOutput>());
        if (!mask.open(files.masks[k], image.width, image.height, PngOutput::Kind::GREY_1, {}, dpi)) {
            error = write_error(files.masks[k]);
            return false;
        }
        jobs.push_back({files.masks[k],
                        [&mask, &count, &mask_bytes, k](const Batch& batch, size_t r) {
                            return mask.write_row(batch.masks.data() + (r * count + k) * mask_bytes);
                        },
                        [&mask] { return mask.finish(); }});
    }
    for (size_t k = 0; k < files.tiffs.size(); ++k) {
        TiffOutput& tiff = *tiffs.emplace_back(std::make_unique<TiffOutput>());
        if (!tiff.open(files.tiffs[k], image.width, image.height, image.hdpi, image.vdpi)) {
            error = write_error(files.tiffs[k]);
            return false;
        }
        // Min-is-white: the same row with black as 1, in the job's own row.
        jobs.push_back({files.tiffs[k],
                        [&tiff, &count, &mask_bytes, k, inverted = std::vector<uint8_t>(mask_bytes)](
                            const Batch& batch, size_t r) mutable {
                            const uint8_t* mask = batch.masks.data() + (r * count + k) * mask_bytes;
                            for (size_t i = 0; i < mask_bytes; ++i)
                                inverted[i] = static_cast<uint8_t>(~mask[i]);
                            return tiff.write_row(inverted.data());
                        },
                        [&tiff] { return tiff.finish(); }});
    }

    // 64 rows, or fewer where rows are wide and categories many, so that a
    // batch stays within some 4 MB.
    constexpr size_t BATCH_BYTES = size_t{4} << 20;
    const size_t batch_rows = std::clamp<size_t>(BATCH_BYTES / (width + count * mask_bytes), 1, 64);
    Batch batches[2];
    for (Batch& batch : batches) {
        batch.classes.resize(batch_rows * width);
        batch.masks.resize(batch_rows * count * mask_bytes);
    }
    std::array<int64_t, 256> category_counts{};
    bool rows_ended = false;
    const auto take_batch = [&](Batch& batch, int32_t y) {
        batch.rows = std::min(batch_rows, static_cast<size_t>(image.height - y));
        std::memset(batch.masks.data(), 0xFF, batch.masks.size());
        for (size_t r = 0; r < batch.rows; ++r) {
            const uint8_t* line = rows->next_row();
            if (!line) {
                rows_ended = true;
                return;
            }
            uint8_t* class_row = batch.classes.data() + r * width;
            uint8_t* row_masks = batch.masks.data() + r * count * mask_bytes;
            std::memcpy(class_row, line, width);
            for (size_t x = 0; x < width; ++x) {
                const uint8_t k = line[x];
                ++category_counts[k];
                row_masks[k * mask_bytes + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
            }
        }
    };

    // Per file, 0 or the errno of its failed write: errno is the writing
    // thread's own, gone by the time the main one reports.
    std::vector<int> failed(jobs.size(), 0);
    const Batch* batch_to_write = nullptr;
    const std::function<void(int)> write_batch = [&](int job) {
        const auto j = static_cast<size_t>(job);
        for (size_t r = 0; r < batch_to_write->rows && !failed[j]; ++r) {
            errno = 0;
            if (!jobs[j].write_row(*batch_to_write, r))
                failed[j] = errno ? errno : EIO;
        }
    };
    BatchWorkers workers(std::min(usable_cores(), static_cast<unsigned>(jobs.size())));
    int32_t y = 0;
    take_batch(batches[0], 0);
    for (int b = 0; y < image.height && !rows_ended; b ^= 1) {
        batch_to_write = &batches[b];
        workers.start(static_cast<int>(jobs.size()), write_batch);
        const auto next_y = y + static_cast<int32_t>(batches[b].rows);
        if (next_y < image.height)
            take_batch(batches[b ^ 1], next_y);
        workers.wait();
        for (size_t j = 0; j < failed.size(); ++j)
            if (failed[j]) {
                error = jobs[j].failure ? jobs[j].failure() : write_error(jobs[j].path, failed[j]);
                return false;
            }
        y = next_y;
        rows_done(y);
    }
    if (rows_ended) {
        error = "не читается снова " + image.path;
        return false;
    }
    pixels.assign(category_counts.begin(), category_counts.begin() + static_cast<std::ptrdiff_t>(count));

    for (LayerJob& job : jobs)
        if (!job.finish()) {
            error = job.failure ? job.failure() : write_error(job.path);
            return false;
        }
    return true;
}
