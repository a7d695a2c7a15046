/*
 * Turns the bytes of a PSF1 or PSF2 font, taken from memory or read from a file through zlib, into
 * a ConsoleFont and finds glyph bitmaps in it. Both loaders hand the bytes to one parser, which
 * picks the format by its magic bytes. Each format checks its header, sets the sizes, copies the
 * glyph bits and then reads the Unicode table, if the header announces one, from right behind
 * them. Parsing steps return a problem as text, which the loaders prefix with the source; an empty
 * string means success.
 */
#include "psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cp866.h"

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr uint8_t PSF1_MODE_HAS_SEQUENCES = 0x04;
constexpr std::size_t PSF1_HEADER_SIZE = 4;
constexpr uint16_t PSF1_SEQUENCE_START = 0xFFFE;
constexpr uint16_t PSF1_ENTRY_END = 0xFFFF;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t PSF2_HEADER_SIZE = 32;
constexpr uint32_t PSF2_FLAG_HAS_TABLE = 0x01;
constexpr uint8_t PSF2_SEQUENCE_START = 0xFE;
constexpr uint8_t PSF2_ENTRY_END = 0xFF;

// Sizes are checked against these limits before they are multiplied or cast to int, so a glyph
// takes at most 8 * 64 = 512 bytes and no product of them can overflow.
constexpr uint32_t MAX_GLYPH_SIDE = 64;
constexpr uint32_t MAX_GLYPH_COUNT = 65536;
// Far above the largest font the limits above allow (32 MiB of glyphs plus
// its table); stops a gzip bomb from eating the memory.
constexpr std::size_t MAX_FONT_FILE_BYTES = 64u << 20;

// The caller makes sure that four bytes are there. Each byte is widened to unsigned first, because
// a uint8_t promotes to signed int, where a top byte of 0x80 or more would reach the sign bit. The
// bytes 10 01 00 00 (hex) give 0x0110, that is 272.
static uint32_t read_le32(std::span<const uint8_t> bytes, std::size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Copies the glyph table that starts at `start`; the caller has set the sizes
// and checked them against the limits. Returns a problem or "".
static std::string take_glyphs(std::span<const uint8_t> bytes, std::size_t start, ConsoleFont& font)
{
    const std::size_t glyph_size = static_cast<std::size_t>(font.height) * static_cast<std::size_t>(font.bytes_per_row);
    const std::size_t table_size = glyph_size * static_cast<std::size_t>(font.glyph_count);
    // Both parsers have checked that the header lies within the data, so `start` is not past the
    // end and the subtraction cannot wrap. 256 glyphs of 16 bytes need 4096 bytes from here on.
    if (bytes.size() - start < table_size) {
        return "glyph table cut short: " + std::to_string(font.glyph_count) + " glyphs of " +
               std::to_string(glyph_size) + " bytes need " + std::to_string(table_size) + " bytes, only " +
               std::to_string(bytes.size() - start) + " follow the header";
    }
    const auto table = bytes.subspan(start, table_size);
    font.glyph_bits.assign(table.begin(), table.end());
    return "";
}

static std::string table_cut_short(int glyph, int glyph_count)
{
    return "Unicode table cut short at glyph " + std::to_string(glyph) + " of " + std::to_string(glyph_count);
}

static std::string parse_psf1(std::span<const uint8_t> bytes, ConsoleFont& font)
{
    if (bytes.size() < PSF1_HEADER_SIZE) {
        return "PSF1 header cut short (" + std::to_string(bytes.size()) + " of 4 bytes)";
    }
    const uint8_t mode = bytes[2];
    const uint8_t char_size = bytes[3];
    if (char_size == 0) {
        return "glyph height is 0";
    }
    if (char_size > MAX_GLYPH_SIDE) {
        return "glyph height " + std::to_string(char_size) + " is beyond 64";
    }
    // PSF1 stores no width: glyphs are 8 pixels wide, one byte per row, so the header's byte count
    // of a glyph is also its height.
    font.width = 8;
    font.height = char_size;
    font.bytes_per_row = 1;
    font.glyph_count = (mode & PSF1_MODE_512) != 0 ? 512 : 256;
    if (std::string problem = take_glyphs(bytes, PSF1_HEADER_SIZE, font); !problem.empty()) {
        return problem;
    }

    // Fonts that announce only sequences still carry the whole table, which
    // is how the kernel's own tools read the mode byte too.
    if ((mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES)) == 0) {
        return "";
    }
    std::size_t at = PSF1_HEADER_SIZE + font.glyph_bits.size();
    for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
        // Sequences (a base character with combining marks) have no single
        // code point to look glyphs up by; the rest of the entry is skipped.
        bool in_sequence = false;
        for (;;) {
            // `at` never passes the end: take_glyphs has proved the glyph table is there, and each
            // step of 2 follows this check. The unsigned difference therefore cannot wrap, and a
            // table lacking its last end mark is reported instead of read past.
            if (bytes.size() - at < 2) {
                return table_cut_short(glyph, font.glyph_count);
            }
            // Table values are little-endian 16-bit code points: the bytes 41 04 (hex) give
            // 0x0441.
            const uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            at += 2;
            if (value == PSF1_ENTRY_END) {
                break;
            }
            if (value == PSF1_SEQUENCE_START) {
                in_sequence = true;
            } else if (!in_sequence) {
                font.glyph_of.emplace(value, glyph);
            }
        }
    }
    return "";
}

