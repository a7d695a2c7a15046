// The swatch pick loop on a headless screen with scripted input: which
// actions end it, the colour keys, and the frame around the selection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "handoff_state.h"
#include "pick_loop.h"
#include "png_frame.h"
#include "scripted_screen.h"

namespace {

// Three swatches of 12 pixels in a row, with registers that no palette
// order position below 16 reaches.
constexpr int16_t CELL = 12;
constexpr std::array<int16_t, 3> REGISTERS = {40, 41, 42};
constexpr std::array<SwatchCell, 3> CELLS = {{{20, 230}, {20, 242}, {20, 254}}};
constexpr int16_t HIGHLIGHT_POSITION = 60;  // palette index 60 in the identity order

// A sync point for the script: mouse lines run only at a mouse read, so a
// line after this one waits until the event before it has been acted on.
const std::string SYNC = "mouse 0 0 0\n";

struct Panel {
    std::array<RgbColour, 3> colours = {{{100.5f, 20.0f, 250.0f}, {8.0f, 8.0f, 8.0f}, {252.0f, 0.0f, 4.0f}}};
};

void identity_order()
{
    for (size_t i = 0; i < 256; ++i)
        palette_order.indices[i] = static_cast<uint8_t>(i);
}

int32_t run_pick(const std::string& script, Panel& panel, int16_t selected = 0, bool editing = true)
{
    identity_order();
    start_scripted_screen(script);
    return pick_swatch(REGISTERS, selected, panel.colours, CELLS, HIGHLIGHT_COLOUR, HIGHLIGHT_POSITION, CELL,
                       editing);
}

void expect_colour(const RgbColour& actual, const RgbColour& expected, const std::string& what)
{
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
}

std::string temporary_png(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("tavro-pick-" + std::to_string(getpid()) + "-" + name + ".png"))
        .string();
}

// Whether (x, y) lies on the two-pixel frame of a cell at (left, top).
bool on_frame(int x, int y, int left, int top)
{
    const int dx = x - left, dy = y - top;
    return dx < 2 || dy < 2 || dx >= CELL - 2 || dy >= CELL - 2;
}

}  // namespace

TEST(PickResult, EncodesAPressAsColumnTimes2048PlusRowAbove512)
{
    const struct {
        int32_t x, y, result;
    } cases[] = {
        {0, 0, 512}, {0, 199, 711}, {1, 0, 2560}, {232, 47, 512 + 232 * 2048 + 47}, {319, 199, 654023},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mouse_pick_result(c.x, c.y), c.result) << c.x << "," << c.y;
        EXPECT_TRUE(is_mouse_pick(c.result));
        EXPECT_EQ(pick_column(c.result), c.x);
        EXPECT_EQ(pick_row(c.result), c.y);
    }
    // Every key code stays below 512.
    EXPECT_FALSE(is_mouse_pick(511));
    EXPECT_FALSE(is_mouse_pick(132));
}

TEST(ColourSteps, StayWithinTheScaleAndKeepFractions)
{
    const struct {
        const char* keys;
        RgbColour start;
        RgbColour expected;
    } cases[] = {
        {"R", {255, 10, 10}, {255, 10, 10}},
        {"R", {253, 10, 10}, {255, 10, 10}},
        {"r", {0, 10, 10}, {0, 10, 10}},
        {"r", {2, 10, 10}, {0, 10, 10}},
        {"G", {1, 2, 3}, {1, 6, 3}},
        {"g", {1, 2, 3}, {1, 0, 3}},
        {"B", {1, 2, 3}, {1, 2, 7}},
        {"b", {1, 2, 3}, {1, 2, 0}},
        {"I", {250, 100, 0}, {255, 116, 16}},
        {"i", {250, 100, 0}, {234, 84, 0}},
        {"R", {100.5f, 0, 0}, {104.5f, 0, 0}},
        {"rrr", {100.5f, 0, 0}, {88.5f, 0, 0}},
        {"I", {0.25f, 239.75f, 240.5f}, {16.25f, 255, 255}},
        // A component outside the scale moves only under its own key.
        {"G", {300, 0, -8}, {300, 4, -8}},
        {"R", {300, 0, -8}, {255, 0, -8}},
        {"B", {300, 0, -8}, {300, 0, 0}},
    };
    for (const auto& c : cases) {
        RgbColour colour = c.start;
        for (const char* key = c.keys; *key; ++key) {
            const ColourStep* step = find_colour_step(static_cast<int16_t>(*key));
            ASSERT_NE(step, nullptr) << *key;
            apply_colour_step(colour, *step);
        }
        expect_colour(colour, c.expected, c.keys);
    }
    for (const char key : std::string("fFxD+ \r"))
        EXPECT_EQ(find_colour_step(static_cast<int16_t>(key)), nullptr) << key;
}

