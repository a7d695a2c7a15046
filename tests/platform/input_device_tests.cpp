#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard.h"
#include "mouse_driver.h"
#include "test_support.h"

TEST(MouseDriver, ResetGivesTheVirtualScreenOfTheMode)
{
    struct Case {
        int mode;
        int max_x, max_y;
    };
    for (const Case& c : {Case{VGA_MODE, 639, 199}, Case{EGA_MODE, 639, 349}}) {
        use_headless_display(c.mode);
        mouse_driver.installed = true;
        EXPECT_GT(mouse_reset(), 0);
        mouse_set_position(10000, 10000);
        int x = 0, y = 0;
        mouse_get_state(x, y);
        EXPECT_EQ(x, c.max_x);
        EXPECT_EQ(y, c.max_y);
        EXPECT_FALSE(mouse_cursor_visible());  // a reset hides the cursor
    }
}

TEST(MouseDriver, AbsentDriverResetsToNothing)
{
    mouse_driver.installed = false;
    EXPECT_EQ(mouse_reset(), 0);
    mouse_driver.installed = true;
}

TEST(MouseDriver, HoldsThePointerWithinTheLimits)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    mouse_set_position(38, 301);
    EXPECT_EQ(mouse_driver.x, 38);
    EXPECT_EQ(mouse_driver.y, 199);
    mouse_set_horizontal_limits(398, 0);  // given the wrong way round
    mouse_set_vertical_limits(0, 149);
    EXPECT_EQ(mouse_driver.y, 149);  // new limits pull the cursor in at once
    mouse_pointer_moved(500, -4);
    EXPECT_EQ(mouse_driver.x, 398);
    EXPECT_EQ(mouse_driver.y, 0);
    mouse_set_horizontal_limits(0, 639);
    mouse_set_vertical_limits(0, 199);
    mouse_pointer_moved(639, 199);
    int column = 0, row = 0;
    mouse_cursor_screen_position(column, row);
    EXPECT_EQ(column, 319);  // two mouse units a screen pixel
    EXPECT_EQ(row, 199);
}

TEST(MouseDriver, CursorIsVisibleOnlyWhenEveryHideIsUndone)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    mouse_show_cursor();
    EXPECT_TRUE(mouse_cursor_visible());
    mouse_show_cursor();  // an extra show does not bank a hide
    mouse_hide_cursor();
    EXPECT_FALSE(mouse_cursor_visible());
    mouse_hide_cursor();
    mouse_show_cursor();
    EXPECT_FALSE(mouse_cursor_visible());
    mouse_show_cursor();
    EXPECT_TRUE(mouse_cursor_visible());
}

TEST(MouseDriver, CombinesTheCursorMasksWithTheScreen)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    // Row 0: screen 0011..., cursor 0100... -> cleared, all bits set, screen,
    // screen. Row 1: screen 1..., cursor 1... -> the screen inverted.
    uint16_t masks[32] = {};
    masks[0] = 0x3FFF;
    masks[16] = 0x4000;
    for (int i = 1; i < 16; ++i)
        masks[i] = 0xFFFF;
    masks[17] = 0x8000;
    mouse_set_graphics_cursor(1, 0, masks);
    mouse_set_position(2 * 5, 3);  // hot spot at screen (5, 3): the shape starts at column 4
    std::vector<uint8_t> frame(320 * 200, 0x21);
    mouse_draw_cursor(frame.data(), 320, 200, 0xFF);
    EXPECT_EQ(frame[3 * 320 + 4], 0x00);
    EXPECT_EQ(frame[3 * 320 + 5], 0xFF);
    EXPECT_EQ(frame[3 * 320 + 6], 0x21);
    EXPECT_EQ(frame[4 * 320 + 4], 0x21 ^ 0xFF);
    EXPECT_EQ(frame[4 * 320 + 5], 0x21);
    // At the screen's corner the shape is clipped, not wrapped.
    mouse_set_position(639, 199);
    std::vector<uint8_t> corner(320 * 200, 0x21);
    mouse_draw_cursor(corner.data(), 320, 200, 0xFF);
    EXPECT_EQ(corner[199 * 320 + 318], 0x00);
    EXPECT_EQ(corner[199 * 320 + 319], 0xFF);
}

