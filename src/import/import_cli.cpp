#include "import_cli.h"

#include <string_view>

#include "licence_notice.h"

namespace {

// N as plain decimal digits within [low, high], nothing else: "2e2", "+16" and "16 " are
// refused.
bool whole_number(std::string_view text, int low, int high, int& number)
{
    if (text.empty() || text.size() > 3)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return false;
    number = value;
    return true;
}

// The value of `name` given as "NAME VALUE" (the next argument, `i` moved past it) or as
// "NAME=VALUE"; false when the next argument is missing.
bool option_value(std::string_view argument, std::string_view name, int count, const char* const* arguments, int& i,
                  std::string_view& value)
{
    if (argument == name) {
        if (i + 1 >= count)
            return false;
        value = arguments[++i];
        return true;
    }
    value = argument.substr(name.size() + 1);
    return true;
}

const char* const SEE_HELP = " (см. tavro-import --help)";

}  // namespace

ImportCommand parse_import_command_line(int count, const char* const* arguments, ImportOptions& options,
                                        std::string& error)
{
    std::string operands[2];
    int operand_count = 0;
    bool options_end = false;
    for (int i = 1; i < count; ++i) {
        const std::string_view argument = arguments[i];
        if (!options_end && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_end = true;
            } else if (argument == "--help") {
                return ImportCommand::help;
            } else if (argument == "--version") {
                return ImportCommand::version;
            } else if (argument == "--dither") {
                options.dither = true;
            } else if (argument == "--quiet") {
                options.quiet = true;
            } else if (argument == "--descreen") {
                options.descreen = true;
            } else if (argument == "--colours" || argument.starts_with("--colours=")) {
                std::string_view value;
                if (!option_value(argument, "--colours", count, arguments, i, value)) {
                    error = "после --colours нужно число цветов от 2 до 256";
                    return ImportCommand::wrong;
                }
                if (!whole_number(value, IMPORT_MIN_COLOURS, IMPORT_MAX_COLOURS, options.colours)) {
                    error = "--colours " + std::string(value) + ": нужно целое число от 2 до 256";
                    return ImportCommand::wrong;
                }
            } else if (argument == "--screen" || argument.starts_with("--screen=")) {
                std::string_view value;
                if (!option_value(argument, "--screen", count, arguments, i, value)) {
                    error = "после --screen нужна линиатура растра, от 20 до 300 линий на дюйм";
                    return ImportCommand::wrong;
                }
                if (!whole_number(value, IMPORT_MIN_SCREEN_LPI, IMPORT_MAX_SCREEN_LPI, options.screen_lpi)) {
                    error = "--screen " + std::string(value) + ": нужно целое число линий на дюйм от 20 до 300";
                    return ImportCommand::wrong;
                }
                options.descreen = true;
            } else {
                error = "неизвестный ключ " + std::string(argument) + SEE_HELP;
                return ImportCommand::wrong;
            }
            continue;
        }
        if (operand_count == 2) {
            error = "лишний аргумент " + std::string(argument) + SEE_HELP;
            return ImportCommand::wrong;
        }
        operands[operand_count++] = argument;
    }
    if (operand_count < 2) {
        error = operand_count == 0 ? std::string("не заданы входной файл и выходной PCX") + SEE_HELP
                                   : std::string("не задан выходной PCX") + SEE_HELP;
        return ImportCommand::wrong;
    }
    options.input = operands[0];
    options.output = operands[1];
    return ImportCommand::run;
}

std::string import_usage_text()
{
    return "Использование: tavro-import [--colours N] [--dither] [--descreen] [--screen LPI] [--quiet] ВХОД ВЫХОД.pcx\n"
           "Делает из скана PNG, TIFF, JPEG или PCX 256-цветный PCX, с которым работает tavro.\n"
           "\n"
           "  --colours N  не больше N цветов в палитре (от 2 до 256, обычно 256)\n"
           "  --dither     рассеивать ошибку цвета (для фотографий; обычно нет)\n"
           "  --descreen   убрать растр печати: растровые заливки становятся ровным тоном,\n"
           "               сплошные линии и надписи остаются (для отсканированных карт)\n"
           "  --screen LPI линиатура растра в линиях на дюйм (от 20 до 300), если не\n"
           "               находится сама; включает --descreen\n"
           "  --quiet      не показывать ход работы\n"
           "  --help       эта справка\n"
           "  --version    версия программы\n"
           "\n"
           "Формат входа узнаётся по содержимому файла, а не по имени. ВЫХОД пишется во\n"
           "временный файл рядом и получает своё имя, только когда записан целиком.\n"
           "\n"
           "Код выхода: 0 готово, 1 ошибка в командной строке, 2 плохой входной файл,\n"
           "3 выходной файл не записать.\n";
}

std::string import_version_text()
{
    return "tavro-import " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
}
