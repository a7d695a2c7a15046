#include "message_row.h"

#include "display.h"
#include "mouse_cursor.h"

void report_on_row_24(const std::string& message)
{
    hide_mouse_cursor();
    set_text_cursor(24, 1);
    console_write(message);
    show_mouse_cursor();
}

std::string fit_to_row(const std::string& prefix, const std::string& name, size_t columns)
{
    if (prefix.size() + name.size() <= columns)
        return prefix + name;
    const size_t room = columns > prefix.size() + 3 ? columns - prefix.size() - 3 : 0;
    // Keep the end of the name, where the file's own name is.
    return prefix + "..." + name.substr(name.size() - room);
}
