/*
 * Serves input events until Esc, a zoom key or a pan key hands control back to the caller. The F4
 * and F5 commands and selections are carried out inside the loop, and other input is dropped.
 */
#include "command_loop.h"

#include "categoriser_handoff.h"
#include "fragment_histogram.h"
#include "input.h"
#include "selection.h"
#include "view_state.h"

namespace {

bool is_zoom_key(int16_t code) { return code == KEY_SPACE || code == KEY_PLUS || code == KEY_MINUS; }

bool is_pan_key(int16_t code)
{
    switch (code) {
    case KEY_HOME: case KEY_UP: case KEY_PGUP: case KEY_LEFT: case KEY_RIGHT: case KEY_END:
    case KEY_DOWN: case KEY_PGDN: case KEY_CTRL_END: case KEY_CTRL_PGDN: case KEY_CTRL_HOME:
    case KEY_CTRL_PGUP:
        return true;
    default:
        return false;
    }
}

// A click arms a selection only at one screen pixel per image pixel, and
// only inside the image area.
bool arms_selection(const InputEvent& click)
{
    return view_state.pixel_step == 1 && click.column >= 0 && click.column <= 199 && click.row >= 0 &&
           click.row <= 149;
}

void run_selection()
{
    hide_mouse_cursor();
    restore_view_rows(selection_rect.top, selection_rect.height);
    show_mouse_cursor();
    // Cleared only after its rows were used to erase the old band; select_fragment starts from
    // this size as the last one drawn.
    selection_rect = {};
    // Mouse x counts two units to a column, so 398 is column 199.
    set_mouse_limits(0, 398, 0, 149);
    select_fragment(selection_rect);
    set_mouse_limits(0, 639, 0, 199);
}

}  // namespace

int16_t command_loop()
{
    for (;;) {
        InputEvent event;
        wait_input_event(event);
        // The kind must be tested before the code: 62 is F4 as an extended key but '>' as an
        // ordinary one.
        if (event.kind == KIND_ORDINARY_KEY) {
            if (event.code == KEY_ESC_CODE)
                return KEY_ESC_CODE;
            if (is_zoom_key(event.code))
                return apply_view_key(event.kind, event.code);
        } else if (event.kind == KIND_EXTENDED_KEY) {
            if (event.code == KEY_F4)
                fragment_command();
            else if (event.code == KEY_F5)
                categorise_command();
            else if (is_pan_key(event.code))
                return apply_view_key(event.kind, event.code);
        } else if (arms_selection(event)) {
            // The button is already up again by now; select_fragment waits for a new press to
            // start the drag.
            run_selection();
        }
    }
}
