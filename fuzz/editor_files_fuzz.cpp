// The text files the colour editor reads, each input given to all three
// readers in the order of an editor entry: tavro.cfg, then the etalons, then
// the categoriser's result, and whether that result is cut short. Then the
// colours read go through the conversions the editor puts them through on
// their way to the palette.
#include <cstdint>

#include "colour_files.h"
#include "configuration.h"
#include "fuzz_support.h"
#include "rgb_colour.h"

namespace {

void convert(const RgbColour& colour)
{
    const uint32_t value = register_value(colour);
    FUZZ_CHECK((value & ~uint32_t{0x3F3F3F}) == 0);
    (void)palette_byte(colour.r);
}

// The readers built here must look for the markers the shipped program looks
// for: its texts in code page 866, whatever the compiler. Checked once, on
// a configuration and an etalon file written in CP866 bytes by hand.
bool reads_the_shipped_markers(const ScratchFile& file)
{
    const std::string cfg = "[\x8d\xa0\xe7\xa0\xab\xec\xad\xae\xa5 \xaa\xae\xab\xa8\xe7. \xaa\xab\xa0\xe1\xe1\xae\xa2]\r\n"
                            "12\r\n[\x8a\xae\xab\xa8\xe7. \xed\xe2\xa0\xab\xae\xad\xae\xa2]\r\n5\r\n";
    read_configuration(file.write(reinterpret_cast<const uint8_t*>(cfg.data()), cfg.size()));
    if (initial_category_count != 12 || etalon_count != 5)
        return false;
    const std::string etl = "[\x97\xa8\xe1\xab\xae \xaa\xab\xa0\xe1\xe1\xae\xa2]\r\n 1\r\n\r\n"
                            "[RGB-\xaa\xae\xae\xe0\xa4\xa8\xad\xa0\xe2\xeb]\r\n1, 2, 3\r\n";
    EtalonColours etalons{};
    return read_etalon_file(file.write(reinterpret_cast<const uint8_t*>(etl.data()), etl.size()), etalons) == 1 &&
           etalons[0].r == 1.0f && etalons[0].b == 3.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile file("colours.txt");
    static const bool markers_checked = reads_the_shipped_markers(file);
    FUZZ_CHECK(markers_checked);
    const std::string& path = file.write(data, size);

    initial_category_count = DEFAULT_CATEGORY_COUNT;
    etalon_count = DEFAULT_ETALON_COUNT;
    read_configuration(path);

    EtalonColours etalons{};
    const int16_t etalons_read = read_etalon_file(path, etalons);
    FUZZ_CHECK(etalons_read >= 0 && etalons_read <= ETALON_TABLE_SIZE);
    for (int16_t k = 0; k < etalons_read; ++k)
        convert(etalons[static_cast<size_t>(k)]);

    CategorySet result{};
    read_categoriser_result(path, result);
    FUZZ_CHECK(result.count >= 0 && result.count <= CATEGORY_TABLE_SIZE);
    if (size > 0)
        FUZZ_CHECK(initial_category_count == result.count);
    for (int16_t k = 0; k < result.count; ++k)
        convert(result.colours[static_cast<size_t>(k)]);
    for (const int16_t category : result.category)
        FUZZ_CHECK(category >= 0 && category < CATEGORY_TABLE_SIZE);
    // Only a file with a count of categories can be cut short of them.
    if (categoriser_result_cut_short(path))
        FUZZ_CHECK(result.count >= 1);
    return 0;
}
