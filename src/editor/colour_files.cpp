#include "colour_files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "configuration.h"
#include "cp866_literal.h"
#include "number_parsing.h"
#include "file_replace.h"
#include "os_services.h"
#include "text_file.h"
#include "text_format.h"

// In code page 866, the bytes the files hold.
constexpr std::string_view COUNT_MARKER = CP866("[Число классов]");
constexpr std::string_view COLOUR_MARKER = CP866("[RGB-координаты]");
constexpr std::string_view REMARK_MARKER = "//";

constexpr off_t PCX_HEADER_SIZE = 128;
constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION_256_COLOURS = 5;
constexpr uint8_t PCX_PALETTE_MARKER = 12;
constexpr size_t PCX_BITS_OFFSET = 3;
constexpr size_t PCX_PLANES_OFFSET = 65;

static bool contains(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

static int16_t limited_count(int16_t count, int16_t table_size)
{
    return count < 0 ? int16_t{0} : count > table_size ? table_size : count;
}

// A category number of the file made a 0-based table index. Numbers below 1
// become the first category. Numbers above 80 become the 80th: the editor
// gives every number above N the last category N, and this keeps numbers
// beyond the table on the same road as those between N + 1 and 80.
static int16_t category_index(long number)
{
    if (number < 1)
        return 0;
    if (number > CATEGORY_TABLE_SIZE)
        return CATEGORY_TABLE_SIZE - 1;
    return static_cast<int16_t>(number - 1);
}

enum class ResultLines { none, cut_short, all };

// Reads tavro.pr1 into `result` as far as it goes, and tells whether it held
// no count at all (missing or empty), ended before the lines its count
// promises, or held them all.
static ResultLines read_result_lines(const std::string& path, CategorySet& result)
{
    TextFile file = TextFile::open(path, "r");
    std::string line;
    if (!file || !file.read_piece(line))
        return ResultLines::none;

    // N below 1 leaves no category at all: the count becomes 0 (a negative
    // count means nothing more), and the editor then has no category to pick.
    // N above 80 keeps only the 80 categories the table holds. The layout of
    // the file still follows N: the category lines come after N colour lines.
    const int16_t file_count = leading_int16(line);
    result.count = limited_count(file_count, CATEGORY_TABLE_SIZE);

    for (int16_t i = 0; i < file_count; ++i) {
        if (!file.read_piece(line))
            return ResultLines::cut_short;
        if (i < CATEGORY_TABLE_SIZE) {
            RgbColour& colour = result.colours[static_cast<size_t>(i)];
            std::sscanf(line.c_str(), "%f %f %f", &colour.r, &colour.g, &colour.b);
        }
    }

    for (int16_t& category : result.category) {
        if (!file.read_piece(line))
            return ResultLines::cut_short;
        // strtol with base 10 reads what "%d" reads, without its undefined
        // overflow. A line without a number keeps the entry as it was (made
        // a valid index) rather than taking one off a value the file never
        // gave, which would drift a little further on every read.
        const char* text = line.c_str();
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        if (end != text)
            category = category_index(number);
        else
            category = category < 0 || category >= CATEGORY_TABLE_SIZE ? int16_t{0} : category;
    }
    return ResultLines::all;
}

void read_categoriser_result(const std::string& path, CategorySet& result)
{
    if (read_result_lines(path, result) != ResultLines::none)
        initial_category_count = result.count;
}

bool categoriser_result_cut_short(const std::string& path)
{
    CategorySet scratch;
    return read_result_lines(path, scratch) == ResultLines::cut_short && scratch.count >= 1;
}

int16_t read_etalon_file(const std::string& path, EtalonColours& colours)
{
    int16_t count = etalon_count;
    TextFile file = TextFile::open(path, "r");
    if (!file)
        return limited_count(count, ETALON_TABLE_SIZE);

    // Header: everything but the two markers and the count line is passed
    // over, the date and time line of a written file included. The count
    // line is itself examined for the colour marker, so a count marker
    // directly followed by the colour marker gives the count 0.
    std::string line;
    for (;;) {
        if (!file.read_piece(line))
            return limited_count(count, ETALON_TABLE_SIZE);
        if (contains(line, COUNT_MARKER)) {
            if (!file.read_piece(line))
                return limited_count(count, ETALON_TABLE_SIZE);
            count = leading_int16(line);
        }
        if (contains(line, COLOUR_MARKER))
            break;
    }

    // The count returned is the file's, limited to the table, even when
    // fewer colour lines follow. A line that does not match "%f, %f, %f" all
    // the way still takes its place; its missing components keep their
    // values. A remark line does not take a place.
    count = limited_count(count, ETALON_TABLE_SIZE);
    for (int16_t i = 0; i < count;) {
        if (!file.read_piece(line))
            break;
        if (contains(line, REMARK_MARKER))
            continue;
        RgbColour& colour = colours[static_cast<size_t>(i)];
        std::sscanf(line.c_str(), "%f, %f, %f", &colour.r, &colour.g, &colour.b);
        ++i;
    }
    return count;
}

// The file's text with LF line ends, as the program holds text.
static std::string etalon_file_text(int16_t count, const EtalonColours& colours)
{
    const LocalDateTime now = current_date_time();
    std::string text;
    text += format_text(CP866("//  дата:  %02d/%02d/%02d"), now.month, now.day, (now.year % 100 + 100) % 100);
    text += format_text(CP866(",  время:  %02d:%02d:%02d\n"), now.hour, now.minute, now.second);
    text += COUNT_MARKER;
    text += format_text("\n %d\n\n", count);
    text += COLOUR_MARKER;
    text += '\n';
    for (int16_t i = 0; i < count; ++i) {
        const RgbColour& colour = colours[static_cast<size_t>(i)];
        text += format_text("%5.1f,  %5.1f,  %5.1f\n", static_cast<double>(colour.r), static_cast<double>(colour.g),
                      static_cast<double>(colour.b));
    }
    return text;
}

static bool write_all(int fd, std::string_view bytes, off_t position)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), position);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        position += written;
    }
    return true;
}

