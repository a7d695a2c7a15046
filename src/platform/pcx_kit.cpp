/*
 * Describes display types and the adapter, reads headers and palettes from PCX files and loads
 * palettes into the colour registers. read_image_palette fills 768 bytes in one of two layouts,
 * chosen by the type passed to it, while load_image_palette interprets them by the type last given
 * to select_display_type. The two types must therefore agree on the number of colours, and the
 * selection has to come before the load.
 */
#include "pcx_kit.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform.h"
#include "rgb666.h"
#include "video_adapter.h"

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches fclose,
// and an opened file is closed on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The colour count decides the palette layout: 256 means R, G, B triples, 16 means EGA register
// bytes.
struct DisplayTypeInfo {
    const char* description;
    int colours;  // 0: no programmable colours
};

// The kit's display types, numbered as it numbers them.
constexpr std::array<DisplayTypeInfo, KIT_DISPLAY_TYPES> display_types{{
    {"CGA 320x200x4", 0},     {"CGA 640x200x2", 0},      {"EGA 320x200x16", 16},
    {"EGA 640x200x16", 16},   {"EGA 640x350x2", 0},      {"EGA 640x350x16", 16},
    {"VGA 640x480x2", 0},     {"VGA 640x480x16", 16},    {"VGA 320x200x256", 256},
    {"MCGA 640x480x2", 0},    {"Hercules 720x348x2", 0}, {"EGA 640x350x4", 0},
    {"SVGA 640x400x256", 256}, {"SVGA 640x480x256", 256}, {"SVGA 800x600x16", 16},
    {"SVGA 800x600x256", 256}, {"SVGA 1024x768x16", 16}, {"SVGA 1024x768x256", 256},
    {"AT&T 640x400x2", 0},    {"Toshiba 640x400x2", 0},  {"Olivetti 640x400x2", 0},
    {"Printer 8-bit", 0},
}};

// load_image_palette indexes the table with this unchecked, so only values that passed the range
// test in select_display_type may be stored here.
int16_t current_type = DISPLAY_VGA_320x200x256;

}  // namespace

int16_t identify_display_adapter(AdapterIdentity result[2])
{
    const std::string& adapter = platform_settings().adapter;
    // Also the answer for any setting that matches none of the names below.
    AdapterIdentity active{5, 8};  // VGA with an analogue colour display
    if (adapter == "ega")
        active = {3, 4};
    else if (adapter == "ega-mono")
        active = {3, 1};
    else if (adapter == "cga")
        active = {2, 2};
    else if (adapter == "mda")
        active = {1, 1};
    else if (adapter == "none")
        active = {0, 0};
    result[0] = active;
    result[1] = {};
    return 0;
}

// There is no expanded memory manager on this system.
int16_t expanded_memory_present() { return KIT_NO_EXPANDED_MEMORY; }
int32_t expanded_memory_free() { return KIT_EXPANDED_MEMORY_ERROR; }

int16_t read_image_header(const char* path, uint8_t header[128])
{
    File file(std::fopen(path, "rb"));
    if (!file)
        return KIT_ERROR_OPEN;
    // Read into a local array first, so the caller's header is left untouched when the file is
    // short or its first byte is wrong.
    uint8_t bytes[128];
    if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes || bytes[0] != 0x0A)
        return KIT_ERROR_HEADER;
    std::memcpy(header, bytes, sizeof bytes);
    return 0;
}

int16_t select_display_type(int16_t type)
{
    // A refused type leaves the earlier selection in force.
    if (type < 0 || type >= KIT_DISPLAY_TYPES)
        return KIT_ERROR_DISPLAY_TYPE;
    current_type = type;
    return 0;
}

int16_t current_display_type() { return current_type; }

const char* display_type_description(int16_t type)
{
    return type >= 0 && type < KIT_DISPLAY_TYPES ? display_types[static_cast<size_t>(type)].description : "none";
}

// Each component adds 42 for its primary bit and 21 for its secondary one, so both together reach
// 63, the 6-bit maximum. Register byte 20 has bits 4 and 2 set and gives red 42, green 21, blue 0.
uint32_t ega_register_colour(uint8_t register_byte)
{
    auto level = [register_byte](int primary_bit, int secondary_bit) {
        return static_cast<uint8_t>((register_byte >> primary_bit & 1 ? 42 : 0) +
                                    (register_byte >> secondary_bit & 1 ? 21 : 0));
    };
    return Rgb666{level(2, 5), level(1, 4), level(0, 3)}.packed();
}

