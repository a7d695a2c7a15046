#include "video_adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "platform.h"
#include "rgb666.h"

VideoAdapter video;

namespace {

bool graphics() { return video.mode != TEXT_MODE; }

void plot(int x, int y, uint8_t colour)
{
    if (x < 0 || y < 0 || x >= video.width || y >= video.height)
        return;
    video.frame[static_cast<size_t>(y) * video.width + x] = colour;
}

uint8_t pixel_value(int colour)
{
    // The 16-colour screen keeps four bits per pixel.
    return static_cast<uint8_t>(video.mode == EGA_MODE ? colour & 0x0F : colour & 0xFF);
}

}  // namespace

std::array<uint32_t, 16> ega_default_registers()
{
    // The sixteen colours of the EGA default palette, in 6-bit levels:
    // 42 and 21 are two-thirds and one-third of 63; colour 6 is brown.
    static constexpr uint8_t levels[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    std::array<uint32_t, 16> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = Rgb666{levels[i][0], levels[i][1], levels[i][2]}.packed();
    return out;
}

std::array<uint32_t, 256> vga_default_registers()
{
    std::array<uint32_t, 256> out{};
    const auto ega = ega_default_registers();
    std::copy(ega.begin(), ega.end(), out.begin());
    static constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        out[16 + i] = Rgb666{greys[i], greys[i], greys[i]}.packed();
    // Nine rings of 24 hues: three brightnesses, each at three saturations.
    // A ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue
    // through five levels per side.
    static constexpr uint8_t ramps[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    size_t index = 32;
    for (const auto& ramp : ramps) {
        const uint8_t lo = ramp[0], hi = ramp[4];
        for (int step = 0; step < 24; ++step) {
            const int side = step / 4, pos = step % 4;
            const uint8_t up = ramp[pos], down = ramp[4 - pos];
            uint8_t r = lo, g = lo, b = lo;
            switch (side) {
            case 0: r = up; g = lo; b = hi; break;    // blue, red rising
            case 1: r = hi; g = lo; b = down; break;  // magenta, blue falling
            case 2: r = hi; g = up; b = lo; break;    // red, green rising
            case 3: r = down; g = hi; b = lo; break;  // yellow, red falling
            case 4: r = lo; g = hi; b = up; break;    // green, blue rising
            default: r = lo; g = down; b = hi; break; // cyan, green falling
            }
            out[index++] = Rgb666{r, g, b}.packed();
        }
    }
    // 248..255 stay black.
    return out;
}

void set_display_mode(int mode)
{
    if (mode != TEXT_MODE && mode != EGA_MODE && mode != VGA_MODE)
        return;
    video.mode = mode;
    video.draw_colour = 15;
    video.line_pattern = 0xFFFF;
    video.registers.fill(0);
    if (mode == VGA_MODE) {
        video.width = 320;
        video.height = 200;
        video.registers = vga_default_registers();
    } else if (mode == EGA_MODE) {
        video.width = 640;
        video.height = 350;
        const auto ega = ega_default_registers();
        std::copy(ega.begin(), ega.end(), video.registers.begin());
    } else {
        video.width = 0;
        video.height = 0;
    }
    video.frame.assign(static_cast<size_t>(video.width) * video.height, 0);
    video.changed = true;
    console_mode_changed(mode);

    DisplayBackend* backend = platform_backend();
    if (!backend)
        return;
    if (mode == TEXT_MODE) {
        backend->close();
        return;
    }
    std::string error;
    if (!backend->open(video.width, video.height, error))
        platform_display_failed(error);
    platform_present(true);
}

void set_draw_colour(int colour) { video.draw_colour = pixel_value(colour); }

void set_line_pattern(uint16_t pattern) { video.line_pattern = pattern; }

void note_frame_drawn(int x1, int y1, int x2, int y2)
{
    video.changed = true;
    console_forget_cells(x1, y1, x2, y2);
}

void draw_rectangle(int kind, int x1, int y1, int x2, int y2)
{
    if (!graphics() || (kind != 2 && kind != 3))
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const uint8_t colour = video.draw_colour;
    if (kind == 3) {
        const int cx1 = std::max(x1, 0), cx2 = std::min(x2, video.width - 1);
        const int cy1 = std::max(y1, 0), cy2 = std::min(y2, video.height - 1);
        if (cx1 > cx2 || cy1 > cy2)
            return;
        for (int y = cy1; y <= cy2; ++y)
            std::memset(&video.frame[static_cast<size_t>(y) * video.width + cx1], colour,
                        static_cast<size_t>(cx2 - cx1 + 1));
        note_frame_drawn(cx1, cy1, cx2, cy2);
        return;
    }
    // The outline is four lines, each starting the pattern afresh at its
    // first pixel (bit 15 first), as a line drawer does: top and bottom run
    // left to right, the sides top to bottom. Corners belong to the
    // horizontal lines.
    const uint16_t pattern = video.line_pattern;
    auto line_h = [&](int y) {
        for (int x = x1, bit = 15; x <= x2; ++x, bit = (bit + 15) % 16)
            if (pattern >> bit & 1)
                plot(x, y, colour);
    };
    auto line_v = [&](int x) {
        for (int y = y1, bit = 15; y <= y2; ++y, bit = (bit + 15) % 16)
            if (pattern >> bit & 1)
                plot(x, y, colour);
    };
    line_h(y1);
    if (y2 != y1)
        line_h(y2);
    line_v(x1);
    if (x2 != x1)
        line_v(x2);
    note_frame_drawn(x1, y1, x2, y2);
}

void put_pixel(int x, int y)
{
    if (!graphics() || x < 0 || y < 0 || x >= video.width || y >= video.height)
        return;
    plot(x, y, video.draw_colour);
    note_frame_drawn(x, y, x, y);
}

int read_pixel(int x, int y)
{
    if (!graphics() || x < 0 || y < 0 || x >= video.width || y >= video.height)
        return -1;
    return video.frame[static_cast<size_t>(y) * video.width + x];
}

int32_t set_colour_register(int index, uint32_t colour)
{
    if (index < 0 || index > 255)
        return -1;
    const uint32_t previous = video.registers[static_cast<size_t>(index)];
    video.registers[static_cast<size_t>(index)] = Rgb666::unpack(colour).packed();
    video.changed = true;
    return static_cast<int32_t>(previous);
}

void load_colour_registers(const uint32_t colours[256])
{
    for (size_t i = 0; i < 256; ++i)
        video.registers[i] = Rgb666::unpack(colours[i]).packed();
    video.changed = true;
}

void copy_to_screen_row(const uint8_t* source, int x, int y, int count)
{
    if (!graphics() || count <= 0)
        return;
    // Addressed as the 256-colour frame buffer: 320 bytes per row. In mode 16
    // the same byte offsets land in the 640-wide frame, as they would in that
    // adapter's memory.
    const long start = static_cast<long>(y) * 320 + x;
    const long size = static_cast<long>(video.frame.size());
    long first = std::max(start, 0L);
    const long last = std::min(start + count, size);  // exclusive
    if (first >= last)
        return;
    for (long i = first; i < last; ++i)
        video.frame[static_cast<size_t>(i)] = pixel_value(source[i - start]);
    const int row1 = static_cast<int>(first / video.width), row2 = static_cast<int>((last - 1) / video.width);
    if (row1 == row2)
        note_frame_drawn(static_cast<int>(first % video.width), row1, static_cast<int>((last - 1) % video.width), row2);
    else
        note_frame_drawn(0, row1, video.width - 1, row2);
}
