/*
 * Turns the text of a histogram file into a category limit and one colour and count for each
 * palette index, or into a single error message. The text is cut into lines, each line into fields
 * and each field into an integer, and the first problem found ends the parse. Lines and fields are
 * views into the caller's text, which must stay alive during the call; messages copy what they
 * quote. Out-of-range category numbers and colour components are clamped with a note, while a bad
 * count or a wrong layout is refused.
 */
#include "histogram_file.h"

#include <algorithm>
#include <limits>
#include <optional>

static bool is_blank(char c)
{
    // CR counts as a blank so that CR LF and LF line ends read alike; 0x1A is the end of
    // file mark that DOS editors leave behind.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

// A run of blanks separates fields just as one blank does, and a line of blanks alone gives no
// fields: "10  20\r" yields "10" and "20".
static std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) {
            ++at;
        }
        // Trailing blanks bring the scan to the end of the line with nothing collected; without
        // this test they would add an empty field and upset the callers' field counts.
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

struct ParsedInteger {
    int64_t value = 0;
    bool saturated = false; // more digits than 64 bits hold; value is the nearer limit
};

// An optional sign and decimal digits, nothing else.
static std::optional<ParsedInteger> parse_integer(std::string_view field)
{
    size_t at = 0;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    // Catches both an empty field and a lone sign.
    if (at == field.size()) {
        return std::nullopt;
    }
    ParsedInteger result;
    constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max();
    int64_t magnitude = 0;
    for (; at < field.size(); ++at) {
        const char c = field[at];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 still fits and gives the limit exactly, while 8 saturates.
        // Once at the limit, each further digit takes this branch again, but the loop runs on so
        // that a later non-digit still rejects the field.
        if (magnitude > (LIMIT - digit) / 10) {
            result.saturated = true;
            magnitude = LIMIT;
        } else if (!result.saturated) {
            magnitude = magnitude * 10 + digit;
        }
    }
    // The magnitude never exceeds LIMIT, so negating it cannot overflow.
    result.value = negative ? -magnitude : magnitude;
    return result;
}

// Shortens a field to 20 bytes plus "..." and shows bytes outside printable ASCII as '?', so that
// a stray control character cannot break up the message.
static std::string quoted(std::string_view field)
{
    constexpr size_t SHOWN = 20;
    std::string text(field.substr(0, SHOWN));
    if (field.size() > SHOWN) {
        text += "...";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            c = '?';
        }
    }
    return "\"" + text + "\"";
}

static std::string line_label(size_t line_number) { return "line " + std::to_string(line_number); }

HistogramParse parse_histogram_text(std::string_view text)
{
    HistogramParse parse;
    std::vector<std::string_view> lines;
    size_t start = 0;
    // A final line feed adds no empty line: "3\n" gives one line, "3\n\n" gives two.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Checked before any field is read; NUL is not a blank here, so it would otherwise surface as
    // a puzzling complaint about a number.
    if (text.find('\0') != std::string_view::npos) {
        parse.error = "the file holds NUL bytes; it is not a text file";
        return parse;
    }
    // The emptiness test comes first because lines[0] does not exist for an empty text.
    if (lines.empty() || split_fields(lines[0]).empty()) {
        parse.error = lines.empty() ? "the file is empty" : "line 1 is empty; it must hold the number of categories";
        return parse;
    }

    HistogramInput& input = parse.input;
    {
        const std::vector<std::string_view> fields = split_fields(lines[0]);
        // Two or more fields count as no number, so they share the error message of a malformed
        // one.
        const std::optional<ParsedInteger> k = fields.size() == 1 ? parse_integer(fields[0]) : std::nullopt;
        if (!k) {
            parse.error = "line 1 must hold one whole number, the number of categories, not " + quoted(lines[0]);
            return parse;
        }
        const int64_t limited = std::clamp<int64_t>(k->value, MIN_CATEGORIES, MAX_CATEGORIES);
        if (limited != k->value || k->saturated) {
            input.notes.push_back("the number of categories " + quoted(fields[0]) + " is outside 1.." +
                                  std::to_string(MAX_CATEGORIES) + "; using " + std::to_string(limited));
        }
        input.category_limit = static_cast<int>(limited);
    }

    bool clamped_component = false;
    for (int index = 0; index < PALETTE_SIZE; ++index) {
        const size_t line_number = static_cast<size_t>(index) + 2;
        if (line_number > lines.size()) {
            parse.error = "the file ends after " + std::to_string(index) + " of the " + std::to_string(PALETTE_SIZE) +
                          " palette lines";
            return parse;
        }
        const std::string_view line = lines[line_number - 1];
        const std::vector<std::string_view> fields = split_fields(line);
        if (fields.size() != 4) {
            parse.error = line_label(line_number) + " (palette index " + std::to_string(index) +
                          ") must hold four whole numbers R G B count, not " + quoted(line);
            return parse;
        }
        std::array<int64_t, 4> values{};
        for (size_t f = 0; f < 4; ++f) {
            const std::optional<ParsedInteger> number = parse_integer(fields[f]);
            if (!number) {
                parse.error = line_label(line_number) + " (palette index " + std::to_string(index) + "): " +
                              quoted(fields[f]) + " is not a whole number";
                return parse;
            }
            values[f] = number->value;
        }
        PaletteCount& entry = input.entries[static_cast<size_t>(index)];
        // The pointers follow the field order R, G, B, so one loop clamps all three: -4 becomes 0
        // and 300 becomes 255. The flag collects this over the whole palette, giving one note
        // however many components were changed.
        int* const components[3] = {&entry.red, &entry.green, &entry.blue};
        for (size_t c = 0; c < 3; ++c) {
            const int64_t limited = std::clamp<int64_t>(values[c], 0, 255);
            clamped_component = clamped_component || limited != values[c];
            *components[c] = static_cast<int>(limited);
        }
        const int64_t count = values[3];
        // Counts act as weights in the clustering, so one out of range is refused rather than
        // altered. A saturated number lies outside these bounds too and needs no test of its own.
        if (count < 0 || count > std::numeric_limits<int32_t>::max()) {
            parse.error = line_label(line_number) + " (palette index " + std::to_string(index) + "): the count " +
                          quoted(fields[3]) + " is outside 0.." + std::to_string(std::numeric_limits<int32_t>::max());
            return parse;
        }
        entry.count = count;
    }
    // Blank lines after the palette are accepted, including one that holds just the 0x1A mark.
    for (size_t line_number = PALETTE_SIZE + 2; line_number <= lines.size(); ++line_number) {
        if (!split_fields(lines[line_number - 1]).empty()) {
            parse.error = line_label(line_number) + " follows the " + std::to_string(PALETTE_SIZE) +
                          " palette lines but is not empty: " + quoted(lines[line_number - 1]);
            return parse;
        }
    }
    if (clamped_component) {
        input.notes.push_back(std::string("colour components outside 0..255 were taken as the nearer of 0 and 255"));
    }
    // Set only here, after every check; after an early return the input may be partly filled, so
    // callers must test ok before using it.
    parse.ok = true;
    return parse;
}
