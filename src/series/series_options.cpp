/*
 * Turns the command line of a series run into a filled SeriesOptions or a one-line complaint, and
 * supplies the help and version texts. The parser is handed the fields of the caller's object, so
 * values land there directly, and checks across several options follow once it has finished. Only
 * the result `run` means those checks passed; with `wrong` the object may be partly filled.
 * Whether the named files exist is not looked at here: the run does that before it plans its
 * sheets.
 */
#include "series_options.h"

#include <set>

#include "licence_notice.h"

ToolCommand parse_series_command_line(int count, const char* const* arguments, SeriesOptions& options,
                                      std::string& error)
{
    ToolOptions line("tavro-series");
    line.value("--jobs", "после --jobs нужно число заданий от 1 до 1024",
               [&](std::string_view value, std::string& refusal) {
                   // Zero is refused although it is the field's default: it stands for one job per
                   // core and is reached only by leaving --jobs out. The bounds are repeated in
                   // both messages and must change with them.
                   if (whole_number(value, 1, 1024, options.jobs))
                       return true;
                   refusal = "--jobs " + std::string(value) + ": нужно целое число от 1 до 1024";
                   return false;
               })
        .name("--out", options.out_dir)
        .name("--palette", options.palette)
        .name("--result", options.result)
        .name("--colours-from", options.colours_from)
        .flag("--descreen", options.descreen)
        .flag("--clean", options.clean)
        .flag("--tiff", options.tiff)
        .flag("--svg", options.svg)
        .flag("--gpkg", options.gpkg)
        .flag("--force", options.force)
        .flag("--quiet", options.quiet);
    // Help and version return before the checks below, so they work without a palette, a result or
    // sheets.
    const ToolCommand command = line.parse(count, arguments, options.sheets, error);
    if (command != ToolCommand::run)
        return command;
    if (options.palette.empty() || options.result.empty()) {
        // With both missing, the palette is the one reported.
        error = line.hinted(options.palette.empty() ? "не задан образец палитры --palette"
                                                    : "не задан результат классификации --result");
        return ToolCommand::wrong;
    }
    if (options.sheets.empty()) {
        error = line.hinted("не заданы листы");
        return ToolCommand::wrong;
    }
    // Two sheets of one name would write the same files.
    std::set<std::string> names;
    for (const std::string& sheet : options.sheets) {
        if (sheet.empty()) {
            error = line.hinted("пустое имя листа");
            return ToolCommand::wrong;
        }
        // The insertion fails when the name is already in the set: a/n37.pcx and b/n37.tif both
        // give n37, and both would write n37.pcx and n37-categories.
        if (!names.insert(sheet_name(sheet)).second) {
            error = line.hinted("два листа с одним именем " + sheet_name(sheet) + ": их файлы совпали бы");
            return ToolCommand::wrong;
        }
    }
    return ToolCommand::run;
}

// The run builds its output paths from this same function, so the duplicate check above compares
// the names really written.
std::string sheet_name(const std::string& path) { return file_stem(path, "sheet"); }

std::string series_usage_text()
{
    return "Использование: tavro-series [--jobs N] [--out ПАПКА] [--descreen] [--clean] [--tiff] [--svg] [--gpkg]\n"
           "       --palette ОБРАЗЕЦ --result tavro.pr1 [--colours-from ОБРАЗЕЦ.pcx] [--force] [--quiet] ЛИСТ...\n"
           "Классы одного листа серии на всех листах: каждый лист импортируется в палитру\n"
           "образца (tavro-import --palette) и выводится слоями по его результату\n"
           "(tavro-export --result), по листу на задание.\n"
           "\n"
           "  --jobs N       заданий сразу (по умолчанию по числу ядер)\n"
           "  --out ПАПКА    куда писать (по умолчанию текущая папка): ИМЯ.pcx и ИМЯ-categories/\n"
           "  --palette ОБРАЗЕЦ  PCX образца до F10 или его tavro.pro\n"
           "  --result ФАЙЛ  tavro.pr1 образца\n"
           "  --colours-from ОБРАЗЕЦ.pcx  цвета классов из палитры образца после F10\n"
           "  --descreen     передаётся tavro-import\n"
           "  --clean, --tiff, --svg, --gpkg  передаются tavro-export\n"
           "  --force        делать заново и готовые листы\n"
           "  --quiet        без полосы хода работы и итога\n"
           "  --help         эта справка\n"
           "  --version      версия программы\n"
           "\n"
           "Готовые листы (записаны целиком и новее своего скана, образца и результата)\n"
           "пропускаются. Лист, который не удался, не оставляет своих файлов и не мешает\n"
           "другим. Код выхода: 0 все листы готовы, 1 ошибка в командной строке,\n"
           "2 хотя бы один лист не удался, 3 папку не создать.\n";
}

std::string series_version_text()
{
    // Adjacent literals are joined at compile time, so both macros must be string literals.
    return "tavro-series " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
}
