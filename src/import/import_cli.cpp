/*
 * Turns the importer's argument list into an ImportOptions and supplies the help and version
 * texts. The parser first declares each option together with the field or callback that receives
 * its value, then hands the arguments to the shared ToolOptions parser, which collects the
 * operands. What one option cannot judge alone is checked afterwards: options that exclude each
 * other, then the number of file names. Options may already be partly filled when the answer is
 * not `run`, so callers should use them only after `run`.
 */
#include "import_cli.h"

#include <string_view>
#include <vector>

#include "licence_notice.h"

ImportCommand parse_import_command_line(int count, const char* const* arguments, ImportOptions& options,
                                        std::string& error)
{
    // Remembers that the option appeared, since options.colours cannot tell: its default is
    // IMPORT_MAX_COLOURS, the same value an explicit request for the maximum leaves there.
    bool colours_given = false;
    ToolOptions line("tavro-import");
    line.flag("--dither", options.dither)
        .flag("--quiet", options.quiet)
        .value("--colours", "после --colours нужно число цветов от 2 до 256",
               [&](std::string_view value, std::string& refusal) {
                   colours_given = true;
                   if (whole_number(value, IMPORT_MIN_COLOURS, IMPORT_MAX_COLOURS, options.colours))
                       return true;
                   refusal = "--colours " + std::string(value) + ": нужно целое число от 2 до 256";
                   return false;
               })
        .flag("--descreen", options.descreen)
        .value("--screen", "после --screen нужна линиатура растра, от 20 до 300 линий на дюйм",
               [&](std::string_view value, std::string& refusal) {
                   // A ruling implies descreening, so `--screen 150` alone turns the filter on,
                   // wherever `--descreen` stands or if it is absent.
                   options.descreen = true;
                   if (whole_number(value, IMPORT_MIN_SCREEN_LPI, IMPORT_MAX_SCREEN_LPI, options.screen_lpi))
                       return true;
                   // The limits are spelled out in this text and in the usage text, so a change to
                   // the IMPORT_*_SCREEN_LPI constants must be repeated in both.
                   refusal = "--screen " + std::string(value) + ": нужно целое число линий на дюйм от 20 до 300";
                   return false;
               })
        .name("--palette", options.palette);
    std::vector<std::string> operands;
    const ImportCommand command = line.parse(count, arguments, operands, error);
    // Help, version and errors leave here, before the operand checks, so `--help` is not refused
    // for lacking file names.
    if (command != ImportCommand::run)
        return command;
    if (!options.palette.empty() && colours_given) {
        error = line.hinted("--colours и --palette вместе не годятся: с --palette палитра берётся из образца");
        return ImportCommand::wrong;
    }
    if (operands.size() > 2) {
        error = line.hinted("лишний аргумент " + operands[2]);
        return ImportCommand::wrong;
    }
    // With three or more operands already refused, passing this check means exactly two, which the
    // indexing below relies on.
    if (operands.size() < 2) {
        error = line.hinted(operands.empty() ? "не заданы входной файл и выходной PCX" : "не задан выходной PCX");
        return ImportCommand::wrong;
    }
    options.input = operands[0];
    options.output = operands[1];
    return ImportCommand::run;
}

std::string import_usage_text()
{
    return "Использование: tavro-import [--colours N] [--dither] [--descreen] [--screen LPI] [--quiet] ВХОД ВЫХОД.pcx\n"
           "       tavro-import --palette ОБРАЗЕЦ [--dither] [--descreen] [--screen LPI] [--quiet] ВХОД ВЫХОД.pcx\n"
           "Делает из скана PNG, TIFF, JPEG или PCX 256-цветный PCX, с которым работает tavro.\n"
           "\n"
           "  --colours N  не больше N цветов в палитре (от 2 до 256, обычно 256)\n"
           "  --palette ОБРАЗЕЦ  не выбирать палитру, а взять палитру образца: PCX\n"
           "               после tavro-import (до F10) или tavro.pro, записанный по F5\n"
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
    // Adjacent literals are joined at compile time, so both macros must expand to string literals.
    return "tavro-import " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
}