// The version byte at offset 1 is checked before the end of the file is looked at. marker is
// written before it is tested, so it may have changed even when KIT_ERROR_PALETTE is returned.
int16_t read_palette_block(const char* path, uint8_t bytes[768], uint8_t& marker)
{
    File file(std::fopen(path, "rb"));
    if (!file)
        return KIT_ERROR_OPEN;
    uint8_t version = 0;
    if (std::fseek(file.get(), 1, SEEK_SET) != 0 || std::fread(&version, 1, 1, file.get()) != 1 || version != 5)
        return KIT_ERROR_VERSION;
    // Counting from the end finds the block without decoding the image: one marker byte and 768
    // palette bytes make 769. The next read relies on the file position left just after the
    // marker.
    if (std::fseek(file.get(), -769, SEEK_END) != 0 || std::fread(&marker, 1, 1, file.get()) != 1 ||
        (marker != PALETTE_MARKER_8_BIT && marker != PALETTE_MARKER_6_BIT))
        return KIT_ERROR_PALETTE;
    if (std::fread(bytes, 1, 768, file.get()) != 768)
        return KIT_ERROR_READ;
    return 0;
}

int16_t read_image_palette(int16_t type, const char* path, uint8_t palette[768])
{
    if (type < 0 || type >= KIT_DISPLAY_TYPES)
        return KIT_ERROR_DISPLAY_TYPE;
    // Every other type takes the 16-colour path below, including those with a colour count of 0.
    if (display_types[static_cast<size_t>(type)].colours == 256) {
        uint8_t bytes[768];
        uint8_t marker = 0;
        if (const int16_t code = read_palette_block(path, bytes, marker); code != 0)
            return code;
        // An 8-bit component loses its two low bits, so 255 becomes 63; components already in
        // 6-bit units are copied as they are.
        for (size_t i = 0; i < sizeof bytes; ++i)
            palette[i] = marker == PALETTE_MARKER_8_BIT ? static_cast<uint8_t>(bytes[i] >> 2) : bytes[i];
        return 0;
    }
    File file(std::fopen(path, "rb"));
    if (!file)
        return KIT_ERROR_OPEN;
    // The 16-colour form: the header's 48-byte palette turned into 16 EGA
    // palette register bytes (two bits a component) and a border byte.
    uint8_t rgb[48];
    if (std::fseek(file.get(), 16, SEEK_SET) != 0 || std::fread(rgb, 1, sizeof rgb, file.get()) != sizeof rgb)
        return KIT_ERROR_READ;
    // Only the first 17 bytes carry data in this form; the rest must read as 0.
    std::memset(palette, 0, 768);
    for (int i = 0; i < 16; ++i) {
        auto bits = [](uint8_t component, int primary_bit, int secondary_bit) {
            // The top two bits pick the level. Red 170 gives 2 and sets bit 2, green 85 gives 1
            // and sets bit 4, blue 0 sets nothing: the register byte is 20, which
            // ega_register_colour turns into 42, 21, 0.
            const int level = component >> 6;  // 0..3
            return (level >> 1 & 1) << primary_bit | (level & 1) << secondary_bit;
        };
        palette[i] = static_cast<uint8_t>(bits(rgb[3 * i], 2, 5) | bits(rgb[3 * i + 1], 1, 4) |
                                          bits(rgb[3 * i + 2], 0, 3));
    }
    palette[16] = 0;  // border
    return 0;
}

int16_t load_image_palette(const uint8_t palette[768])
{
    const int colours = display_types[static_cast<size_t>(current_type)].colours;
    if (colours == 0)
        return KIT_ERROR_PALETTE;
    if (colours == 256) {
        // All 256 entries are packed first and handed over in one call. The components are
        // expected in 6-bit units, as read_image_palette leaves them.
        uint32_t registers[256];
        for (size_t i = 0; i < 256; ++i)
            registers[i] = Rgb666{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}.packed();
        load_colour_registers(registers);
        return 0;
    }
    // Only the 16 register bytes are used; the border byte at index 16 is not loaded.
    for (int i = 0; i < 16; ++i)
        set_colour_register(i, ega_register_colour(palette[i]));
    return 0;
}
