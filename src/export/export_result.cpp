#include "export_result.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp866.h"
#include "number_parsing.h"
#include "text_file.h"

namespace {

bool leading_long(const std::string& line, long& number)
{
    const char* text = line.c_str();
    char* end = nullptr;
    errno = 0;
    number = std::strtol(text, &end, 10);
    return end != text && errno == 0;
}

// The line as the message shows it: without its line end, any other
// control character a '?', so that the message stays one line, and its
// bytes read as the code page 866 the system's files are kept in.
std::string quoted(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return "«" + cp866_to_utf8(line) + "»";
}

// The editor's reader is tolerant: what a file does not supply keeps the
// value it had, and numbers out of range are brought into it. Exported
// layers must not rest on values the file never gave, so this pass, which
// walks the lines in the same pieces the reader takes, comes first.
bool check_result_file(const std::string& path, std::string& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = "нет результата классификации " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = path + " — не файл результата классификации";
        return false;
    }
    TextFile file = TextFile::open(path, "r");
    if (!file) {
        error = "не открывается " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    if (!file.read_piece(line)) {
        error = path + " пуст: сначала F5 в tavro";
        return false;
    }
    // The count as the editor's reader takes it (leading blanks and tabs, a
    // sign, digits), so that both see the same layout.
    const long count = leading_int16(line);
    if (count < 1 || count > CATEGORY_TABLE_SIZE) {
        error = path + ", строка 1: число классов " + quoted(line) + ", а должно быть от 1 до " +
                std::to_string(CATEGORY_TABLE_SIZE);
        return false;
    }
    const long lines_needed = 1 + count + 256;
    long line_number = 1;
    const auto ended_early = [&] {
        error = path + " кончается раньше своих строк: " + std::to_string(count) + " классов требуют " +
                std::to_string(lines_needed) + " строк, в нём " + std::to_string(line_number);
        return false;
    };
    for (long i = 0; i < count; ++i) {
        if (!file.read_piece(line))
            return ended_early();
        ++line_number;
        float r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "%f %f %f", &r, &g, &b) != 3 || !std::isfinite(r) || !std::isfinite(g) ||
            !std::isfinite(b)) {
            error = path + ", строка " + std::to_string(line_number) + ": цвет класса " + std::to_string(i + 1) +
                    " не три числа: " + quoted(line);
            return false;
        }
    }
    for (int index = 0; index < 256; ++index) {
        if (!file.read_piece(line))
            return ended_early();
        ++line_number;
        long category = 0;
        if (!leading_long(line, category) || category < 1 || category > count) {
            error = path + ", строка " + std::to_string(line_number) + ": индекс палитры " + std::to_string(index) +
                    " отнесён к классу " + quoted(line) + ", а классов " + std::to_string(count) +
                    ": результат не подходит к палитре изображения";
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_export_result(const std::string& path, CategorySet& result, std::string& error)
{
    if (!check_result_file(path, error))
        return false;
    result = CategorySet{};
    read_categoriser_result(path, result);
    return true;
}
