#pragma once
// tavro.cfg: the number of categories the categoriser starts from and the
// number of etalons.
#include <cstdint>
#include <string>

inline constexpr int16_t DEFAULT_CATEGORY_COUNT = 80;
inline constexpr int16_t DEFAULT_ETALON_COUNT = 30;

extern int16_t initial_category_count;
extern int16_t etalon_count;

// Sets the values whose markers it finds; keeps the others. A missing file
// changes nothing.
void read_configuration(const std::string& path);
