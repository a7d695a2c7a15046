#include "result_file.h"

#include <cstdio>

#include "file_replace.h"

std::string format_result_file(const Categorisation& result)
{
    std::string text = std::to_string(result.count) + "\r\n";
    for (const SrgbColour& c : result.colour) {
        // The program never calls setlocale, so the decimal point is a point, as the
        // reader's "%f" expects. 255.000000 is the longest value: 32 characters a line.
        char line[128];
        std::snprintf(line, sizeof line, "%f %f %f\r\n", c.red, c.green, c.blue);
        text += line;
    }
    for (const int category : result.category) {
        text += std::to_string(category) + "\r\n";
    }
    return text;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error)
{
    return replace_file_contents(path, bytes, &error);
}
