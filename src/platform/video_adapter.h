#pragma once
// The virtual display adapter: text mode 3 and the graphics modes 16
// (640 x 350, 16 colours) and 19 (320 x 200, 256 colours), a frame buffer of
// one byte per pixel, 256 colour registers of 6-bit components (0x00BBGGRR),
// a drawing colour and a 16-bit line pattern. Corners of rectangles are
// inclusive. The operations keep within the frame: whatever falls outside
// is clipped.
#include <array>
#include <cstdint>
#include <vector>

inline constexpr int TEXT_MODE = 3;
inline constexpr int EGA_MODE = 16;
inline constexpr int VGA_MODE = 19;

struct VideoAdapter {
    int mode = TEXT_MODE;
    int width = 0;   // 0 in the text mode
    int height = 0;
    std::vector<uint8_t> frame;         // width * height
    std::array<uint32_t, 256> registers{};
    uint8_t draw_colour = 15;
    uint16_t line_pattern = 0xFFFF;
    bool changed = false;               // frame or registers changed since the last present
};

extern VideoAdapter video;

// Switches the mode and clears the screen; the graphics modes load the
// default colour registers of their adapter and open the display backend.
void set_display_mode(int mode);
void set_draw_colour(int colour);
void set_line_pattern(uint16_t pattern);
// kind 2: outline along the line pattern; kind 3: filled. Other kinds draw nothing.
void draw_rectangle(int kind, int x1, int y1, int x2, int y2);
void put_pixel(int x, int y);
int read_pixel(int x, int y);  // -1 outside the screen or in the text mode
// Returns the previous value, -1 for an index outside 0..255.
int32_t set_colour_register(int index, uint32_t colour);
void load_colour_registers(const uint32_t colours[256]);
// count bytes into the frame buffer from byte y * 320 + x on, as the
// 256-colour adapter lays its memory out.
void copy_to_screen_row(const uint8_t* source, int x, int y, int count);

// The standard default registers of the two adapters.
std::array<uint32_t, 256> vga_default_registers();
std::array<uint32_t, 16> ega_default_registers();

// Marks a rectangle of the frame as drawn by something other than console
// text (the console keeps track of which of its cells are still visible).
void note_frame_drawn(int x1, int y1, int x2, int y2);
