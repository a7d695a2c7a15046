#include "sdl_keymap.h"

namespace {

constexpr uint8_t PREFIX_KEYPAD = 0;   // keys of the original keyboard
constexpr uint8_t PREFIX_GREY = 224;   // keys the 101-key keyboard added

constexpr KeyBytes nothing() { return KeyBytes{{0, 0}, 0}; }
constexpr KeyBytes one(uint8_t byte) { return KeyBytes{{byte, 0}, 1}; }
constexpr KeyBytes extended(uint8_t prefix, uint8_t scan_code) { return KeyBytes{{prefix, scan_code}, 2}; }

// PC scan codes of the letter keys, A to Z.
constexpr uint8_t LETTER_SCAN_CODES[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The ten cursor keys, on the grey block and on the keypad alike.
struct CursorKey {
    uint8_t plain;
    uint8_t with_ctrl;
};
constexpr CursorKey CURSOR_HOME{71, 119}, CURSOR_UP{72, 141}, CURSOR_PAGE_UP{73, 132};
constexpr CursorKey CURSOR_LEFT{75, 115}, CURSOR_RIGHT{77, 116};
constexpr CursorKey CURSOR_END{79, 117}, CURSOR_DOWN{80, 145}, CURSOR_PAGE_DOWN{81, 118};
constexpr CursorKey CURSOR_INSERT{82, 146}, CURSOR_DELETE{83, 147};

bool grey_cursor_key(SDL_Scancode scancode, CursorKey& key)
{
    switch (scancode) {
    case SDL_SCANCODE_HOME: key = CURSOR_HOME; return true;
    case SDL_SCANCODE_UP: key = CURSOR_UP; return true;
    case SDL_SCANCODE_PAGEUP: key = CURSOR_PAGE_UP; return true;
    case SDL_SCANCODE_LEFT: key = CURSOR_LEFT; return true;
    case SDL_SCANCODE_RIGHT: key = CURSOR_RIGHT; return true;
    case SDL_SCANCODE_END: key = CURSOR_END; return true;
    case SDL_SCANCODE_DOWN: key = CURSOR_DOWN; return true;
    case SDL_SCANCODE_PAGEDOWN: key = CURSOR_PAGE_DOWN; return true;
    case SDL_SCANCODE_INSERT: key = CURSOR_INSERT; return true;
    case SDL_SCANCODE_DELETE: key = CURSOR_DELETE; return true;
    default: return false;
    }
}

bool keypad_cursor_key(SDL_Scancode scancode, CursorKey& key)
{
    switch (scancode) {
    case SDL_SCANCODE_KP_7: key = CURSOR_HOME; return true;
    case SDL_SCANCODE_KP_8: key = CURSOR_UP; return true;
    case SDL_SCANCODE_KP_9: key = CURSOR_PAGE_UP; return true;
    case SDL_SCANCODE_KP_4: key = CURSOR_LEFT; return true;
    case SDL_SCANCODE_KP_6: key = CURSOR_RIGHT; return true;
    case SDL_SCANCODE_KP_1: key = CURSOR_END; return true;
    case SDL_SCANCODE_KP_2: key = CURSOR_DOWN; return true;
    case SDL_SCANCODE_KP_3: key = CURSOR_PAGE_DOWN; return true;
    case SDL_SCANCODE_KP_0: key = CURSOR_INSERT; return true;
    case SDL_SCANCODE_KP_PERIOD: key = CURSOR_DELETE; return true;
    default: return false;
    }
}

// F1-F10: plain 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113.
// F11-F12: plain 133-134, Shift 135-136, Ctrl 137-138, Alt 139-140.
KeyBytes function_key(int index, bool shift, bool ctrl, bool alt)
{
    if (index < 10) {
        const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
        return extended(PREFIX_KEYPAD, static_cast<uint8_t>(base + index));
    }
    const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
    return extended(PREFIX_GREY, static_cast<uint8_t>(base + index - 10));
}

}  // namespace

KeyBytes key_bytes_for_scancode(SDL_Scancode scancode, uint16_t modifiers, bool num_lock)
{
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;

    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        const int index = scancode - SDL_SCANCODE_A;
        if (alt)
            return extended(PREFIX_KEYPAD, LETTER_SCAN_CODES[index]);
        if (ctrl)
            return one(static_cast<uint8_t>(index + 1));
        return nothing();
    }
    // SDL orders the digit row 1..9, 0, as the keyboard does.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return alt ? extended(PREFIX_KEYPAD, static_cast<uint8_t>(120 + scancode - SDL_SCANCODE_1)) : nothing();
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return function_key(scancode - SDL_SCANCODE_F1, shift, ctrl, alt);
    if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12)
        return function_key(scancode == SDL_SCANCODE_F11 ? 10 : 11, shift, ctrl, alt);

    CursorKey key{};
    if (grey_cursor_key(scancode, key))
        return extended(PREFIX_GREY, ctrl ? key.with_ctrl : key.plain);
    if (keypad_cursor_key(scancode, key)) {
        // Shift inverts NumLock for the moment it is held, as on the PC;
        // a digit or the point then comes as text. Ctrl always means the key.
        if (ctrl)
            return extended(PREFIX_KEYPAD, key.with_ctrl);
        return num_lock == shift ? extended(PREFIX_KEYPAD, key.plain) : nothing();
    }

    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return one(ctrl ? 10 : 13);
    case SDL_SCANCODE_ESCAPE: return one(27);
    case SDL_SCANCODE_BACKSPACE: return one(ctrl ? 127 : 8);
    case SDL_SCANCODE_TAB: return shift && !ctrl && !alt ? extended(PREFIX_KEYPAD, 15) : one(9);
    // Without Ctrl or Alt a space is text like any other character; with
    // them no text is taken, so the key itself answers.
    case SDL_SCANCODE_SPACE: return ctrl || alt ? one(32) : nothing();
    case SDL_SCANCODE_MINUS: return alt ? extended(PREFIX_KEYPAD, 130) : nothing();
    case SDL_SCANCODE_EQUALS: return alt ? extended(PREFIX_KEYPAD, 131) : nothing();
    default: return nothing();
    }
}
