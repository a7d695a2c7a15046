#include "colour_editor.h"

#include "display.h"
#include "input.h"

namespace {
std::string pending_message;
}

void edit_category_colours(const std::string&, const std::string&)
{
    // The 16-colour screen has sixteen colour registers: too few to lend to
    // swatches and categories.
    if (video.mode != VGA_MODE)
        pending_message = "Цвета правятся только на экране VGA";
}

void show_editor_message()
{
    if (pending_message.empty())
        return;
    hide_mouse_cursor();
    set_text_cursor(24, 1);
    console_write(pending_message);
    show_mouse_cursor();
    pending_message.clear();
}
