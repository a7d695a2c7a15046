#pragma once
// Texts of the main screen that more than one command prints.
inline constexpr const char* LEGEND = "F4= фрагменты F5= классиф. ESC= конец";
