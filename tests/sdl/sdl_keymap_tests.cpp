/*
 * Checks key_bytes_for_scancode as a table: a scancode, the modifiers and the NumLock state go in,
 * and no byte, one byte or two come out. One byte stands for itself, while two are a prefix of 0
 * or 224 followed by a code. Most tests hand rows of KeyCase to expect_cases, which compares them
 * through bytes_of. The function is called directly, so no window, event queue or keyboard buffer
 * takes part.
 */
#include <gtest/gtest.h>

#include <vector>

#include <SDL_keyboard.h>

#include "sdl_keymap.h"

namespace {

constexpr uint16_t NONE = KMOD_NONE;
constexpr uint16_t SHIFT = KMOD_LSHIFT;
constexpr uint16_t CTRL = KMOD_LCTRL;
// SDL keeps left and right modifiers as separate bits, so the right-hand ones need rows of their
// own to show that either side counts.
constexpr uint16_t RIGHT_CTRL = KMOD_RCTRL;
constexpr uint16_t ALT = KMOD_LALT;
constexpr uint16_t RIGHT_ALT = KMOD_RALT;

struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    uint16_t modifiers;
    // Passed as its own argument and not as a bit in modifiers, so a row can set it freely against
    // Shift or Ctrl.
    bool num_lock;
    std::vector<int> bytes;  // empty: the key gives nothing (its text does)
};

// Only the first count bytes mean anything. Copying them to a vector lets a row with no bytes, one
// or two be compared in the same way, and failures print the values.
std::vector<int> bytes_of(const KeyBytes& key)
{
    std::vector<int> bytes;
    for (int i = 0; i < key.count; ++i)
        bytes.push_back(key.bytes[i]);
    return bytes;
}

// Uses EXPECT, so one wrong row does not hide the rows after it; the text in what names the row
// that failed.
void expect_cases(const std::vector<KeyCase>& cases)
{
    for (const KeyCase& c : cases)
        EXPECT_EQ(bytes_of(key_bytes_for_scancode(c.scancode, c.modifiers, c.num_lock)), c.bytes) << c.what;
}

}  // namespace

TEST(SdlKeymap, ControlKeysGiveTheirByte)
{
    // Shift leaves Enter at 13 but turns Tab from the single byte 9 into the pair 0, 15. Ctrl
    // changes the byte of Enter and Backspace without adding a prefix.
    expect_cases({
        {"Enter", SDL_SCANCODE_RETURN, NONE, false, {13}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, NONE, true, {13}},
        {"Esc", SDL_SCANCODE_ESCAPE, NONE, false, {27}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, NONE, false, {8}},
        {"Tab", SDL_SCANCODE_TAB, NONE, false, {9}},
        {"Shift+Enter", SDL_SCANCODE_RETURN, SHIFT, false, {13}},
        {"Ctrl+Enter is a line feed", SDL_SCANCODE_RETURN, CTRL, false, {10}},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, CTRL, false, {127}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SHIFT, false, {0, 15}},
    });
}

TEST(SdlKeymap, FunctionKeys)
{
    // F1 to F10 count up from a base for each modifier: 58 plain, 83 with Shift, 93 with Ctrl and
    // 103 with Alt, so F4 is 62 and Alt+F10 is 113. F11 and F12 do not continue the run: they take
    // prefix 224 and start at 133, and Shift adds 2, giving 136 for F12.
    expect_cases({
        {"F1", SDL_SCANCODE_F1, NONE, false, {0, 59}},
        {"F4", SDL_SCANCODE_F4, NONE, false, {0, 62}},
        {"F5", SDL_SCANCODE_F5, NONE, true, {0, 63}},
        {"F10", SDL_SCANCODE_F10, NONE, false, {0, 68}},
        {"F11", SDL_SCANCODE_F11, NONE, false, {224, 133}},
        {"F12", SDL_SCANCODE_F12, NONE, false, {224, 134}},
        {"Shift+F1", SDL_SCANCODE_F1, SHIFT, false, {0, 84}},
        {"Ctrl+F1", SDL_SCANCODE_F1, CTRL, false, {0, 94}},
        {"Alt+F1", SDL_SCANCODE_F1, ALT, false, {0, 104}},
        {"Alt+F10", SDL_SCANCODE_F10, ALT, false, {0, 113}},
        {"Shift+F12", SDL_SCANCODE_F12, SHIFT, false, {224, 136}},
    });
}

