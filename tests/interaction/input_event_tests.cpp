#include <gtest/gtest.h>

#include "input.h"
#include "scripted_screen.h"

namespace {

InputEvent next_event()
{
    InputEvent event;
    wait_input_event(event);
    return event;
}

}  // namespace

TEST(InputEvents, KeysArriveWithTheirKindAndCode)
{
    start_scripted_screen("key F4\nkey Up\nbyte 0 72\ntype a\nbyte 224 27\n");
    const struct {
        int16_t kind, code;
    } expected[] = {{2, 62}, {2, 72}, {2, 72}, {1, 'a'}, {2, 27}};
    for (const auto& e : expected) {
        const InputEvent event = next_event();
        EXPECT_EQ(event.kind, e.kind);
        EXPECT_EQ(event.code, e.code);
    }
}

TEST(InputEvents, TypedCharacter224TakesTheNextKeystrokeAsItsScanCode)
{
    start_scripted_screen("byte 224\ntype x\n");
    const InputEvent event = next_event();
    EXPECT_EQ(event.kind, 2);
    EXPECT_EQ(event.code, 'x');
}

TEST(InputEvents, ClickIsReportedAfterReleaseWithThePressPosition)
{
    // The button goes down at (101, 40) and is seen there by two reads (the
    // press, then the first read of the wait for its release); the pointer
    // then moves while held, and the button comes up elsewhere.
    start_scripted_screen("mouse 101 40 1\nmouse 101 40 1\nmouse 300 90 1\nmouse 310 95 0\n");
    const InputEvent event = next_event();
    EXPECT_EQ(event.column, 50);  // mouse x halves
    EXPECT_EQ(event.row, 40);
    EXPECT_EQ(event.kind, 40 + MOUSE_EVENT_BASE);
    EXPECT_EQ(event.code, 50 + MOUSE_EVENT_BASE);
    EXPECT_EQ(mouse_driver.x, 310);  // the later reads did happen
}

TEST(InputEvents, HeldButtonDelaysTypedKeysUntilAfterTheClick)
{
    start_scripted_screen("mouse 639 10 2\ntype q\nkey Enter\nmouse 639 10 0\n");
    const InputEvent click = next_event();
    EXPECT_GE(click.kind, MOUSE_EVENT_BASE);
    EXPECT_EQ(click.column, 319);
    EXPECT_EQ(next_event().code, 'q');
    EXPECT_EQ(next_event().code, 13);
}

TEST(InputEvents, SixteenColourScreenKeepsThePointerInScreenColumns)
{
    // There the driver counts screen columns; the program still sees two
    // units a column, so halving gives the column under the pointer.
    start_scripted_screen("mouse 150 300 1\nmouse 150 300 0\n", EGA_MODE);
    const InputEvent event = next_event();
    EXPECT_EQ(event.column, 150);
    EXPECT_EQ(event.row, 300);
    set_mouse_limits(0, 398, 0, 149);
    EXPECT_EQ(mouse_driver.max_x, 199);
}
