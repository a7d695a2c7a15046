#pragma once
// The PCX and display kit: adapter identification, expanded memory, display
// types, the PCX header and the image palette. Codes are signed 16-bit,
// 0 for success and negative for failure.
#include <cstdint>

inline constexpr int16_t KIT_ERROR_OPEN = -1;        // file cannot be opened
inline constexpr int16_t KIT_ERROR_READ = -3;        // palette bytes missing
inline constexpr int16_t KIT_ERROR_HEADER = -5;      // short header or not a PCX file
inline constexpr int16_t KIT_ERROR_DISPLAY_TYPE = -6;
inline constexpr int16_t KIT_ERROR_PALETTE = -9;     // no palette marker / no programmable colours
inline constexpr int16_t KIT_ERROR_VERSION = -10;    // not a version 5 file
inline constexpr int16_t KIT_NO_EXPANDED_MEMORY = -21;
inline constexpr int16_t KIT_EXPANDED_MEMORY_ERROR = -22;

inline constexpr int KIT_DISPLAY_TYPES = 22;
inline constexpr int16_t DISPLAY_CGA_640x200x2 = 1;
inline constexpr int16_t DISPLAY_EGA_640x350x2 = 4;
inline constexpr int16_t DISPLAY_EGA_640x350x16 = 5;
inline constexpr int16_t DISPLAY_VGA_320x200x256 = 8;

struct AdapterIdentity {
    uint8_t adapter_code = 0;  // 0 none, 1 MDA, 2 CGA, 3 EGA, 4 MCGA, 5 VGA
    uint8_t display_code = 0;  // the monitor; 1 is a monochrome display
};

// Fills the active adapter and a second one (none here). What is reported is
// the TAVRO_ADAPTER setting: vga, ega, ega-mono, cga, mda or none.
int16_t identify_display_adapter(AdapterIdentity result[2]);
int16_t expanded_memory_present();
int32_t expanded_memory_free();

int16_t read_image_header(const char* path, uint8_t header[128]);
int16_t select_display_type(int16_t type);
int16_t current_display_type();
const char* display_type_description(int16_t type);
// 768 bytes: for type 8 the 256 R, G, B entries in 6-bit units; for the
// 16-colour types 16 EGA palette register bytes and a border byte, the rest 0.
int16_t read_image_palette(int16_t type, const char* path, uint8_t palette[768]);
// The palette block of a version 5 file as it stands: its marker (12 for
// 8-bit components, 10 for components already 6-bit) and the 768 bytes
// after it. 0, or the code read_image_palette gives for type 8.
inline constexpr uint8_t PALETTE_MARKER_8_BIT = 12;
inline constexpr uint8_t PALETTE_MARKER_6_BIT = 10;
int16_t read_palette_block(const char* path, uint8_t bytes[768], uint8_t& marker);
int16_t load_image_palette(const uint8_t palette[768]);

// The 6-bit colour of an EGA palette register byte (bits 0-2 blue, green,
// red at two-thirds; bits 3-5 the same at one-third).
uint32_t ega_register_colour(uint8_t register_byte);
