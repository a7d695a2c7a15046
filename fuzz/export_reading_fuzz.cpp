// tavro-export's reading side: the image, the georeferencing beside it and
// the categoriser's result it is given, judged and read as the exporter does,
// then every row decoded and counted into the categories, and, for an image
// of up to 2^18 pixels, cleaned as --clean cleans it: as many rows, every
// pixel a category, and the counts summing to the image. The input is three
// parts, each a 2-byte little-endian length and that many bytes: tavro.pr1,
// the image's world file, its .prj (an empty part: no such file); then the
// PCX file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "category_colours.h"
#include "category_rows.h"
#include "csv_table.h"
#include "export_image.h"
#include "export_result.h"
#include "fuzz_support.h"
#include "georeference.h"

namespace {
// Rows past this many pixels are not decoded: sizes up to 32767 x 32767
// would make an input take minutes, and their rows decode as any other.
constexpr int64_t DECODED_PIXELS = 1 << 20;
// The clean-up goes over every block's margins too, up to five times the
// rows at the finest dpi it knows; a quarter of the decoded limit keeps an
// input to a second or two under the sanitizers.
constexpr int64_t CLEANED_PIXELS = 1 << 18;

// The next part of the input: its length, then its bytes; cut short, what
// there is.
std::string take_part(const uint8_t*& data, size_t& size)
{
    if (size < 2) {
        size = 0;
        return "";
    }
    const size_t length = std::min<size_t>(size - 2, data[0] | data[1] << 8);
    std::string part(reinterpret_cast<const char*>(data + 2), length);
    data += 2 + length;
    size -= 2 + length;
    return part;
}

// A sidecar holding `text`, or none at all for an empty part.
void put_sidecar(const ScratchFile& file, const std::string& text)
{
    if (text.empty())
        std::remove(file.path().c_str());
    else
        file.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool near(const GeoTransform& a, const GeoTransform& b)
{
    double scale = 1.0;
    for (const double value : b.gt)
        scale = std::max(scale, std::abs(value));
    for (size_t i = 0; i < a.gt.size(); ++i)
        if (!(std::abs(a.gt[i] - b.gt[i]) <= 1e-9 * scale))
            return false;
    return true;
}

// What georeference.h promises of whatever lies beside the image.
void check_georeference(const std::string& image_path, const std::string& world_text)
{
    std::vector<std::string> warnings;
    const std::optional<GeoReference> found = read_georeference_beside(image_path, warnings);
    for (const std::string& warning : warnings)
        FUZZ_CHECK(!warning.empty() && warning.find('\n') == std::string::npos && warning.find('\r') == std::string::npos);
    FUZZ_CHECK(!found || warnings.empty());
    std::string problem;
    const std::optional<GeoTransform> parsed = parse_world_file(world_text, problem);
    FUZZ_CHECK(parsed.has_value() == problem.empty());
    if (parsed) {
        // The shift to the pixel's centre and back keeps the transform.
        std::string again_problem;
        const std::optional<GeoTransform> again = parse_world_file(world_file_text(*parsed), again_problem);
        FUZZ_CHECK(again && near(*again, *parsed));
    }
    if (!found)
        return;
    FUZZ_CHECK(parsed && near(found->transform, *parsed));
    if (!found->crs_wkt.empty()) {
        FUZZ_CHECK(!prj_text(found->crs_wkt).empty());
        FUZZ_CHECK(!aux_xml_text(found->crs_wkt).empty());
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile result_file("export-result.txt");
    static const ScratchFile pcx_file("export-image.pcx");
    static const ScratchFile world_file("export-image.pxw");
    static const ScratchFile prj_file("export-image.prj");
    if (size < 2)
        return 0;
    const std::string result_text = take_part(data, size);
    const std::string world = take_part(data, size);
    const std::string crs = take_part(data, size);
    const std::string& result_path =
        result_file.write(reinterpret_cast<const uint8_t*>(result_text.data()), result_text.size());
    const std::string& image_path = pcx_file.write(data, size);
    put_sidecar(world_file, world);
    put_sidecar(prj_file, crs);
    check_georeference(image_path, world);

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

    if (int64_t{image.width} * image.height <= CLEANED_PIXELS) {
        CleanupOptions cleanup = cleanup_options(image.hdpi, 0);
        // The pass that finds the line categories reads every row too; then
        // every category is taken for a line's, so that each thin piece's
        // walk along its category is taken wherever one could be.
        (void)find_line_categories(image, categories);
        cleanup.line_categories.set();
        const CategoryRowSource source(image, categories, cleanup);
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
