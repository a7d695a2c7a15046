/*
 * Translates a ScanError into the Russian phrase shown to the user, choosing by failure kind and,
 * for files that would not open, by errno value. Details from the reader are appended or built
 * into the sentence where they help.
 */
#include "import_messages.h"

#include <cerrno>
#include <cstring>

namespace {

// Empty detail adds no brackets: a damaged file reported with "" ends at the phrase itself.
std::string with_detail(const std::string& text, const std::string& detail)
{
    return detail.empty() ? text : text + " (" + detail + ")";
}

}  // namespace

std::string input_problem(const ScanError& error)
{
    const std::string format = scan_format_name(error.format);
    switch (error.failure) {
    case ScanFailure::cannot_open:
        switch (error.error_number) {
        case ENOENT:
            return "нет такого файла";
        case EACCES:
            return "нет прав на чтение";
        case EISDIR:
            return "это папка, а не изображение";
        case EINVAL:
            return "не обычный файл (устройство или канал)";
        default:
            return std::string("не открывается: ") + std::strerror(error.error_number);
        }
    case ScanFailure::not_image:
        // Here the detail is a marker to compare with, and is not shown.
        return error.detail == "empty" ? "пустой файл" : "не изображение PNG, TIFF, JPEG или PCX";
    case ScanFailure::unsupported:
        return with_detail("такой " + format + " не читается", error.detail);
    case ScanFailure::damaged:
        return with_detail(format + " обрезан или повреждён", error.detail);
    case ScanFailure::zero_size:
        return "пустое изображение, размер " + error.detail;
    case ScanFailure::too_large:
        return "размер " + error.detail + " больше предела " + std::to_string(SCAN_MAX_SIDE) + " x " +
               std::to_string(SCAN_MAX_SIDE);
    case ScanFailure::no_memory:
        return with_detail("не хватает памяти", error.detail);
    case ScanFailure::none:
        // With no default label, compilers can warn when a new ScanFailure value is left
        // unhandled; `none` falls to the general phrase below.
        break;
    }
    return "ошибка чтения";
}
