#include "configuration.h"

#include "cp866_literal.h"
#include "number_parsing.h"
#include "text_file.h"

int16_t initial_category_count = DEFAULT_CATEGORY_COUNT;
int16_t etalon_count = DEFAULT_ETALON_COUNT;

namespace {
constexpr std::string_view CATEGORY_MARKER = CP866("[Начальное колич. классов]");
constexpr std::string_view ETALON_MARKER = CP866("[Колич. эталонов]");
}  // namespace

void read_configuration(const std::string& path)
{
    TextFile file = TextFile::open(path, "r");
    if (!file)
        return;
    // Lines come in pieces of at most 78 characters, each examined on its
    // own; a marker's value is the next piece read, and a file that ends
    // there leaves the value as it was.
    std::string line, value;
    while (file.read_piece(line)) {
        int16_t* target = nullptr;
        if (line.find(CATEGORY_MARKER) != std::string::npos)
            target = &initial_category_count;
        else if (line.find(ETALON_MARKER) != std::string::npos)
            target = &etalon_count;
        if (!target)
            continue;
        if (!file.read_piece(value))
            break;
        *target = leading_int16(value);
    }
}