TEST(Keyboard, ScriptKeyNamesGiveTheConsoleBytes)
{
    const struct {
        const char* name;
        std::vector<int> bytes;
    } cases[] = {
        {"Esc", {27}},          {"Enter", {13}},          {"Space", {32}},          {"Tab", {9}},
        {"Backspace", {8}},     {"F1", {0, 59}},          {"F4", {0, 62}},          {"F5", {0, 63}},
        {"F10", {0, 68}},       {"F11", {224, 133}},      {"F12", {224, 134}},      {"Home", {224, 71}},
        {"Up", {224, 72}},      {"PgUp", {224, 73}},      {"Left", {224, 75}},      {"Right", {224, 77}},
        {"End", {224, 79}},     {"Down", {224, 80}},      {"PgDn", {224, 81}},      {"Ins", {224, 82}},
        {"Del", {224, 83}},     {"Ctrl+Home", {224, 119}}, {"Ctrl+End", {224, 117}}, {"Ctrl+PgUp", {224, 132}},
        {"Ctrl+PgDn", {224, 118}},
    };
    for (const auto& c : cases) {
        uint8_t bytes[2] = {};
        int count = 0;
        ASSERT_TRUE(keyboard_bytes_for_name(c.name, bytes, count)) << c.name;
        EXPECT_EQ(std::vector<int>(bytes, bytes + count), c.bytes) << c.name;
    }
    uint8_t bytes[2];
    int count = 0;
    EXPECT_FALSE(keyboard_bytes_for_name("esc", bytes, count));  // names are case-sensitive
    EXPECT_FALSE(keyboard_bytes_for_name("F13", bytes, count));
}

TEST(Keyboard, AFullBufferDropsWholeKeystrokes)
{
    keyboard_clear();
    for (size_t i = 0; i + 1 < KEYBOARD_BUFFER_CAPACITY; ++i)
        keyboard_push_byte('a');
    keyboard_push_extended(0, 63);  // one place left: F5 does not fit
    EXPECT_EQ(keyboard_pending(), KEYBOARD_BUFFER_CAPACITY - 1);
    keyboard_push_byte('z');
    keyboard_push_byte('y');
    EXPECT_EQ(keyboard_pending(), KEYBOARD_BUFFER_CAPACITY);
    keyboard_clear();
}

TEST(MouseDriver, QuickClickBetweenTwoReadsIsStillSeenPressedThenReleased)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    int x = 0, y = 0;
    // Press and release arrive together, as from a quick tap, then a second
    // press: each change is seen by one read, in order.
    mouse_buttons_changed(1);
    mouse_buttons_changed(0);
    mouse_buttons_changed(2);
    EXPECT_EQ(mouse_get_state(x, y), 1);
    EXPECT_EQ(mouse_get_state(x, y), 0);
    EXPECT_EQ(mouse_get_state(x, y), 2);
    EXPECT_EQ(mouse_get_state(x, y), 2);  // held
    mouse_buttons_changed(2);             // no change, nothing to read
    mouse_buttons_changed(0);
    EXPECT_EQ(mouse_get_state(x, y), 0);
    EXPECT_EQ(mouse_get_state(x, y), 0);
}

TEST(HeadlessDisplay, RecordsWhatWasShownWithTheCursorWhileTheFrameStaysClean)
{
    HeadlessBackend* backend = use_headless_display(VGA_MODE);
    set_draw_colour(0x21);
    draw_rectangle(3, 0, 0, 319, 199);
    mouse_reset();
    mouse_show_cursor();
    mouse_set_position(2 * 100, 50);  // the default arrow's tip at (100, 50)
    const long before = backend->presents();
    platform_present(true);
    EXPECT_EQ(backend->presents(), before + 1);
    ASSERT_EQ(backend->last_pixels().size(), 320u * 200u);
    ASSERT_EQ(backend->last_registers().size(), 256u);
    EXPECT_EQ(backend->last_registers()[7], video.registers[7]);
    // The arrow's body is drawn into what was shown, a row below its tip ...
    EXPECT_EQ(backend->last_pixels()[51 * 320 + 101], 0xFF);
    // ... never into the frame, which reading the screen sees.
    EXPECT_EQ(read_pixel(101, 51), 0x21);
    EXPECT_EQ(backend->last_pixels()[10 * 320 + 10], 0x21);
}

TEST(MouseDriver, UnreadButtonChangeCarriesThePlaceWhereItHappened)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    int x = 0, y = 0;
    mouse_pointer_moved(40, 30);
    mouse_buttons_changed(1);
    mouse_pointer_moved(300, 120);  // moved on before the program read
    EXPECT_EQ(mouse_get_state(x, y), 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(mouse_get_state(x, y), 1);  // then the present place
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 120);
}