TEST(PickSwatch, KeysOfTheTwoTablesEndTheCallWithTheirCode)
{
    const struct {
        const char* line;
        int32_t result;
    } cases[] = {
        {"key Enter", 13},      {"key Esc", 27},        {"key Space", 32},       {"type +", 43},
        {"type -", 45},         {"type F", 70},         {"key F10", 68},         {"key Home", 71},
        {"key Up", 72},         {"key PgUp", 73},       {"key Left", 75},        {"key Right", 77},
        {"key End", 79},        {"key Down", 80},       {"key PgDn", 81},        {"key Ins", 82},
        {"key Del", 83},        {"key Ctrl+End", 117},  {"key Ctrl+PgDn", 118},  {"key Ctrl+Home", 119},
        {"key Ctrl+PgUp", 132}, {"byte 0 71", 71},
    };
    for (const auto& c : cases) {
        Panel panel;
        EXPECT_EQ(run_pick(std::string(c.line) + "\n", panel), c.result) << c.line;
    }
}

TEST(PickSwatch, PassesOverKeysNoTableNames)
{
    // Lower-case f; ordinary D and H (the codes of F10 and Up); extended keys
    // with the codes of Enter, Esc and F; F1, F5, F12, Tab. Without editing
    // the colour keys change nothing and do not end the call either.
    Panel panel;
    const Panel before = panel;
    const int32_t result =
        run_pick("type f\ntype D\ntype H\nbyte 0 13\nbyte 0 27\nbyte 0 70\nkey F1 F5 F12 Tab\ntype RrGgBbIi\nkey Esc\n",
                 panel, 0, false);
    EXPECT_EQ(result, 27);
    for (size_t k = 0; k < 3; ++k)
        expect_colour(panel.colours[k], before.colours[k], "swatch " + std::to_string(k));
}

TEST(PickSwatch, PressAnywhereEndsTheCallWhereTheButtonWentDown)
{
    const struct {
        const char* lines;
        int32_t x, y;
    } cases[] = {
        {"click 0 0", 0, 0},
        {"click 232 22", 232, 22},  // on the selected swatch itself
        {"click 100 60", 100, 60},  // on the image
        {"click 319 199", 319, 199},
        // Pressed at (150, 40) (seen by two reads: the one that finds the
        // button and the one that waits for its release), dragged and
        // released elsewhere.
        {"mouse 300 40 1\nmouse 300 40 1\nmouse 500 90 1\nmouse 500 90 0", 150, 40},
    };
    for (const auto& c : cases) {
        Panel panel;
        EXPECT_EQ(run_pick(std::string(c.lines) + "\n", panel), mouse_pick_result(c.x, c.y)) << c.lines;
    }
}

TEST(PickSwatch, ColourKeysChangeOnlyTheSelectedColourWhenEditing)
{
    Panel panel;
    const Panel before = panel;
    // R, g and I on (100.5, 20, 250), then Enter.
    EXPECT_EQ(run_pick("type R\ntype g\ntype I\nkey Enter\n", panel, 0, true), 13);
    expect_colour(panel.colours[0], {120.5f, 32.0f, 255.0f}, "selected");
    expect_colour(panel.colours[1], before.colours[1], "other");
    expect_colour(panel.colours[2], before.colours[2], "other");
    // On return the swatch's register holds the new colour: 120 >> 2, 32 >> 2, 255 >> 2.
    EXPECT_EQ(video.registers[40], 0x003F081Eu);

    // The selection is an argument: the second swatch.
    Panel second;
    EXPECT_EQ(run_pick("type b\nkey Enter\n", second, 1, true), 13);
    expect_colour(second.colours[1], {8, 8, 4}, "second");
    expect_colour(second.colours[0], before.colours[0], "first");
}

