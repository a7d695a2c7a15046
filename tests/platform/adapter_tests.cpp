/*
 * Drives the display adapter through its drawing calls, then reads the outcome back from the byte
 * frame with read_pixel or from the colour registers in the global video. Tests that draw first
 * call use_headless_display, which sets the mode and is expected to leave a frame of zeros. Draw
 * colour and line pattern are shared state, so a colour is set before drawing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "rgb666.h"
#include "test_support.h"
#include "video_adapter.h"

TEST(Rgb666, WidensEverySixBitLevelByRepeatingItsTopBits)
{
    for (int level = 0; level < 64; ++level) {
        const int wide = widen_6_to_8(static_cast<uint8_t>(level));
        // The two low bits repeat the level's top two: 42 gives 168 + 2 = 170, and 63 gives 252 +
        // 3 = 255. A bare shift would stop at 252.
        EXPECT_EQ(wide, level * 4 + level / 16) << level;
        // Within one step of the exact scaling to 0..255.
        EXPECT_LT(std::abs(wide - level * 255.0 / 63.0), 1.0) << level;
    }
    EXPECT_EQ(widen_6_to_8(0), 0);
    EXPECT_EQ(widen_6_to_8(63), 255);
}

TEST(Rgb666, PacksRedInTheLowByte)
{
    EXPECT_EQ((Rgb666{63, 0, 32}.packed()), 0x0020003Fu);
    const Rgb666 back = Rgb666::unpack(0x00152A3Fu);
    EXPECT_EQ(back.r, 63);
    EXPECT_EQ(back.g, 42);
    EXPECT_EQ(back.b, 21);
}

namespace {

// The frame as rows of characters: '.' for 0, '#' for the drawing colour.
std::vector<std::string> picture(int x1, int y1, int x2, int y2)
{
    // Both ends are inclusive: picture(0, 0, 5, 4) gives five rows of six characters. A place
    // outside the frame reads as -1 and so would show as '#'.
    std::vector<std::string> rows;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x)
            row.push_back(read_pixel(x, y) == 0 ? '.' : '#');
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(DisplayAdapter, RectanglesIncludeBothCornersWhicheverWayTheyAreGiven)
{
    use_headless_display(VGA_MODE);
    set_draw_colour(9);
    draw_rectangle(3, 4, 3, 2, 1);  // corners the wrong way round
    EXPECT_EQ(picture(0, 0, 5, 4), (std::vector<std::string>{"......", "..###.", "..###.", "..###.", "......"}));
    set_draw_colour(0);
    // Filling the whole screen with colour 0 wipes the first rectangle, so the outline's hollow
    // middle can be seen.
    draw_rectangle(3, 0, 0, 319, 199);
    set_draw_colour(9);
    draw_rectangle(2, 1, 1, 4, 3);
    EXPECT_EQ(picture(0, 0, 5, 4), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
    // The picture only tells zero from non-zero, so the colour itself is read once.
    EXPECT_EQ(read_pixel(1, 1), 9);
}

TEST(DisplayAdapter, OutlinesFollowTheLinePatternFromEachLineStart)
{
    use_headless_display(VGA_MODE);
    set_draw_colour(7);
    set_line_pattern(0xDDDD);  // 1101 1101 ...: on, on, off, on
    // Each side starts the pattern afresh at its top bit. Ten pixels across take 1101 1101 11,
    // giving "##.###.###"; six down take 1101 11, so both upright sides have their gap in row 2.
    draw_rectangle(2, 0, 0, 9, 5);
    EXPECT_EQ(picture(0, 0, 9, 5),
              (std::vector<std::string>{"##.###.###", "#........#", "..........", "#........#", "#........#",
                                        "##.###.###"}));
    // The pattern is adapter state, so the solid one is put back for later outlines.
    set_line_pattern(0xFFFF);
}

TEST(DisplayAdapter, ClipsDrawingAtTheScreenEdges)
{
    use_headless_display(VGA_MODE);
    set_draw_colour(5);
    draw_rectangle(3, -10, -10, 2, 2);
    // Only the left side at column 318 and the top side at row 198 fall on the screen; (319, 198)
    // lies on the top one.
    draw_rectangle(2, 318, 198, 400, 400);
    put_pixel(-1, 0);
    put_pixel(320, 0);
    EXPECT_EQ(read_pixel(0, 0), 5);
    EXPECT_EQ(read_pixel(2, 2), 5);
    EXPECT_EQ(read_pixel(319, 198), 5);
    EXPECT_EQ(read_pixel(-1, 0), -1);
    EXPECT_EQ(read_pixel(320, 0), -1);
}

TEST(DisplayAdapter, CopiesRowsAtTheAddressOfTheByteFrame)
{
    use_headless_display(VGA_MODE);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The copy starts at 10 * 320 + 318 = 3518, so its third byte lands at 3520, the start of row
    // 11.
    copy_to_screen_row(bytes, 318, 10, 4);  // runs on into the next row, as memory does
    EXPECT_EQ(read_pixel(318, 10), 1);
    EXPECT_EQ(read_pixel(319, 10), 2);
    EXPECT_EQ(read_pixel(0, 11), 3);
    EXPECT_EQ(read_pixel(1, 11), 4);
    // Offset 63998 leaves room for two of the four bytes in a frame of 64000.
    copy_to_screen_row(bytes, 318, 199, 4);  // the part past the frame is dropped
    EXPECT_EQ(read_pixel(319, 199), 2);
}

TEST(DisplayAdapter, ColourRegistersReturnTheirPreviousValue)
{
    use_headless_display(VGA_MODE);
    const uint32_t white = 0x003F3F3F;
    // The result is signed so that -1 can report an index outside 0 to 255, hence the cast for
    // comparing with an unsigned colour.
    EXPECT_EQ(static_cast<uint32_t>(set_colour_register(15, 0x00102030)), white);
    EXPECT_EQ(set_colour_register(15, 0), 0x00102030);
    EXPECT_EQ(set_colour_register(256, 0), -1);
    EXPECT_EQ(set_colour_register(-1, 0), -1);
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = (i & 63) | (i & 63) << 16;
    load_colour_registers(table);
    EXPECT_EQ(video.registers[200], table[200]);
}

TEST(DisplayAdapter, SixteenColourModeStartsWithTheEgaColoursAndKeepsFourBits)
{
    use_headless_display(EGA_MODE);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 350);
    EXPECT_EQ(video.registers[6], (Rgb666{42, 21, 0}.packed()));  // brown, not dark yellow
    EXPECT_EQ(video.registers[14], (Rgb666{63, 63, 21}.packed()));
    set_draw_colour(0x9C);
    put_pixel(639, 349);
    EXPECT_EQ(read_pixel(639, 349), 0x0C);
}

TEST(DisplayAdapter, VgaDefaultsHoldTheGreyRampAndTheHueRings)
{
    // The hue ring has 24 steps from entry 32, with a pure hue every fourth one. The darker group
    // starts at 32 + 3 * 24 = 104.
    const auto registers = vga_default_registers();
    EXPECT_EQ(registers[16], 0u);
    EXPECT_EQ(registers[31], (Rgb666{63, 63, 63}.packed()));
    EXPECT_EQ(registers[32], (Rgb666{0, 0, 63}.packed()));   // blue
    EXPECT_EQ(registers[36], (Rgb666{63, 0, 63}.packed()));  // magenta
    EXPECT_EQ(registers[40], (Rgb666{63, 0, 0}.packed()));   // red
    EXPECT_EQ(registers[44], (Rgb666{63, 63, 0}.packed()));  // yellow
    EXPECT_EQ(registers[48], (Rgb666{0, 63, 0}.packed()));   // green
    EXPECT_EQ(registers[52], (Rgb666{0, 63, 63}.packed()));  // cyan
    EXPECT_EQ(registers[104], (Rgb666{0, 0, 28}.packed()));  // the darker ring starts
    EXPECT_EQ(registers[248], 0u);
}
