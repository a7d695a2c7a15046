/*
 * Checks the status codes and palette forms of the PCX kit. Files are made with encode_pcx, spoilt
 * through write options or by changing single bytes, saved in a scratch folder and read back by
 * path. The selected display type is shared state that load_image_palette depends on, so tests
 * select a type before relying on it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "pcx_kit.h"
#include "pcx_writer.h"
#include "test_support.h"

namespace {

// Each palette byte holds its own index modulo 256, so a value read back tells which byte it came
// from: the red of entry 5 is byte 15 and holds 15.
IndexedImage tiny_image()
{
    IndexedImage image;
    image.width = 4;
    image.height = 2;
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    for (size_t i = 0; i < 768; ++i)
        image.palette[i] = static_cast<uint8_t>(i);
    return image;
}

std::string write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed to a reader.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace

TEST(PcxKit, HeaderCodes)
{
    const auto folder = scratch_folder("kit-header");
    std::vector<uint8_t> good = encode_pcx(tiny_image());
    std::vector<uint8_t> not_pcx = good;
    not_pcx[0] = 0x0B;
    // One byte short of the 128-byte header.
    const std::vector<uint8_t> short_file(good.begin(), good.begin() + 127);
    const struct {
        std::string path;
        int16_t code;
    } cases[] = {
        {write_bytes(folder / "good.pcx", good), 0},
        {(folder / "missing.pcx").string(), -1},
        {write_bytes(folder / "not.pcx", not_pcx), -5},
        {write_bytes(folder / "short.pcx", short_file), -5},
        {folder.string(), -5},  // a folder opens but gives no bytes
    };
    for (const auto& c : cases) {
        uint8_t header[128] = {};
        EXPECT_EQ(read_image_header(c.path.c_str(), header), c.code) << c.path;
        if (c.code == 0) {
            EXPECT_EQ(header[8], 3);  // xmax of a 4-wide image
        }
    }
}

TEST(PcxKit, PaletteCodesForTheVgaDisplay)
{
    const auto folder = scratch_folder("kit-palette");
    PcxWriteOptions version3;
    version3.version = 3;
    PcxWriteOptions marker10;
    marker10.palette_marker = 10;
    PcxWriteOptions no_palette;
    no_palette.include_palette = false;
    std::vector<uint8_t> bad_marker = encode_pcx(tiny_image());
    // The palette block is the last 769 bytes of the file: one marker byte, then 256 * 3 colour
    // bytes.
    bad_marker[bad_marker.size() - 769] = 11;
    std::vector<uint8_t> tiny_file(encode_pcx(tiny_image()));
    tiny_file.resize(300);  // too short to hold a palette block at all

    // Both good files give 15 >> 2 = 3 for the red of entry 5: with marker 12 the reader scales
    // the bytes down, with marker 10 the writer has already done so. A refused file must leave the
    // zeroed buffer at 0 there.
    const struct {
        std::string path;
        int16_t code;
        uint8_t entry_5_red;
    } cases[] = {
        {write_bytes(folder / "good.pcx", encode_pcx(tiny_image())), 0, 15 >> 2},
        {write_bytes(folder / "marker10.pcx", encode_pcx(tiny_image(), marker10)), 0, 15 >> 2},
        {write_bytes(folder / "v3.pcx", encode_pcx(tiny_image(), version3)), -10, 0},
        {write_bytes(folder / "nopal.pcx", encode_pcx(tiny_image(), no_palette)), -9, 0},
        {write_bytes(folder / "marker11.pcx", bad_marker), -9, 0},
        {write_bytes(folder / "tiny.pcx", tiny_file), -9, 0},
        {(folder / "missing.pcx").string(), -1, 0},
    };
    for (const auto& c : cases) {
        uint8_t palette[768] = {};
        EXPECT_EQ(read_image_palette(DISPLAY_VGA_320x200x256, c.path.c_str(), palette), c.code) << c.path;
        EXPECT_EQ(palette[15], c.entry_5_red) << c.path;
    }
}

TEST(PcxKit, MarkerTenPalettesAreTakenAsSixBitValues)
{
    const auto folder = scratch_folder("kit-marker10");
    std::vector<uint8_t> file = encode_pcx(tiny_image());
    file[file.size() - 769] = 10;  // the same bytes, now declared as 6-bit
    const std::string path = write_bytes(folder / "m.pcx", file);
    uint8_t palette[768] = {};
    ASSERT_EQ(read_image_palette(DISPLAY_VGA_320x200x256, path.c_str(), palette), 0);
    // Taken as an 8-bit value, this byte would come out as 40 >> 2 = 10.
    EXPECT_EQ(palette[40], 40);  // copied, not divided by 4
}

TEST(PcxKit, SixteenColourFormIsRegisterBytesAndABorder)
{
    const auto folder = scratch_folder("kit-ega");
    PcxWriteOptions options;
    // Bits 0 to 2 are blue, green and red at two-thirds strength, bits 3 to 5 the same colours at
    // one-third. Full red sets both of its bits: 0x04 + 0x20 = 0x24.
    options.header_palette[0 * 3 + 0] = 0xFF;  // entry 0: bright red -> bits 2 and 5
    options.header_palette[1 * 3 + 1] = 0x80;  // entry 1: green at two-thirds -> bit 1
    options.header_palette[2 * 3 + 2] = 0x40;  // entry 2: blue at one-third -> bit 3
    const std::string path = write_bytes(folder / "e.pcx", encode_pcx(tiny_image(), options));
    uint8_t palette[768];
    // A filler other than zero proves that the zeros found from byte 16 on were written by the
    // call.
    std::fill(std::begin(palette), std::end(palette), 0xEE);
    ASSERT_EQ(read_image_palette(DISPLAY_EGA_640x350x16, path.c_str(), palette), 0);
    EXPECT_EQ(palette[0], 0x24);
    EXPECT_EQ(palette[1], 0x02);
    EXPECT_EQ(palette[2], 0x08);
    EXPECT_EQ(palette[16], 0);  // border
    EXPECT_EQ(palette[17], 0);  // the rest cleared
    // The two red bits add up to 42 + 21 = 63, which sits in the low byte.
    EXPECT_EQ(ega_register_colour(0x24), 0x0000003Fu);
    EXPECT_EQ(ega_register_colour(0x3F), 0x003F3F3Fu);
}

TEST(PcxKit, DisplayTypesOutsideTheKitAreRefused)
{
    // Selecting a known type first gives the refused calls something they must leave unchanged.
    ASSERT_EQ(select_display_type(DISPLAY_VGA_320x200x256), 0);
    EXPECT_EQ(select_display_type(22), -6);
    EXPECT_EQ(select_display_type(-1), -6);
    EXPECT_EQ(current_display_type(), DISPLAY_VGA_320x200x256);  // stays as it was
    EXPECT_STREQ(display_type_description(5), "EGA 640x350x16");
    EXPECT_STREQ(display_type_description(1), "CGA 640x200x2");
}

TEST(PcxKit, LoadsAllRegistersOnTheVgaDisplayAndRefusesTwoColourTypes)
{
    use_headless_display(VGA_MODE);
    uint8_t palette[768];
    // Register values have six bits per colour, so the bytes are kept within 0 to 63.
    for (size_t i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i % 64);
    ASSERT_EQ(select_display_type(DISPLAY_VGA_320x200x256), 0);
    EXPECT_EQ(load_image_palette(palette), 0);
    // Entry 255 takes bytes 765 to 767, which hold 61, 62 and 63, packed with red lowest.
    EXPECT_EQ(video.registers[255], (uint32_t{765 % 64} | uint32_t{766 % 64} << 8 | uint32_t{767 % 64} << 16));
    // A two-colour type can be selected; it is loading a palette for it that is refused.
    ASSERT_EQ(select_display_type(DISPLAY_EGA_640x350x2), 0);
    EXPECT_EQ(load_image_palette(palette), -9);
    // The selection outlasts the test, so the 256-colour type is put back for whatever runs next.
    select_display_type(DISPLAY_VGA_320x200x256);
}

TEST(PcxKit, NoExpandedMemoryManager)
{
    // Each query has its own negative code, so the second cannot be mistaken for an amount of free
    // memory.
    EXPECT_EQ(expanded_memory_present(), -21);
    EXPECT_EQ(expanded_memory_free(), -22);
}
