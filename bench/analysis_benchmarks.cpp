// One F4 count (the largest fragment the view holds) and one categoriser run
// on the whole-image counts of the noisy reference image, then main().
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_images.h"
#include "categorise.h"
#include "configuration.h"
#include "fragment_histogram.h"
#include "histogram.h"
#include "image_file.h"
#include "pixel_window.h"
#include "view_render.h"
#include "view_state.h"

// image_benchmarks.cpp
void register_image_benchmarks();

namespace {

const ReferenceImage& photo() { return REFERENCE_IMAGES[0]; }

void f4_count(benchmark::State& state)
{
    use_headless_vga();
    if (!use_reference_image(photo())) {
        state.SkipWithError("cannot open the reference image");
        return;
    }
    render_view(4000, 4000, pixel_window, image_file.row_offsets, image_file.read_buffer);
    for (auto _ : state) {
        Histogram counts;
        accumulate_histogram(0, 0, PIXEL_WINDOW_WIDTH, PIXEL_WINDOW_HEIGHT, counts);
        benchmark::DoNotOptimize(counts.counts.data());
    }
}

// F5 before any fragment: the palette and the index pass's packet counts,
// as the hand-off file gives them to the categoriser.
void categoriser_run(benchmark::State& state)
{
    if (!use_reference_image(photo())) {
        state.SkipWithError("cannot open the reference image");
        return;
    }
    std::FILE* file = std::fopen(image_file.image_path.c_str(), "rb");
    uint8_t rgb[768] = {};
    const bool read =
        file && std::fseek(file, -768, SEEK_END) == 0 && std::fread(rgb, 1, sizeof rgb, file) == sizeof rgb;
    if (file)
        std::fclose(file);
    if (!read) {
        state.SkipWithError("cannot read the palette");
        return;
    }
    HistogramInput input;
    input.category_limit = initial_category_count;
    for (size_t i = 0; i < input.entries.size(); ++i) {
        // The hand-off writes the 6-bit colour registers times 4.
        input.entries[i] = {rgb[3 * i] >> 2 << 2, rgb[3 * i + 1] >> 2 << 2, rgb[3 * i + 2] >> 2 << 2,
                            histogram.counts[i]};
    }
    for (auto _ : state) {
        Categorisation result = categorise_palette(input);
        benchmark::DoNotOptimize(result.count);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    register_image_benchmarks();
    benchmark::RegisterBenchmark("fragment_count/photo-8000x8000", f4_count)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("categoriser_run/photo-8000x8000", categoriser_run)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
