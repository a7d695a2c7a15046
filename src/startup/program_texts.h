#pragma once
// Texts of the main screen that more than one command prints.
#include "cp866_literal.h"

inline constexpr const char* LEGEND = CP866("F4= фрагменты F5= классиф. ESC= конец");
