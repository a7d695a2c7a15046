#include "categoriser_handoff.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "colour_editor.h"
#include "colour_files.h"
#include "configuration.h"
#include "cp866_literal.h"
#include "display.h"
#include "fragment_histogram.h"
#include "image_file.h"
#include "input.h"
#include "keyboard.h"
#include "file_replace.h"
#include "message_row.h"
#include "os_services.h"
#include "platform.h"
#include "program_texts.h"
#include "run_mode.h"
#include "view_state.h"

namespace {

void clear_message_area() { clear_screen_area(0, view_state.view_bottom + 1, 319, 199); }

bool regular_file(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool has_contents(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// What identifies one version of a file: a file written anew, in place or
// renamed over it, differs in at least its change time.
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};

    bool operator==(const FileVersion& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileVersion version_of(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_ctim};
}

// An image that cannot be reopened leaves nothing to work on: say so, wait
// for a key and end the run through the exit handler.
[[noreturn]] void end_without_image()
{
    hide_mouse_cursor();
    clear_message_area();
    set_text_cursor(24, 1);
    console_write(fit_to_row(CP866("Не открывается "), image_file.image_path, 40));
    set_text_cursor(25, 1);
    console_printf(CP866("Закончить любой клавишей ..."));
    keyboard_read_byte();
    set_display_mode(TEXT_MODE);
    platform_exit(2);
}

}  // namespace

void sort_indices_by_count(const Histogram& counts, int16_t n, PaletteOrder& order)
{
    for (int i = 1; i < n; ++i)
        for (int j = i; j >= 1 && counts.counts[order.indices[j]] < counts.counts[order.indices[j - 1]]; --j)
            std::swap(order.indices[j], order.indices[j - 1]);
}

bool write_histogram_file(const std::string& path, const Histogram& counts)
{
    std::string text;
    char line[64];
    std::snprintf(line, sizeof line, "%d\r\n", initial_category_count);
    text += line;
    for (size_t i = 0; i < 256; ++i) {
        std::snprintf(line, sizeof line, " %4d %4d %4d %5ld\r\n", palette.bytes[3 * i] * 4,
                      palette.bytes[3 * i + 1] * 4, palette.bytes[3 * i + 2] * 4,
                      static_cast<long>(counts.counts[i]));
        text += line;
    }
    return replace_file_contents(path, text);
}

std::string categoriser_path()
{
    const std::string here = std::string("./") + CATEGORISER_PROGRAM;
    if (regular_file(here))
        return here;
    return executable_directory() + "/" + CATEGORISER_PROGRAM;
}

void categorise_command()
{
    hide_mouse_cursor();
    clear_message_area();
    if (fragment_count == 0) {
        set_text_cursor(25, 1);
        console_printf(CP866("Надо выбрать фрагмент !!!"));
        show_mouse_cursor();
        return;
    }

    const long position = image_file.image_stream ? std::ftell(image_file.image_stream.get()) : -1;
    saved_read_position = position >= 0 ? static_cast<int32_t>(position) : PCX_DATA_START;
    close_image(image_file.image_stream);

    for (size_t i = 0; i < 256; ++i)
        palette_order.indices[i] = static_cast<uint8_t>(i);
    sort_indices_by_count(histogram, 256, palette_order);

    // A categoriser that did not run, failed, was killed or wrote nothing
    // leaves a stale or partial result: the editor is not opened on it, the fragments stay
    // counted for another try, and the reason is shown under the legend.
    std::string failure;
    const std::string no_answer = fit_to_row(CP866("Классификатор не записал "), CATEGORISER_RESULT_FILE, 40);
    const bool categorise = !skips_categoriser(run_mode);
    if (categorise && !write_histogram_file(HISTOGRAM_FILE, histogram))
        failure = fit_to_row(CP866("Не записан файл "), HISTOGRAM_FILE, 40);

    set_text_cursor(25, 1);
    console_printf(CP866("Классифицируется . . ."));
    if (categorise && failure.empty()) {
        const FileVersion old_result = version_of(CATEGORISER_RESULT_FILE);
        const int status = run_program_and_wait(categoriser_path(),
                                                {CATEGORISER_PROGRAM, HISTOGRAM_FILE, CATEGORISER_RESULT_FILE});
        char text[64];
        if (status == CHILD_FAILED_TO_START)
            failure = CP866("Классификатор не запускается");
        else if (status != 0) {
            std::snprintf(text, sizeof text, CP866("Классификатор не сработал: код %d"), status);
            failure = text;
        } else if (const FileVersion new_result = version_of(CATEGORISER_RESULT_FILE);
                   !new_result.exists || new_result.size == 0 || new_result == old_result) {
            // A categoriser that says it worked but left no answer would have
            // the editor open on the answer to some earlier hand-off, or on
            // the configured count of black categories, which F10 would then
            // write into the image.
            failure = no_answer;
        }
    }
    // A result that is missing, empty or ends before the lines its count
    // promises is no answer either, whoever left it (mode C runs no
    // categoriser): the editor would show the configured count of black
    // categories, or the categories it lacks black and every index it lacks
    // in the first, and F10 would write that into the image.
    if (failure.empty() && (categorise || !skips_colour_editor(run_mode)) &&
        (!has_contents(CATEGORISER_RESULT_FILE) || categoriser_result_cut_short(CATEGORISER_RESULT_FILE)))
        failure = no_answer;

    if (failure.empty()) {
        console_printf(CP866("  Готово !"));
        clear_message_area();
        set_text_cursor(25, 1);
        console_printf(CP866("Редактировать цвета: ESC/F10= возвр"));
        show_mouse_cursor();
        if (!skips_colour_editor(run_mode))
            edit_category_colours(image_file.image_path, "tavro.etl");
        if (fragment_count != -1)
            fragment_count = 0;
    } else {
        show_mouse_cursor();
    }

    hide_mouse_cursor();
    clear_message_area();
    set_text_cursor(25, 1);
    console_printf("%s", LEGEND);
    show_mouse_cursor();

    image_file.image_stream.reset(std::fopen(image_file.image_path.c_str(), "rb"));
    if (!image_file.image_stream || std::fseek(image_file.image_stream.get(), saved_read_position, SEEK_SET) != 0)
        end_without_image();

    if (!failure.empty())
        report_on_row_24(failure);
    show_editor_message();
}
