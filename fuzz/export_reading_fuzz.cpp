// tavro-export's reading side: the image and the categoriser's result it
// is given, judged and read as the exporter does, then every row decoded
// and counted into the categories, and, for an image of up to 2^20 pixels,
// cleaned as --clean cleans it: as many rows, every pixel a category, and
// the counts summing to the image. The input is a 2-byte little-endian
// length, that many bytes of tavro.pr1, and the PCX file after them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "category_colours.h"
#include "category_rows.h"
#include "csv_table.h"
#include "export_image.h"
#include "export_result.h"
#include "fuzz_support.h"

namespace {
// Rows past this many pixels are not decoded: sizes up to 32767 x 32767
// would make an input take minutes, and their rows decode as any other.
constexpr int64_t DECODED_PIXELS = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile result_file("export-result.txt");
    static const ScratchFile pcx_file("export-image.pcx");
    if (size < 2)
        return 0;
    const size_t result_size = std::min<size_t>(size - 2, data[0] | data[1] << 8);
    const std::string& result_path = result_file.write(data + 2, result_size);
    const std::string& image_path = pcx_file.write(data + 2 + result_size, size - 2 - result_size);

    ExportImage image;
    if (read_export_image(image_path, image) != 0)
        return 0;
    FUZZ_CHECK(image.width >= 1 && image.height >= 1);
    CategorySet result;
    std::string error;
    if (!read_export_result(result_path, result, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(result.count >= 1 && result.count <= CATEGORY_TABLE_SIZE);
    const ExportCategories categories = export_categories(result, image);
    FUZZ_CHECK(static_cast<int>(categories.colours.size()) == categories.count);
    size_t indices = 0;
    for (const auto& list : categories.indices)
        indices += list.size();
    FUZZ_CHECK(indices == 256);
    for (const uint8_t k : categories.of_index)
        FUZZ_CHECK(k < categories.count);

    RowStream rows;
    FUZZ_CHECK(open_export_rows(image, rows) == 0);
    std::vector<int64_t> pixels(static_cast<size_t>(categories.count), 0);
    int64_t decoded = 0;
    for (int32_t y = 0; y < image.height && decoded < DECODED_PIXELS; ++y) {
        const uint8_t* line = next_row(rows);
        FUZZ_CHECK(line != nullptr);
        for (int32_t x = 0; x < image.width; ++x)
            ++pixels[categories.of_index[line[x]]];
        decoded += image.width;
    }
    int64_t counted = 0;
    for (const int64_t n : pixels)
        counted += n;
    FUZZ_CHECK(counted == decoded);
    FUZZ_CHECK(!category_table(categories, pixels, decoded).empty());

    if (int64_t{image.width} * image.height <= DECODED_PIXELS) {
        const CategoryRowSource source(image, categories, cleanup_options(image.hdpi, 0));
        const std::unique_ptr<CategoryRows> cleaned = source.open();
        FUZZ_CHECK(cleaned != nullptr);
        int64_t cleaned_pixels = 0;
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* line = cleaned->next_row();
            FUZZ_CHECK(line != nullptr);
            for (int32_t x = 0; x < image.width; ++x)
                FUZZ_CHECK(line[x] < categories.count);
            cleaned_pixels += image.width;
        }
        FUZZ_CHECK(cleaned->next_row() == nullptr);
        FUZZ_CHECK(cleaned_pixels == decoded);
    }
    return 0;
}
