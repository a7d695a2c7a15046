/*
 * Runs one session from the command line to the exit status. run_program refuses a missing file
 * name, start_up prepares the state, screen and palette, and main_loop alternates drawing and
 * commands until Esc. The steps hand data on through shared globals such as view_state, image_file
 * and run_mode, so their order matters. An unusable zoom or a bad header ends the process inside
 * start_up, with status 1 or 2.
 */
#include "program.h"

#include <cstdlib>

#include "command_loop.h"
#include "configuration.h"
#include "cp866_literal.h"
#include "display.h"
#include "display_type.h"
#include "histogram.h"
#include "image_file.h"
#include "import_hint.h"
#include "input.h"
#include "keyboard.h"
#include "number_parsing.h"
#include "os_services.h"
#include "pcx_kit.h"
#include "pixel_window.h"
#include "platform.h"
#include "run_mode.h"
#include "view_render.h"
#include "view_state.h"

namespace {

// An argument is present when the count exceeds its number.
bool present(int argument_count, int number) { return argument_count > number; }

// A missing argument leaves its field as it was. Origins are not compared with the image here;
// run_program does that once the image is open.
void take_command_line(int argument_count, char** arguments)
{
    ViewState& v = view_state;
    if (present(argument_count, 2))
        v.origin_x = leading_int16(arguments[2]);
    if (present(argument_count, 3))
        v.origin_y = leading_int16(arguments[3]);
    if (present(argument_count, 4)) {
        v.zoom = leading_real(arguments[4]);
        // A zoom of zero, below zero, not a number, or one whose step does
        // not fit would make every later division and step meaningless.
        if (!start_zoom_usable(v.zoom)) {
            console_printf(CP866("\nНедопустимый масштаб: %s (нужно число больше 1/65538 и меньше 32768)\n"),
                           arguments[4]);
            platform_exit(1);
        }
        // Runs only for a zoom that passed the check: 12 gives a step of 12, 0.25 gives trunc(-0.5
        // / 0.25) = -2.
        derive_view_steps();
    }
    // Only the first character counts; an empty argument gives its terminating 0, the same as no
    // mode.
    if (present(argument_count, 5))
        run_mode = static_cast<RunMode>(arguments[5][0]);
}

void report_memory()
{
    console_printf(CP866("Свободно в БЛИЖНЕМ сегменте: %ld kb\n"), static_cast<long>(free_memory_kb()));
    long expanded = 0;
    if (expanded_memory_present() == 0) {
        const int32_t free_bytes = expanded_memory_free();
        // A negative result is shown undivided, since -5 / 1024 would come out as 0 and hide it.
        expanded = free_bytes >= 0 ? free_bytes / 1024 : free_bytes;
    }
    console_printf(CP866("Свободно EMM-памяти: %ld kb\n"), expanded);
    console_printf(CP866("Нажмите любую клавишу . . .\n"));
    keyboard_read_byte();
}

// Draws before asking for a command, so the image shows at once; any returned key but Esc brings a
// redraw.
void main_loop()
{
    int16_t key = 0;
    do {
        hide_mouse_cursor();
        render_view(view_state.origin_y, view_state.origin_x, pixel_window, image_file.row_offsets,
                    image_file.read_buffer);
        show_mouse_cursor();
        key = command_loop();
    } while (key != KEY_ESC);
}

}  // namespace

void release_buffers()
{
    image_file.row_offsets = {};
    image_file.read_buffer = {};
    image_file.line_buffer = {};
}

void start_up(int argument_count, char** arguments)
{
    ViewState& v = view_state;
    v.view_width = 200;
    v.view_height = 150;
    v.view_half_width = 100;
    v.view_half_height = 75;
    image_file.image_path = arguments[1];
    v.view_left = 0;
    v.view_top = 0;
    // The bottom is the last row inside the view: 0 + 150 - 1 = 149.
    v.view_bottom = static_cast<int16_t>(v.view_top + v.view_height - 1);
    // The row-offset table is sized from the image height when the image
    // is opened; the read buffer is taken now.
    image_file.read_buffer.assign(READ_BUFFER_SIZE, 0);

    take_command_line(argument_count, arguments);
    histogram = {};
    pixel_window = {};
    read_configuration("tavro.cfg");
    // A run that cannot show its screen ends here, before the report's key
    // wait, which would otherwise hold it in the terminal for nothing.
    platform_reach_display();
    report_memory();

    AdapterIdentity adapters[2];
    identify_display_adapter(adapters);
    display_type = display_type_for(adapters[0]);

    PcxHeader header;
    // The second check runs only if reading gave 0, so the message carries the code of the first
    // failure.
    int16_t code = read_image_header(image_file.image_path.c_str(), header.bytes.data());
    if (code == 0)
        code = check_header_decodable(header);
    if (code != 0) {
        console_printf(CP866("\nЧто-то с заголовком: %d . . .\n"), code);
        hint_importer_for(image_file.image_path);
        platform_exit(2);
    }

    select_display_type(display_type);
    set_display_mode(display_type == DISPLAY_VGA_320x200x256 ? VGA_MODE : EGA_MODE);
    // An unreadable palette does not end the run; only the load is skipped.
    code = read_image_palette(display_type, image_file.image_path.c_str(), palette.bytes.data());
    if (code == 0 && display_type != DISPLAY_EGA_640x350x16)
        load_image_palette(palette.bytes.data());
}

int run_program(int argument_count, char** arguments)
{
    if (!present(argument_count, 1)) {
        set_display_mode(TEXT_MODE);
        console_printf(CP866("\nНе задано имя файла\n"));
        return 1;
    }
    std::atexit(release_buffers);
    start_up(argument_count, arguments);

    // Clears rows 150 to 199, below the view, for the legend.
    clear_screen_area(0, view_state.view_bottom + 1, 319, 199);
    set_text_cursor(25, 1);
    console_printf("%s", LEGEND);
    image_file.image_stream = open_image(image_file.image_path);
    // On an image 250 wide, column 99999 arrives as 32767 and becomes 250 - 200 = 50.
    bring_origin_inside_image();
    init_mouse();

    main_loop();

    hide_mouse_cursor();
    close_image(image_file.image_stream);
    set_text_cursor(24, 1);
    console_printf(CP866("Все O'key. Закончить любой клавишей ..."));
    // Holds the closing line on screen until a key is pressed, before the mode changes.
    keyboard_read_byte();
    set_display_mode(TEXT_MODE);
    return 0;
}
