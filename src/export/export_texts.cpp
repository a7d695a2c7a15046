/*
 * Holds the fixed texts of tavro-export and the one function that prints its refusals. run_export
 * sends the usage and version texts to standard output, while refusals go to standard error. The
 * build stops unless TAVRO_VERSION is defined.
 */
#include "export_texts.h"

#include <cstdio>

#include "licence_notice.h"

#ifndef TAVRO_VERSION
#error "TAVRO_VERSION must name the project's version"
#endif

std::string export_usage_text()
{
    // The figures are typed in by hand and must follow the code: the limit 1000 is
    // CLEANUP_SIZE_LIMIT, and 27 comes from cleanup_options, where 300 dpi is 11.81 pixels a mm, a
    // 0.5 mm circle is 5.91 across and its area rounds to 27. The exit codes listed are those
    // run_export returns.
    return "Использование: tavro-export [--result ФАЙЛ] [--out ПАПКА] [--colours-from ОБРАЗЕЦ.pcx] [--tiff] [--svg]\n"
           "                    [--gpkg] [--clean] [--clean-size ПИКСЕЛЕЙ] [--quiet] ИЗОБРАЖЕНИЕ.pcx\n"
           "Выводит каждый класс цветов изображения отдельным слоем: по изображению\n"
           "и результату классификации tavro.pr1 (после F5 и редактора tavro).\n"
           "\n"
           "  --result ФАЙЛ  результат классификации (по умолчанию tavro.pr1)\n"
           "  --out ПАПКА    куда писать (по умолчанию ИМЯ-categories в текущей папке)\n"
           "  --colours-from ОБРАЗЕЦ.pcx  цвета классов из палитры образца после F10\n"
           "                 (для листов серии, импортированных с --palette)\n"
           "  --tiff         ещё и маски в TIFF со сжатием CCITT G4\n"
           "  --svg          ещё и контуры классов в categories.svg\n"
           "  --gpkg         ещё и полигоны классов в categories.gpkg (GeoPackage для ГИС)\n"
           "  --clean        слои без соринок: пятна и дырки не больше размера чистки\n"
           "                 отходят к классу вокруг них; линии и надписи (от 1 мм\n"
           "                 длиной, до 0,35 мм толщиной) остаются\n"
           "  --clean-size ПИКСЕЛЕЙ\n"
           "                 размер чистки, от 1 до 1000 (с ним --clean можно не\n"
           "                 писать); по умолчанию площадь круга 0,5 мм при dpi\n"
           "                 изображения (27 при 300 dpi; без dpi — как при 300)\n"
           "  --quiet        без полосы хода работы\n"
           "  --help         эта справка\n"
           "  --version      версия программы\n"
           "\n"
           "В ПАПКУ пишутся categories.csv, classes.png, category-NN.png и legend.png.\n"
           "Коды завершения: 0 готово, 1 негодная командная строка, 2 негодное\n"
           "изображение или результат, 3 папку или файл не записать.\n";
}

std::string export_version_text()
{
    // The pieces are joined at compile time, so both macros must expand to string literals.
    return "tavro-export " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
}

// The message is an argument and not the format, so a '%' in a file name prints as it is.
void print_refusal(const std::string& message) { std::fprintf(stderr, "tavro-export: %s\n", message.c_str()); }