TEST(SdlKeymap, GreyCursorBlockHasPrefix224WhateverNumLock)
{
    // NumLock alternates down the plain rows and must make no difference. Shift changes nothing
    // either, while Ctrl gives codes with no fixed distance from the plain ones: Home goes from 71
    // to 119, but End from 79 to 117.
    expect_cases({
        {"Home", SDL_SCANCODE_HOME, NONE, false, {224, 71}},
        {"Up", SDL_SCANCODE_UP, NONE, true, {224, 72}},
        {"PgUp", SDL_SCANCODE_PAGEUP, NONE, false, {224, 73}},
        {"Left", SDL_SCANCODE_LEFT, NONE, true, {224, 75}},
        {"Right", SDL_SCANCODE_RIGHT, NONE, false, {224, 77}},
        {"End", SDL_SCANCODE_END, NONE, true, {224, 79}},
        {"Down", SDL_SCANCODE_DOWN, NONE, false, {224, 80}},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, NONE, true, {224, 81}},
        {"Ins", SDL_SCANCODE_INSERT, NONE, false, {224, 82}},
        {"Del", SDL_SCANCODE_DELETE, NONE, true, {224, 83}},
        {"Shift+Home", SDL_SCANCODE_HOME, SHIFT, false, {224, 71}},
        {"Ctrl+Home", SDL_SCANCODE_HOME, CTRL, false, {224, 119}},
        {"right Ctrl+Home", SDL_SCANCODE_HOME, RIGHT_CTRL, true, {224, 119}},
        {"Ctrl+End", SDL_SCANCODE_END, CTRL, false, {224, 117}},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, CTRL, false, {224, 132}},
        {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, CTRL, false, {224, 118}},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, CTRL, false, {224, 115}},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, CTRL, false, {224, 116}},
    });
}

TEST(SdlKeymap, KeypadIsCursorKeysOnlyWithNumLockOff)
{
    // The codes are those of the grey keys, but the prefix is 0, which is how a reader tells
    // keypad Home (0, 71) from grey Home (224, 71). Shift and NumLock cancel out: exactly one of
    // them makes a digit key text, while both or neither make it a cursor key. Ctrl comes before
    // that choice, so Ctrl+KP7 gives 0, 119 even with NumLock on.
    expect_cases({
        {"KP7 Home", SDL_SCANCODE_KP_7, NONE, false, {0, 71}},
        {"KP8 Up", SDL_SCANCODE_KP_8, NONE, false, {0, 72}},
        {"KP9 PgUp", SDL_SCANCODE_KP_9, NONE, false, {0, 73}},
        {"KP4 Left", SDL_SCANCODE_KP_4, NONE, false, {0, 75}},
        {"KP6 Right", SDL_SCANCODE_KP_6, NONE, false, {0, 77}},
        {"KP1 End", SDL_SCANCODE_KP_1, NONE, false, {0, 79}},
        {"KP2 Down", SDL_SCANCODE_KP_2, NONE, false, {0, 80}},
        {"KP3 PgDn", SDL_SCANCODE_KP_3, NONE, false, {0, 81}},
        {"KP0 Ins", SDL_SCANCODE_KP_0, NONE, false, {0, 82}},
        {"KP. Del", SDL_SCANCODE_KP_PERIOD, NONE, false, {0, 83}},
        {"Ctrl+KP7", SDL_SCANCODE_KP_7, CTRL, false, {0, 119}},
        {"Ctrl+KP1", SDL_SCANCODE_KP_1, CTRL, false, {0, 117}},
        {"Ctrl+KP9", SDL_SCANCODE_KP_9, CTRL, false, {0, 132}},
        {"Ctrl+KP3", SDL_SCANCODE_KP_3, CTRL, false, {0, 118}},
        {"Ctrl+KP7 with NumLock", SDL_SCANCODE_KP_7, CTRL, true, {0, 119}},
        {"KP7 with NumLock is text", SDL_SCANCODE_KP_7, NONE, true, {}},
        {"KP0 with NumLock is text", SDL_SCANCODE_KP_0, NONE, true, {}},
        {"KP. with NumLock is text", SDL_SCANCODE_KP_PERIOD, NONE, true, {}},
        {"Shift turns NumLock off", SDL_SCANCODE_KP_7, SHIFT, true, {0, 71}},
        {"Shift turns NumLock on", SDL_SCANCODE_KP_7, SHIFT, false, {}},
        {"KP5 is nothing", SDL_SCANCODE_KP_5, NONE, false, {}},
        {"KP+ is text", SDL_SCANCODE_KP_PLUS, NONE, false, {}},
        {"KP- is text", SDL_SCANCODE_KP_MINUS, NONE, true, {}},
        {"KP* is text", SDL_SCANCODE_KP_MULTIPLY, NONE, false, {}},
        {"KP/ is text", SDL_SCANCODE_KP_DIVIDE, NONE, true, {}},
    });
}