static std::string parse_psf2(std::span<const uint8_t> bytes, ConsoleFont& font)
{
    if (bytes.size() < PSF2_HEADER_SIZE) {
        return "PSF2 header cut short (" + std::to_string(bytes.size()) + " of 32 bytes)";
    }
    const uint32_t version = read_le32(bytes, 4);
    const uint32_t header_size = read_le32(bytes, 8);
    const uint32_t flags = read_le32(bytes, 12);
    const uint32_t length = read_le32(bytes, 16);
    const uint32_t char_size = read_le32(bytes, 20);
    const uint32_t height = read_le32(bytes, 24);
    const uint32_t width = read_le32(bytes, 28);
    if (version != 0) {
        return "PSF2 version " + std::to_string(version) + " is not known (only 0 is)";
    }
    if (header_size < PSF2_HEADER_SIZE) {
        return "PSF2 header size " + std::to_string(header_size) + " is below 32";
    }
    // Glyphs start at the header size the file states, so a header longer than 32 bytes is stepped
    // over. This check keeps that start within the data, as take_glyphs needs.
    if (header_size > bytes.size()) {
        return "PSF2 header size " + std::to_string(header_size) + " is beyond the end of the data (" +
               std::to_string(bytes.size()) + " bytes)";
    }
    if (width == 0 || height == 0 || length == 0) {
        return "zero size (glyphs " + std::to_string(width) + "x" + std::to_string(height) + ", " +
               std::to_string(length) + " of them)";
    }
    if (width > MAX_GLYPH_SIDE || height > MAX_GLYPH_SIDE) {
        return "glyph size " + std::to_string(width) + "x" + std::to_string(height) + " is beyond 64x64";
    }
    if (length > MAX_GLYPH_COUNT) {
        return std::to_string(length) + " glyphs is more than 65536";
    }
    // Rows are padded to whole bytes, so a width of 9 gives (9 + 7) / 8 = 2 bytes per row, and at
    // height 16 the header must state 32 bytes per glyph. The stated size has to agree because all
    // later offsets are computed from height and bytes_per_row.
    const uint32_t bytes_per_row = (width + 7) / 8;
    if (char_size != bytes_per_row * height) {
        return "glyph size " + std::to_string(char_size) + " bytes does not fit glyphs of " + std::to_string(width) +
               "x" + std::to_string(height) + " pixels (" + std::to_string(bytes_per_row * height) + " bytes)";
    }
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.bytes_per_row = static_cast<int>(bytes_per_row);
    font.glyph_count = static_cast<int>(length);
    if (std::string problem = take_glyphs(bytes, header_size, font); !problem.empty()) {
        return problem;
    }

    if ((flags & PSF2_FLAG_HAS_TABLE) == 0) {
        return "";
    }
    std::size_t at = header_size + font.glyph_bits.size();
    for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
        // An entry is UTF-8 (which never holds 0xFE or 0xFF) up to 0xFF;
        // from the first 0xFE on it lists sequences, which are skipped.
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != PSF2_ENTRY_END) {
            ++end;
        }
        if (end == bytes.size()) {
            return table_cut_short(glyph, font.glyph_count);
        }
        const std::string_view entry(reinterpret_cast<const char*>(bytes.data() + at), end - at);
        // Without a sequence mark find returns npos and substr keeps the whole entry. The mark is
        // cast to char so that it compares equal to the bytes of the view even where char is
        // signed. An empty entry is fine and leaves the glyph without a code point.
        const std::string_view singles = entry.substr(0, entry.find(static_cast<char>(PSF2_SEQUENCE_START)));
        for (std::size_t position = 0; position < singles.size();) {
            const Utf8Step step = decode_utf8(singles, position);
            if (!step.ok) {
                return "malformed UTF-8 in the Unicode table at glyph " + std::to_string(glyph);
            }
            font.glyph_of.emplace(step.code_point, glyph);
            position += step.length;
        }
        at = end + 1;
    }
    return "";
}

