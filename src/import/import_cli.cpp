/*
 * Turns the program's arguments into ImportOptions and a command, and holds the help and version
 * texts. One pass from left to right sets the switches as it meets them and puts file names aside;
 * these reach the options only when both are there. The first problem ends the pass with one line
 * in `error`, so on `wrong` the options may already be partly changed. The bounds 2 and 256 in the
 * messages are typed out, apart from the constants that colour_count checks.
 */
#include "import_cli.h"

#include <string_view>

#include "licence_notice.h"

namespace {

// N as plain decimal digits, nothing else: "2e2", "+16" and "16 " are refused.
bool colour_count(std::string_view text, int& count)
{
    // Three digits are enough for 256 and keep `value` under 1000, so it cannot overflow. Leading
    // zeros pass within that length: "016" is 16, but "0256" is refused.
    if (text.empty() || text.size() > 3)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < IMPORT_MIN_COLOURS || value > IMPORT_MAX_COLOURS)
        return false;
    count = value;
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
        // A lone "-" or an empty argument counts as a file name, and after "--" so does anything.
        if (!options_end && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_end = true;
            } else if (argument == "--help") {
                // Answered at once: later arguments are not looked at, though a mistake before
                // this one has already been reported.
                return ImportCommand::help;
            } else if (argument == "--version") {
                return ImportCommand::version;
            } else if (argument == "--dither") {
                options.dither = true;
            } else if (argument == "--quiet") {
                options.quiet = true;
            } else if (argument == "--colours" || argument.starts_with("--colours=")) {
                std::string_view value;
                if (argument == "--colours") {
                    if (i + 1 >= count) {
                        error = "после --colours нужно число цветов от 2 до 256";
                        return ImportCommand::wrong;
                    }
                    // The next argument is taken whatever it looks like, so "--colours --dither"
                    // complains of "--dither" as a number.
                    value = arguments[++i];
                } else {
                    // Nothing after the "=" gives an empty value, which colour_count refuses.
                    value = argument.substr(std::string_view("--colours=").size());
                }
                if (!colour_count(value, options.colours)) {
                    error = "--colours " + std::string(value) + ": нужно целое число от 2 до 256";
                    return ImportCommand::wrong;
                }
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
    // The exit codes listed here are the values of ImportStatus and must stay in step with it.
    return "Использование: tavro-import [--colours N] [--dither] [--quiet] ВХОД ВЫХОД.pcx\n"
           "Делает из скана PNG, TIFF, JPEG или PCX 256-цветный PCX, с которым работает tavro.\n"
           "\n"
           "  --colours N  не больше N цветов в палитре (от 2 до 256, обычно 256)\n"
           "  --dither     рассеивать ошибку цвета (для фотографий; обычно нет)\n"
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
    // Adjacent literals are joined at compile time, so both macros must be string literals.
    return "tavro-import " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
}