bool write_etalon_file(const std::string& path, int16_t count, const EtalonColours& colours)
{
    std::string text;
    for (const char c : etalon_file_text(limited_count(count, ETALON_TABLE_SIZE), colours)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }

    return replace_file_contents(path, text);
}

bool write_image_palette(const std::string& image_path, std::span<const uint8_t, PALETTE_BLOCK_SIZE> bytes)
{
    const int fd = ::open(image_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto refuse = [fd] {
        ::close(fd);
        return false;
    };

    // Only the palette block of a 256-colour PCX file may be overwritten; in
    // any other file the last 768 bytes are image data. The block needs the
    // 128-byte header and the marker byte ahead of it, and belongs to 8 bits
    // a pixel in one plane: in a 24-bit file (three planes) or one of fewer
    // bits, the byte where the marker would stand is pixel data and may be 12
    // by chance. A plane count of 0, left unset by some writers, is one plane.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse();
    const off_t block_start = status.st_size - static_cast<off_t>(PALETTE_BLOCK_SIZE);
    if (block_start < PCX_HEADER_SIZE + 1)
        return refuse();
    uint8_t header[PCX_PLANES_OFFSET + 1] = {};
    uint8_t marker = 0;
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        header[0] != PCX_MANUFACTURER || header[1] != PCX_VERSION_256_COLOURS || header[PCX_BITS_OFFSET] != 8 ||
        header[PCX_PLANES_OFFSET] > 1 || ::pread(fd, &marker, 1, block_start - 1) != 1 ||
        marker != PCX_PALETTE_MARKER)
        return refuse();

    // In place, at the same offsets: the file keeps its length.
    const std::string_view block(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool ok = write_all(fd, block, block_start) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}