TEST(PickSwatch, FrameIsInTheHighlightColourWhileWaitingAndMergesOnReturn)
{
    const std::string waiting = temporary_png("waiting");
    const std::string stepped = temporary_png("stepped");
    Panel panel;
    // Before the first event, then after a colour key (the new colour goes
    // into the register only as the next event arrives).
    const int32_t result =
        run_pick("screenshot " + waiting + "\ntype R\n" + SYNC + "screenshot " + stepped + "\nkey Enter\n", panel, 1);
    EXPECT_EQ(result, 13);

    for (const std::string& path : {waiting, stepped}) {
        const PngFrame shot = read_png_frame(path);
        ASSERT_TRUE(shot.ok) << path;
        // The highlight register is the palette index at the highlight
        // position: 60 in the identity order, (21, 21, 21) widened.
        EXPECT_EQ(shot.palette[60], (std::array<uint8_t, 3>{0x55, 0x55, 0x55})) << path;
        const int left = CELLS[1].left, top = CELLS[1].top;
        for (int y = top; y < top + CELL; ++y)
            for (int x = left; x < left + CELL; ++x)
                if (on_frame(x, y, left, top)) {
                    EXPECT_EQ(shot.at(x, y), 60) << path << " frame " << x << "," << y;
                }
        // The other swatches are not touched: nothing drew them here.
        EXPECT_EQ(shot.at(CELLS[0].left, CELLS[0].top), 0) << path;
        if (path == stepped) {  // R is taken, but the register still has (8, 8, 8) >> 2
            EXPECT_EQ(shot.palette[41], widened_register(0x00020202u));
        }
        std::filesystem::remove(path);
    }

    // After the return the frame is drawn in the swatch's own register and
    // the register holds the stepped colour (12, 8, 8) >> 2.
    const int left = CELLS[1].left, top = CELLS[1].top;
    for (int y = top; y < top + CELL; ++y)
        for (int x = left; x < left + CELL; ++x)
            EXPECT_EQ(read_pixel(x, y), on_frame(x, y, left, top) ? 41 : 0) << x << "," << y;
    EXPECT_EQ(video.registers[41], 0x00020203u);
    EXPECT_EQ(video.registers[60], HIGHLIGHT_COLOUR);
}

TEST(PickSwatch, ASteppedColourReachesItsRegisterOnlyWithTheNextEvent)
{
    const std::string stepped = temporary_png("late");
    Panel panel;
    EXPECT_EQ(run_pick("type I\n" + SYNC + "screenshot " + stepped + "\nkey Esc\n", panel, 2), 27);
    const PngFrame shot = read_png_frame(stepped);
    std::filesystem::remove(stepped);
    ASSERT_TRUE(shot.ok);
    // While waiting after I: the register of swatch 2 still holds the colour
    // of the first unmark, (252, 0, 4) >> 2; after Esc the stepped one.
    EXPECT_EQ(shot.palette[42], widened_register(0x0001003Fu));
    EXPECT_EQ(video.registers[42], 0x0005043Fu);
    expect_colour(panel.colours[2], {255, 16, 20}, "stepped");
}

TEST(PickSwatch, APanelWithoutEntriesDrawsNothingAndStillReturns)
{
    identity_order();
    start_scripted_screen("type I\nkey Esc\n");
    const std::vector<uint8_t> before = video.frame;
    EXPECT_EQ(pick_swatch({}, 0, {}, {}, HIGHLIGHT_COLOUR, HIGHLIGHT_POSITION, CELL, true), 27);
    EXPECT_EQ(video.frame, before);
    // A selection past the entries is no entry either.
    Panel panel;
    const Panel unchanged = panel;
    EXPECT_EQ(run_pick("type I\nkey Esc\n", panel, 3, true), 27);
    for (size_t k = 0; k < 3; ++k)
        expect_colour(panel.colours[k], unchanged.colours[k], "swatch " + std::to_string(k));
}