// Returns the problem with the data, or "" when `font` holds the font.
static std::string parse_console_font(std::span<const uint8_t> bytes, ConsoleFont& font)
{
    // The two-byte PSF1 magic is tested before the general length check, so a 3-byte PSF1 file
    // gets the more exact message about its header being cut short.
    if (bytes.size() >= 2 && bytes[0] == PSF1_MAGIC[0] && bytes[1] == PSF1_MAGIC[1]) {
        return parse_psf1(bytes, font);
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), PSF2_MAGIC, 4) == 0) {
        return parse_psf2(bytes, font);
    }
    if (bytes.size() < 4) {
        return "too short to be a console font (" + std::to_string(bytes.size()) + " bytes)";
    }
    return "not a PSF1 or PSF2 console font (unknown magic bytes)";
}

bool load_console_font_bytes(std::span<const uint8_t> bytes, ConsoleFont& font, std::string& error)
{
    // Parsing fills the font step by step and may fail halfway, for instance in the Unicode table.
    // Working on a local one keeps the caller's font whole until everything has succeeded.
    ConsoleFont loaded;
    if (std::string problem = parse_console_font(bytes, loaded); !problem.empty()) {
        error = "console font data: " + problem;
        return false;
    }
    font = std::move(loaded);
    return true;
}

struct GzFileCloser {
    void operator()(gzFile_s* file) const { gzclose(file); }
};

bool load_console_font(const std::string& path, ConsoleFont& font, std::string& error)
{
    const std::string where = "console font " + path + ": ";
    // gzread passes files that are not gzip through unchanged, so plain and
    // compressed fonts take the same road.
    std::unique_ptr<gzFile_s, GzFileCloser> file(gzopen(path.c_str(), "rb"));
    if (!file) {
        error = where + "cannot open: " + std::strerror(errno) + " (package console-setup-linux installed?)";
        return false;
    }
    std::vector<uint8_t> bytes;
    constexpr unsigned CHUNK = 1u << 16;
    for (;;) {
        const std::size_t old_size = bytes.size();
        bytes.resize(old_size + CHUNK);
        const int got = gzread(file.get(), bytes.data() + old_size, CHUNK);
        // Cuts the buffer back to what was really read, and drops the whole new chunk at the end
        // (0) or on an error (-1). A font of 70000 bytes arrives as 65536, then 4464, then 0.
        bytes.resize(old_size + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0) {
            break;
        }
        // Checked after each chunk on the unpacked size, so the buffer outgrows the limit by one
        // chunk at most.
        if (bytes.size() > MAX_FONT_FILE_BYTES) {
            error = where + "more than 64 MiB of data, not a console font";
            return false;
        }
    }
    // A gzip stream that ends early reads as a short file; only the error
    // state tells, so it is asked for explicitly.
    int status = Z_OK;
    // The message belongs to the open file, so it is copied into `error` before `file` closes on
    // return.
    const char* message = gzerror(file.get(), &status);
    if (status != Z_OK) {
        error = where + "cannot read: " + (status == Z_ERRNO ? std::strerror(errno) : message);
        return false;
    }
    ConsoleFont loaded;
    if (std::string problem = parse_console_font(bytes, loaded); !problem.empty()) {
        error = where + problem;
        return false;
    }
    font = std::move(loaded);
    return true;
}

const uint8_t* glyph_rows(const ConsoleFont& font, char32_t code_point)
{
    const auto found = font.glyph_of.find(code_point);
    if (found == font.glyph_of.end() || font.height <= 0 || font.bytes_per_row <= 0) {
        return nullptr;
    }
    const std::size_t glyph_size = static_cast<std::size_t>(font.height) * static_cast<std::size_t>(font.bytes_per_row);
    const int glyph = found->second;
    // The glyph must lie wholly inside glyph_bits, since ConsoleFont is a plain struct that can be
    // filled without the parsers. In an 8x16 font glyph 65 starts at byte 65 * 16 = 1040 and needs
    // 1056 bytes in all. The pointer returned goes into the font's own vector, so it holds only
    // while that font lives unchanged.
    if (glyph < 0 || glyph >= font.glyph_count ||
        (static_cast<std::size_t>(glyph) + 1) * glyph_size > font.glyph_bits.size()) {
        return nullptr;
    }
    return font.glyph_bits.data() + static_cast<std::size_t>(glyph) * glyph_size;
}

std::string console_font_path(std::string_view font_name)
{
    const char* variable = std::getenv("TAVRO_FONT_DIR");
    std::string directory = variable != nullptr && variable[0] != '\0' ? variable : "/usr/share/consolefonts";
    // Drops one trailing slash, so "/opt/fonts/" and "/opt/fonts" give the same path; a lone "/"
    // is kept.
    if (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory + "/" + std::string(font_name) + ".psf.gz";
}
