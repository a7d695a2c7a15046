// tavro.exe's reader of tavro.pro, and on what it accepts the whole
// categorisation and the text of tavro.pr1, at a search effort small enough
// for a run of a few milliseconds (the search's loops are the same at every
// effort; only their counts are smaller).
#include <cstdint>
#include <string>
#include <string_view>

#include "categorise.h"
#include "fuzz_support.h"
#include "histogram_file.h"
#include "partition_search.h"
#include "result_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The categoriser reads no more than this; larger files are refused
    // before they are parsed.
    if (size > MAX_HISTOGRAM_FILE_SIZE)
        return 0;
    const HistogramParse parse = parse_histogram_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parse.ok) {
        FUZZ_CHECK(!parse.error.empty());
        return 0;
    }
    const HistogramInput& input = parse.input;
    FUZZ_CHECK(input.category_limit >= MIN_CATEGORIES && input.category_limit <= MAX_CATEGORIES);
    for (const PaletteCount& entry : input.entries) {
        FUZZ_CHECK(entry.red >= 0 && entry.red <= 255 && entry.green >= 0 && entry.green <= 255);
        FUZZ_CHECK(entry.blue >= 0 && entry.blue <= 255);
        FUZZ_CHECK(entry.count >= 0 && entry.count <= INT32_MAX);
    }

    CategoriserSettings settings;
    settings.effort = scaled_effort(settings.effort, 0.002);
    const Categorisation result = categorise_palette(input, settings);
    FUZZ_CHECK(result.count >= 1 && result.count <= input.category_limit);
    FUZZ_CHECK(result.colour.size() == static_cast<size_t>(result.count));
    for (const int category : result.category)
        FUZZ_CHECK(category >= 1 && category <= result.count);
    const std::string text = format_result_file(result);
    FUZZ_CHECK(!text.empty());
    return 0;
}
