// The index pass (MB/s of encoded data) and render_view at every zoom of the
// keys, at the top-left, the centre and the bottom-right of each reference
// image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_images.h"
#include "histogram.h"
#include "image_file.h"
#include "pixel_window.h"
#include "plain_index.h"
#include "view_render.h"
#include "view_state.h"

namespace {

struct ZoomStep {
    const char* name;
    float zoom;
};

// All the zooms are powers of two, which a float holds exactly.
constexpr ZoomStep ZOOM_STEPS[] = {{"16", 16.0f},          {"8", 8.0f},          {"4", 4.0f},
                                   {"2", 2.0f},            {"1", 1.0f},          {"1/2", 0.5f},
                                   {"1/4", 0.25f},         {"1/8", 0.125f},      {"1/16", 0.0625f},
                                   {"1/32", 0.03125f},     {"1/64", 0.015625f},  {"1/128", 0.0078125f}};

enum class Place { TOP_LEFT, CENTRE, BOTTOM_RIGHT };
constexpr struct {
    const char* name;
    Place place;
} PLACES[] = {{"top-left", Place::TOP_LEFT}, {"centre", Place::CENTRE}, {"bottom-right", Place::BOTTOM_RIGHT}};

// The origin of a view of the given span at the place; the bottom-right one
// is where End and Ctrl+End put it.
int origin_for(Place place, int size, double span)
{
    // A span larger than the image leaves nothing free, so every place then starts at 0. With size
    // 8000 and span 200, free is 7800: the centre starts at 3900 and the bottom-right at 7800.
    const double free = std::max(0.0, size - span);
    switch (place) {
    case Place::TOP_LEFT:
        return 0;
    case Place::CENTRE:
        return static_cast<int>(free / 2);
    case Place::BOTTOM_RIGHT:
        return static_cast<int>(free);
    }
    return 0;
}

// The whole file through a read buffer of the program's size: the floor.
void read_file(benchmark::State& state, const ReferenceImage& image)
{
    const std::string path = reference_path(image);
    // Allocated once, outside the timed loop, so that only opening, reading and closing are
    // measured.
    std::vector<uint8_t> buffer(READ_BUFFER_SIZE);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open the reference image");
            return;
        }
        size_t total = 0, got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            total += got;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * file_size_of(path));
}

// open_image: header, file size and the index pass over every row.
void index_pass(benchmark::State& state, const ReferenceImage& image)
{
    const std::string path = reference_path(image);
    PlainIndex plain;
    // The plain loop's result is built once before timing starts and serves as the reference for
    // the check after the loop.
    if (!plain_index(path, plain)) {
        state.SkipWithError("cannot open the reference image");
        return;
    }
    for (auto _ : state) {
        // The check below compares with the counts of a single pass, so both globals start fresh
        // in every iteration.
        histogram = {};
        view_state = ViewState{};
        image_file.image_stream = open_image(path);
        benchmark::DoNotOptimize(histogram.counts.data());
    }
    // The figures count only when the pass is exact.
    if (image_file.row_offsets != plain.row_offsets || histogram.counts != plain.counts)
        state.SkipWithError("the index differs from the plain loop's");
    // open_image was called directly here, so open_path may name a different image from the one
    // now in the globals. Forgetting it makes the next use_reference_image open its file properly.
    forget_open_image();
    state.SetBytesProcessed(state.iterations() * (file_size_of(path) - PCX_DATA_START));
}

// Times the loop that index_pass is checked against, over the same byte count, so the two rates
// can be compared directly.
void plain_index_pass(benchmark::State& state, const ReferenceImage& image)
{
    const std::string path = reference_path(image);
    PlainIndex plain;
    for (auto _ : state) {
        if (!plain_index(path, plain)) {
            state.SkipWithError("cannot open the reference image");
            return;
        }
        benchmark::DoNotOptimize(plain.counts.data());
    }
    state.SetBytesProcessed(state.iterations() * (file_size_of(path) - PCX_DATA_START));
}

void render_frame(benchmark::State& state, const ReferenceImage& image, float zoom, Place place)
{
    use_headless_vga();
    if (!use_reference_image(image)) {
        state.SkipWithError("cannot open the reference image");
        return;
    }
    // use_reference_image returns early for an image already open and leaves view_state as the
    // previous benchmark set it, so zoom and step are set each time. This comes before the
    // origins, which read inv_zoom.
    view_state.zoom = zoom;
    view_state.pixel_step = 1;
    derive_view_steps();
    // The view spans 200 by 150 image pixels at zoom 1. With inv_zoom at 2 that is 400 by 300, and
    // the bottom-right origin in an 8000x8000 image is 7600, 7700. The largest side in
    // REFERENCE_IMAGES is 32000, so an origin fits int16_t.
    const auto origin_x = static_cast<int16_t>(origin_for(place, image.width, 200.0 * view_state.inv_zoom));
    const auto origin_y = static_cast<int16_t>(origin_for(place, image.height, 150.0 * view_state.inv_zoom));
    for (auto _ : state) {
        render_view(origin_y, origin_x, pixel_window, image_file.row_offsets, image_file.read_buffer);
        benchmark::DoNotOptimize(pixel_window.cells.data());
    }
    // Reported because places can coincide: at zoom 1/64 the span of 12800 is wider than an
    // 8000-pixel image, and all three places give origin_x 0.
    state.counters["origin_x"] = origin_x;
    state.counters["origin_y"] = origin_y;
}

}  // namespace

void register_image_benchmarks()
{
    for (const ReferenceImage& image : REFERENCE_IMAGES) {
        const std::string name = image.name;
        benchmark::RegisterBenchmark(("read_file/" + name).c_str(), read_file, image)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("index_pass/" + name).c_str(), index_pass, image)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("index_pass_plain_loop/" + name).c_str(), plain_index_pass, image)
            ->Unit(benchmark::kMillisecond);
    }
    // Image is the outermost loop, so in registration order the 36 render benchmarks of one image
    // follow each other and use_reference_image opens it only for the first.
    for (const ReferenceImage& image : REFERENCE_IMAGES)
        for (const ZoomStep& zoom : ZOOM_STEPS)
            for (const auto& place : PLACES)
                benchmark::RegisterBenchmark(
                    ("render/" + std::string(image.name) + "/zoom:" + zoom.name + "/" + place.name).c_str(),
                    render_frame, image, zoom.zoom, place.place)
                    ->Unit(benchmark::kMicrosecond)
                    ->MinTime(0.05);
}
