/*
 * Answers a request for the usage text or the version before the rest of the program starts. main
 * calls print_information first and ends with status 0 when it returns true, so console_write has
 * to work here before platform_start has run. Both texts are put together at compile time, and no
 * state is kept for later steps.
 */
#include "usage.h"

#include <cstring>

#include "console_text.h"
#include "cp866_literal.h"
#include "licence_notice.h"

#ifndef TAVRO_VERSION
// Stands in when the build defines no version. A definition given by the build must include the
// quotes, because the value is joined to neighbouring string literals.
#define TAVRO_VERSION "unknown"
#endif

namespace {

// The usage text, in code page 866 like every text of the program.
constexpr const char* USAGE = CP866(
    "tavro - классификация цветов 256-цветных изображений PCX\n"
    "\n"
    "Запуск: tavro ФАЙЛ.pcx [СТОЛБЕЦ [СТРОКА [МАСШТАБ [РЕЖИМ]]]]\n"
    "  ФАЙЛ.pcx   изображение PCX версии 5 с палитрой из 256 цветов\n"
    "  СТОЛБЕЦ    столбец изображения у левого края окна (0)\n"
    "  СТРОКА     строка изображения у верхнего края окна (0)\n"
    "  МАСШТАБ    точек экрана на точку изображения (1)\n"
    "  РЕЖИМ      C - без классификатора, P - без редактора цветов,\n"
    "             D - без обоих; строчные буквы ничего не значат\n"
    "  tavro --image-folder ФАЙЛ.pcx ...  то же, но в папке изображения\n"
    "             (так его открывает менеджер файлов)\n"
    "  tavro --help      эта справка\n"
    "  tavro --version   версия\n"
    "  Файл с именем --help открывается как ./--help\n"
    "\n"
    "Главный экран:\n"
    "  + -                  масштаб вдвое больше, меньше (от 1/128 до 16)\n"
    "  Пробел               масштаб 1\n"
    "  стрелки              сдвиг на 32 точки экрана\n"
    "  PgUp PgDn            сдвиг на пол-окна вверх, вниз\n"
    "  Ctrl+PgUp Ctrl+PgDn  сдвиг на пол-окна влево, вправо\n"
    "  Home End             к левому, правому краю\n"
    "  Ctrl+Home Ctrl+End   к началу, к концу изображения\n"
    "  щелчок в изображении при масштабе 1, затем рамка мышью - фрагмент\n"
    "  F4                   подсчитать цвета фрагмента (до 10 фрагментов)\n"
    "  F5                   классифицировать (tavro.exe) и править цвета\n"
    "  Esc                  конец работы\n"
    "\n"
    "Редактор цветов:\n"
    "  щелчок в изображении или по образцу класса - выбрать класс\n"
    "  щелчок по эталону                          - выбрать эталон\n"
    "  Enter, второй щелчок - к эталонам; у эталонов - дать цвет классу\n"
    "  R r G g B b          эталон: красный, зеленый, синий +4 / -4\n"
    "  I i                  эталон: все три +16 / -16\n"
    "  Ins                  к классам\n"
    "  Del                  вернуть классу цвет классификатора\n"
    "  F                    записать эталоны в tavronew.etl\n"
    "  F10                  записать палитру в изображение и tavronew.etl\n"
    "  Esc                  выйти без записи\n"
    "  + - Пробел, стрелки и прочие клавиши окна - как на главном экране\n"
    "\n"
    "Файлы в текущей папке (с --image-folder - в папке изображения):\n"
    "tavro.cfg, tavro.pro, tavro.pr1, tavro.etl, tavronew.etl;\n"
    "tavro.exe - из этой папки или рядом с tavro.\n"
    "\n"
    "Переменные среды:\n"
    "  TAVRO_INPUT=файл      клавиши и мышь из сценария, без окна\n"
    "  TAVRO_VIDEO=window|headless\n"
    "  TAVRO_ADAPTER=vga|ega|ega-mono|cga|mda|none\n"
    "  TAVRO_MOUSE=none      без мыши\n"
    "  TAVRO_FONT_DIR=папка  шрифты консоли\n"
    "\n"
    "Коды завершения: 0 - норма; 1 - нет имени файла, нет мыши или\n"
    "негодный масштаб; 2 - плохой заголовок файла; 3 - нет окна, шрифта,\n"
    "ошибка сценария или настройки.\n");

}  // namespace

// Only an exact match of the first argument counts. `--help map.pcx` prints the usage, while
// `map.pcx --help` opens the image and reads "--help" as the column, which has no digits after its
// sign and gives 0.
bool print_information(int argument_count, char** arguments)
{
    // Keeps strcmp from being handed the null that ends the argument list. A bare `tavro` is not
    // taken as a request for help: run_program reports the missing name and returns 1.
    if (argument_count < 2)
        return false;
    if (std::strcmp(arguments[1], "--help") == 0) {
        console_write(USAGE);
        return true;
    }
    if (std::strcmp(arguments[1], "--version") == 0) {
        // With the fallback version the first line reads "tavro unknown"; the licence notice
        // follows on the next line.
        console_write(CP866("tavro " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE));
        return true;
    }
    // Any other first argument, --image-folder included, is left to the later steps of main.
    return false;
}