TEST(SdlKeymap, AltLetterGivesTheLetterKeysScanCode)
{
    // The codes follow the key rows and not the alphabet: Q to P are 16 to 25, A to L are 30 to 38
    // and Z to M are 44 to 50. The gaps between rows are why each letter is listed.
    const std::vector<std::pair<SDL_Scancode, int>> letters = {
        {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
        {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
        {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31},
        {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33}, {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35},
        {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48},
        {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    };
    // Catches a letter dropped from the table, which the loop alone would pass over in silence.
    ASSERT_EQ(letters.size(), 26u);
    for (const auto& [scancode, code] : letters) {
        EXPECT_EQ(bytes_of(key_bytes_for_scancode(scancode, ALT, false)), (std::vector<int>{0, code}))
            << SDL_GetScancodeName(scancode);
        // Changes the Alt key, Shift and NumLock all at once, since none of them may alter the
        // code.
        EXPECT_EQ(bytes_of(key_bytes_for_scancode(scancode, RIGHT_ALT | SHIFT, true)), (std::vector<int>{0, code}))
            << "right Alt+Shift+" << SDL_GetScancodeName(scancode);
    }
}

TEST(SdlKeymap, AltDigitAndCtrlLetter)
{
    // Alt with a digit gives 119 plus the digit, so 5 is 124; 0 comes after 9 as on the key row,
    // giving 129, then minus and equals. Ctrl with a letter gives its place in the alphabet, so
    // Ctrl+M is 13, the same byte as Enter. Space with Ctrl or Alt gives its own 32, although
    // plain Space gives nothing.
    expect_cases({
        {"Alt+1", SDL_SCANCODE_1, ALT, false, {0, 120}},
        {"Alt+5", SDL_SCANCODE_5, ALT, false, {0, 124}},
        {"Alt+9", SDL_SCANCODE_9, ALT, false, {0, 128}},
        {"Alt+0", SDL_SCANCODE_0, ALT, false, {0, 129}},
        {"Alt+-", SDL_SCANCODE_MINUS, ALT, false, {0, 130}},
        {"Alt+=", SDL_SCANCODE_EQUALS, ALT, false, {0, 131}},
        {"Ctrl+A", SDL_SCANCODE_A, CTRL, false, {1}},
        {"Ctrl+M", SDL_SCANCODE_M, CTRL, false, {13}},
        {"Ctrl+Z", SDL_SCANCODE_Z, RIGHT_CTRL, false, {26}},
        {"Ctrl+Shift+C", SDL_SCANCODE_C, CTRL | SHIFT, false, {3}},
        {"Ctrl+Space", SDL_SCANCODE_SPACE, CTRL, false, {32}},
        {"Alt+Space", SDL_SCANCODE_SPACE, ALT, false, {32}},
    });
}

// The characters of these keys arrive as text events, so a byte from the key as well would put
// each character in the buffer twice. Shift and Caps Lock are here because pressing them alone
// must give nothing.
TEST(SdlKeymap, CharacterKeysGiveNothingWithoutCtrlOrAlt)
{
    const SDL_Scancode keys[] = {SDL_SCANCODE_A,     SDL_SCANCODE_Z,     SDL_SCANCODE_1,
                                 SDL_SCANCODE_0,     SDL_SCANCODE_SPACE, SDL_SCANCODE_MINUS,
                                 SDL_SCANCODE_COMMA, SDL_SCANCODE_SLASH, SDL_SCANCODE_GRAVE,
                                 SDL_SCANCODE_LSHIFT, SDL_SCANCODE_CAPSLOCK};
    for (const SDL_Scancode key : keys)
        for (const uint16_t modifiers : {NONE, SHIFT})
            EXPECT_EQ(key_bytes_for_scancode(key, modifiers, false).count, 0)
                << SDL_GetScancodeName(key) << " with modifiers " << modifiers;
}
