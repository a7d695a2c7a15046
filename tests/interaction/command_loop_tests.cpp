/*
 * Runs the command loop on scripted keys and mouse states and checks the code it returns and what
 * it leaves in the shared view, selection and mouse state. Each case resets the view first and
 * then starts its script, because both outlive a call. The scripts end in something that makes the
 * loop return.
 */
#include <gtest/gtest.h>

#include "command_loop.h"
#include "image_file.h"
#include "scripted_screen.h"
#include "selection.h"
#include "view_state.h"

namespace {

// Resets the globals the loop works on, so that no zoom, origin or selection carries over from an
// earlier case.
void fresh_view()
{
    view_state = ViewState{};
    image_file.image_width = 640;
    image_file.image_height = 480;
    selection_rect = {};
}

}  // namespace

TEST(CommandLoop, ReturnsEveryViewKeyEvenWhenNothingChanges)
{
    const struct {
        const char* keys;
        // Characters come back as their character code and extended keys as their scan code, in
        // one number without the kind: Esc is 27, Home is 71.
        int16_t result;
    } cases[] = {
        {"key Esc", 27},        {"key Space", 32},      {"type +", 43},       {"type -", 45},
        {"key Home", 71},       {"key Up", 72},         {"key PgUp", 73},     {"key Left", 75},
        {"key Right", 77},      {"key End", 79},        {"key Down", 80},     {"key PgDn", 81},
        {"key Ctrl+End", 117},  {"key Ctrl+PgDn", 118}, {"key Ctrl+Home", 119}, {"key Ctrl+PgUp", 132},
        {"byte 0 71", 71},      // the keypad's Home is the same key
    };
    for (const auto& c : cases) {
        fresh_view();
        start_scripted_screen(std::string(c.keys) + "\n");
        EXPECT_EQ(command_loop(), c.result) << c.keys;
    }
}

TEST(CommandLoop, IgnoresKeysWithoutAMeaning)
{
    // Extended keys whose scan codes equal Esc, Space, plus and minus, other
    // characters, F1: all passed over until Esc.
    fresh_view();
    start_scripted_screen("byte 0 27\nbyte 0 32\nbyte 0 43\nbyte 0 45\ntype a=\nkey F1 Tab Enter\nkey Esc\n");
    EXPECT_EQ(command_loop(), 27);
    EXPECT_EQ(view_state.zoom, 1.0f);
    EXPECT_EQ(view_state.origin_x, 0);
}

// Arming shows only through a following drag, so the cases that arm get one and the others go
// straight to Esc and must leave the selection empty.
TEST(CommandLoop, ClicksArmASelectionOnlyInTheViewAtZoomOne)
{
    struct Case {
        const char* what;
        float zoom;
        const char* click;
        bool arms;
    };
    const Case cases[] = {
        {"inside", 1.0f, "click 100 60", true},
        {"last column and row", 1.0f, "click 199 149", true},
        {"right of the view", 1.0f, "click 200 60", false},
        {"below the view", 1.0f, "click 100 150", false},
        {"zoom 2", 2.0f, "click 100 60", false},
        {"zoom 1/2", 0.5f, "click 100 60", false},
        {"zoom 1.5 draws at one pixel a pixel", 1.5f, "click 100 60", true},
    };
    for (const Case& c : cases) {
        fresh_view();
        view_state.zoom = c.zoom;
        // The zoom is set after the reset, which would undo it, and the steps that depend on it
        // are derived again before the loop uses them.
        derive_view_steps();
        // After an arming click, a press-drag-release draws the band; then Esc.
        const std::string drag = c.arms ? "mouse 20 10 1\nmouse 60 30 1\nmouse 60 30 0\n" : "";
        start_scripted_screen(std::string(c.click) + "\n" + drag + "key Esc\n");
        EXPECT_EQ(command_loop(), 27) << c.what;
        if (c.arms) {
            EXPECT_EQ(selection_rect.left, 20) << c.what;
            // The rectangle keeps mouse units, two to a column: from 20 to 60 is 40 wide, which is
            // 20 columns on the screen. Rows are not doubled.
            EXPECT_EQ(selection_rect.width, 40) << c.what;
            EXPECT_EQ(selection_rect.height, 20) << c.what;
            // The cursor may roam the whole screen again.
            EXPECT_EQ(mouse_driver.max_x, 639) << c.what;
            EXPECT_EQ(mouse_driver.max_y, 199) << c.what;
        } else {
            EXPECT_EQ(selection_rect.width, 0) << c.what;
        }
    }
}

TEST(CommandLoop, ConfinesThePointerToTheViewWhileASelectionIsDrawn)
{
    fresh_view();
    // The click only arms. Press and release both lie beyond the view, so both are held at 398,
    // 149, twice the last column 199 and the last row, and the rectangle has no extent.
    start_scripted_screen("click 10 10\nmouse 600 190 1\nmouse 630 199 1\nmouse 639 199 0\nkey Esc\n");
    EXPECT_EQ(command_loop(), 27);
    EXPECT_EQ(selection_rect.left, 398);  // held at the right edge of the view
    EXPECT_EQ(selection_rect.top, 149);
    EXPECT_EQ(selection_rect.width, 0);
}

TEST(CommandLoop, KeysTypedDuringASelectionAreHandledAfterItInOrder)
{
    fresh_view();
    start_scripted_screen("click 10 10\nmouse 20 20 1\nkey Right\nmouse 40 40 1\nkey Down\nmouse 40 40 0\n");
    // The first call finishes the drag from 20 to 40 before it returns Right. The second call goes
    // on with the same script, so Down must have been kept and not dropped.
    EXPECT_EQ(command_loop(), KEY_RIGHT);
    EXPECT_EQ(selection_rect.width, 20);
    EXPECT_EQ(command_loop(), KEY_DOWN);
}
