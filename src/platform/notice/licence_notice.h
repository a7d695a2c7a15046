#pragma once
// The copyright and licence lines every program prints after its name and
// version for --version (in UTF-8; tavro's own console takes them through
// CP866()). A literal, so that callers join it to their first line.
#define TAVRO_LICENCE_NOTICE                                                                                  \
    "Copyright (C) 2026 Tavro\n"                                                                              \
    "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>.\n"                      \
    "Это свободная программа: её можно изменять и распространять.\n"                                          \
    "Нет никаких гарантий в пределах, допускаемых законом.\n"
