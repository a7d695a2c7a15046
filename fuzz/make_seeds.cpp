// Writes the seed corpora of the fuzz targets: small valid files made with
// the project's own writers and hand-made broken ones, each a few hundred
// bytes to a few kilobytes. `tavro_fuzz_seeds FOLDER` writes FOLDER/<target>/.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pcx_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// main() sets this from the command line before it calls a seed function; put() reads it for each
// file it writes.
std::filesystem::path corpus_root;

// Creates the target's folder when it isn't there yet and writes the bytes unchanged. A file of
// the same name is replaced, so names have to be unique within a target: a second seed under the
// same name would leave only the later one.
void put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const auto folder = corpus_root / target;
    std::filesystem::create_directories(folder);
    // Binary mode keeps the line ends as each seed spells them, which matters to the seeds that
    // mix CRLF, LF and lone CR.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the text by its length, so a NUL byte inside it reaches the file; the "nul-byte" seed
// depends on that.
void put(const std::string& target, const std::string& name, const std::string& text)
{
    put(target, name, Bytes(text.begin(), text.end()));
}

// ---- pcx_image: 8 bytes of how the image is looked at, then the file.

struct Look {
    uint8_t ega = 0, zoom = 0, column = 0, row = 0;
    std::array<uint8_t, 4> keys{15, 15, 15, 15};  // 15: no key
};

void put_image(const std::string& name, const Look& look, const Bytes& file)
{
    // The look goes in as eight single bytes ahead of the file, in this order. A seed given `{}`
    // as its look starts with 0 0 0 0 15 15 15 15, that is, with no keys.
    Bytes bytes = {look.ega, look.zoom, look.column, look.row, look.keys[0], look.keys[1], look.keys[2], look.keys[3]};
    bytes.insert(bytes.end(), file.begin(), file.end());
    put("pcx_image", name, bytes);
}

// Stripes `run` pixels wide that shift every two rows; the colours cycle
// through the first `colours` palette indices.
IndexedImage pattern_image(int width, int height, int colours, int run = 3)
{
    IndexedImage image{width, height, {}, {}};
    // `colours` must lie in 1..256 and `run` must not be 0, since both divide. With 200 colours
    // and runs of 3, the pixel at column 4, row 2 is (1 * 7 + 1 * 5) % 200 = 12. With one colour
    // the image is flat.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.pixels.push_back(static_cast<uint8_t>(((c / run) * 7 + (r / 2) * 5) % colours));
    // The cast keeps the low byte, so 7 * 37 = 259 is stored as 3.
    for (size_t i = 0; i < image.palette.size(); ++i)
        image.palette[i] = static_cast<uint8_t>(i * 37);
    return image;
}

// A header from the writer and then hand-made encoded bytes.
Bytes raw_image(int width, int height, int bytes_per_line, const Bytes& data)
{
    // The data follows the header exactly as given, with nothing checked against the size the
    // header states and no palette added. That lets a caller state one size and supply bytes for
    // another.
    PcxWriteOptions options;
    options.bytes_per_line = bytes_per_line;
    const auto header = make_pcx_header(width, height, options);
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Overwrites a 16-bit little-endian header field: 0x7FFE becomes the bytes FE 7F. The file must
// already reach past offset + 1. The offsets used below are 4 for xmin, 8 for xmax and 66 for
// bytes per line.
void set_field(Bytes& file, size_t offset, int value)
{
    file[offset] = static_cast<uint8_t>(value & 0xFF);
    file[offset + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
}

// The valid images come first, each with its own look and keys, then data that ends early or
// overruns, then damaged headers. The damaged ones start from a good header and change as little
// as possible, so that one rule at a time is broken.
void image_seeds()
{
    // Key numbers: 0 Space, 1 +, 2 -, 3 Home, 4 Up, 5 PgUp, 6 Left, 7 Right,
    // 8 End, 9 Down, 10 PgDn, 11 Ctrl+End, 12 Ctrl+PgDn, 13 Ctrl+Home, 14 Ctrl+PgUp.
    // Zoom numbers: 0 is 1, 1 is 2, 2 is 3, 6 is 16, 7 is 1/2, 13 is 1/128, 14 is 2.5, 17 is 0.85.
    put_image("valid-odd-width", {0, 0, 0, 0, {1, 7, 9, 2}}, encode_pcx(pattern_image(37, 23, 200)));
    put_image("valid-one-pixel", {0, 6, 0, 0, {11, 2, 0, 15}}, encode_pcx(pattern_image(1, 1, 2)));
    put_image("valid-wide", {0, 7, 100, 0, {12, 8, 14, 3}}, encode_pcx(pattern_image(700, 2, 4)));
    put_image("valid-tall", {0, 13, 0, 120, {10, 5, 4, 9}}, encode_pcx(pattern_image(2, 600, 4)));
    put_image("ega-screen", {1, 14, 250, 236, {1, 1, 11, 13}}, encode_pcx(pattern_image(45, 31, 256)));
    put_image("magnify-three", {0, 2, 234, 234, {7, 9, 2, 2}}, encode_pcx(pattern_image(90, 70, 60, 10)));
    put_image("zoom-085", {0, 17, 10, 10, {1, 2, 2, 12}}, encode_pcx(pattern_image(260, 180, 30, 40)));
    put_image("far-reduction", {0, 26, 248, 249, {1, 0, 8, 11}}, encode_pcx(pattern_image(300, 8, 9)));

    // 13 pixels in a line of 50 bytes leave 37 bytes of padding. 0x77 is 119, outside the 16
    // indices of the pattern, so padding taken for pixels would stand out.
    PcxWriteOptions padded;
    padded.bytes_per_line = 50;
    padded.padding_value = 0x77;
    put_image("padded-lines", {0, 6, 0, 0, {8, 11, 0, 15}}, encode_pcx(pattern_image(13, 9, 16), padded));
    PcxWriteOptions crossing;
    crossing.runs_cross_rows = true;
    // One colour makes 480 equal pixels. A PCX run holds at most 63 of them, and rows are 40 wide,
    // so runs allowed to go on past a row's end do so here.
    IndexedImage flat = pattern_image(40, 12, 1);
    put_image("runs-cross-rows", {0, 1, 0, 0, {9, 9, 2, 15}}, encode_pcx(flat, crossing));
    PcxWriteOptions six_bit;
    // Takes the place of 12, the usual marker byte ahead of a 256-colour PCX palette.
    six_bit.palette_marker = 10;
    put_image("palette-6-bit", {0, 0, 0, 0, {15, 15, 15, 15}}, encode_pcx(pattern_image(8, 8, 256), six_bit));
    PcxWriteOptions no_palette;
    no_palette.include_palette = false;
    put_image("no-palette", {1, 0, 0, 0, {2, 15, 15, 15}}, encode_pcx(pattern_image(20, 20, 64), no_palette));
    PcxWriteOptions version_3;
    version_3.version = 3;
    put_image("version-3", {0, 0, 0, 0, {15, 15, 15, 15}}, encode_pcx(pattern_image(16, 4, 16), version_3));
    // ymin 65000 and 30 rows put ymax at 65029, above the signed 16-bit range. Read as signed they
    // are -536 and -507, and the difference still gives 30 rows, so the size has to come from the
    // two corners together.
    PcxWriteOptions moved;
    moved.xmin = 1000;
    moved.ymin = 65000;
    put_image("header-origin", {0, 0, 5, 5, {15, 15, 15, 15}}, encode_pcx(pattern_image(30, 30, 5), moved));

    // Encoded data that ends early: inside a run, after a count byte, at once.
    Bytes cut = encode_pcx(pattern_image(64, 40, 3), no_palette);
    cut.resize(cut.size() / 2);
    // 0xC5 announces a run of five pixels, but the file ends before the byte with their value.
    cut.push_back(0xC5);
    put_image("ends-after-count-byte", {0, 0, 0, 0, {9, 10, 11, 15}}, cut);
    // The header states 50 x 50 pixels and no encoded byte follows it.
    put_image("header-only", {0, 7, 0, 0, {1, 1, 1, 1}}, raw_image(50, 50, 50, {}));
    // Runs of zero pixels and runs of 63 that carry far past the rows.
    put_image("empty-runs", {0, 0, 0, 0, {15, 15, 15, 15}},
              raw_image(4, 4, 4, {0xC0, 0x11, 0xC0, 0x22, 0xC1, 0x33, 0xC0, 0xC0, 0x05, 0x06}));
    // The image has 27 pixels, and the first pair, 0xFF 0x44, is already a run of 63. The last
    // 0xFF is a count byte with no value after it.
    put_image("long-runs", {0, 1, 0, 0, {10, 15, 15, 15}},
              raw_image(3, 9, 3, {0xFF, 0x44, 0xFF, 0x45, 0xC2, 0x46, 0x47, 0xFF}));
    // A tall image of very little data: most rows are missing.
    put_image("tall-no-data", {0, 10, 0, 190, {10, 11, 1, 1}}, raw_image(5, 30000, 6, {0x01, 0x02, 0xC3, 0x09}));

    // Refused headers: not a PCX file, cut short, sizes below 1, bytes per
    // line below the width, sizes that wrap in 16 bits.
    Bytes not_pcx = encode_pcx(pattern_image(4, 4, 4));
    // The first byte of a PCX file is 0x0A.
    not_pcx[0] = 0x0B;
    put_image("not-pcx", {}, not_pcx);
    Bytes short_header = encode_pcx(pattern_image(4, 4, 4));
    // A PCX header takes 128 bytes, so this one lacks its last 28.
    short_header.resize(100);
    put_image("header-cut-short", {}, short_header);
    Bytes reversed = raw_image(10, 10, 10, {0x01, 0x02});
    set_field(reversed, 8, 0);  // xmax below xmin
    // With xmin 5 and xmax 0 the width comes to 0 - 5 + 1 = -4.
    set_field(reversed, 4, 5);
    put_image("width-below-one", {}, reversed);
    Bytes narrow = raw_image(10, 10, 10, {0x01, 0x02});
    // 9 bytes a line for 10 pixels: one byte too few.
    set_field(narrow, 66, 9);
    put_image("line-below-width", {}, narrow);
    Bytes wrapped = raw_image(10, 10, 10, {0x01, 0x02});
    set_field(wrapped, 4, 0x8000);  // xmin -32768, xmax 32767: the width wraps to 0
    set_field(wrapped, 8, 0x7FFF);
    put_image("width-wraps", {}, wrapped);
    // The data is a single run of one pixel, so nearly the whole of the first 32767-byte line is
    // missing, and the other nine with it.
    Bytes widest = raw_image(10, 10, 10, {0xC1, 0x02});
    set_field(widest, 8, 0x7FFE);  // width 32767, as many bytes a line
    set_field(widest, 66, 0x7FFF);
    put_image("widest-line", {0, 13, 255, 0, {8, 12, 1, 1}}, widest);
    Bytes tiny = Bytes{0x0A};
    put_image("one-byte", {}, tiny);
    // The target's input is still eight bytes long, as put_image() writes the look ahead of the
    // empty file.
    put_image("empty", {}, Bytes{});
}

// ---- editor_files: tavro.cfg, tavro.etl, tavro.pr1, with their Russian
// markers in code page 866, the program's, and a few in UTF-8, which the
// readers must pass over.

// CP866 bytes of the Russian letters used in the markers.
std::string cp866(const std::string& utf8)
{
    // Takes characters of one or two UTF-8 bytes only, and a lead byte must have its second byte
    // after it. A two-byte character outside the two ranges below becomes '?'.
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i++];
            continue;
        }
        // Five bits of the lead byte and six of the next: D0 9D gives 0x400 + 0x1D = U+041D, which
        // the first range turns into 0x8D.
        const char32_t cp = static_cast<char32_t>((lead & 0x1F) << 6 | (static_cast<uint8_t>(utf8[i + 1]) & 0x3F));
        i += 2;
        // А..п are 0x80..0xAF, р..я 0xE0..0xEF, Ё 0xF0, ё 0xF1.
        if (cp >= 0x410 && cp <= 0x43F)
            out += static_cast<char>(0x80 + (cp - 0x410));
        else if (cp >= 0x440 && cp <= 0x44F)
            out += static_cast<char>(0xE0 + (cp - 0x440));
        else
            out += '?';
    }
    return out;
}

// Expects bare LF line ends; text that already had CRLF would come out with two CRs. It works on
// bytes, so it suits CP866 and UTF-8 text alike: in neither does a Cyrillic letter contain the
// byte 0x0A.
std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// For the seeds with markers the readers know. The seeds with UTF-8 markers call put() with crlf()
// alone and so skip the conversion.
void editor_seed(const std::string& name, const std::string& utf8_text)
{
    put("editor_files", name, crlf(cp866(utf8_text)));
}

std::string result_file(int count, int colour_lines, const std::vector<std::string>& category_lines)
{
    std::string text = std::to_string(count) + "\n";
    for (int k = 0; k < colour_lines; ++k)
        text += std::to_string(k * 3 % 256) + ".500000 " + std::to_string(k * 7 % 256) + ".000000 " +
                std::to_string(255 - k % 256) + ".250000\n";
    for (const auto& line : category_lines)
        text += line + "\n";
    return text;
}

// The target gives its input to the readers of all three files, so a seed written as one kind of
// file is also read as the other two.
void editor_seeds()
{
    const std::string config = "Настройки\n[Начальное колич. классов]\n12\n[Колич. эталонов]\n5\n";
    editor_seed("config", config);
    put("editor_files", "config-utf8-markers", crlf(config));
    // The marker is the last line, so the number expected after it is missing.
    editor_seed("config-values-missing", "[Колич. эталонов]\n");
    // Both numbers lie outside the signed 16-bit range of -32768 to 32767.
    editor_seed("config-large-values", "[Начальное колич. классов]\n99999999\n[Колич. эталонов]\n-40000\n");
    // The first marker begins 75 characters into its line, a line of 200 dashes follows, and the
    // last marker ends the file without a line end or a value.
    editor_seed("config-long-line",
                std::string(75, 'x') + "[Колич. эталонов]\n7\n" + std::string(200, '-') + "\n[Начальное колич. классов]");

    // Four colour lines match the count of 4; the `//` line among them is not a colour.
    const std::string etalons = "//  дата:  01/02/03,  время:  04:05:06\n[Число классов]\n 4\n\n[RGB-координаты]\n"
                                "200.0,  10.0,  10.0\n// вода\n 20.0,  40.0, 200.0\n0, 255, 0\n128.5, 128.5, 128.5\n";
    editor_seed("etalons", etalons);
    put("editor_files", "etalons-utf8-markers", crlf(etalons));
    // Announces 40 colours and gives five lines. 1e39 is beyond the range of a float, 4294967296
    // is 2^32, the fourth line has one number instead of three and the last has only commas.
    editor_seed("etalons-odd-values",
                "[Число классов]\n 40\n[RGB-координаты]\nnan, inf, -inf\n1e39, -1e39, 4294967296\n-4, 260, 3.99\n"
                "12\n, , ,\n");
    // The colour marker stands where the count should be.
    editor_seed("etalons-count-then-colours", "[Число классов]\n[RGB-координаты]\n1, 2, 3\n");
    editor_seed("etalons-negative-count", "[Число классов]\n-3\n[RGB-координаты]\n1, 2, 3\n");
    editor_seed("etalons-no-colour-marker", "[Число классов]\n3\n1, 2, 3\n");

    std::vector<std::string> categories;
    for (int i = 0; i < 256; ++i)
        categories.push_back(std::to_string(i % 3 + 1));
    put("editor_files", "result", crlf(result_file(3, 3, categories)));
    // The eight forms repeat over 256 lines. Against a count of 5, "0", "-7" and "81" are out of
    // range, the 20-digit number does not fit in 64 bits, "abc" and the empty line are no numbers,
    // and " 2" and "+3" are valid values in an unusual spelling.
    std::vector<std::string> odd;
    for (int i = 0; i < 256; ++i) {
        const char* const forms[] = {"0", "-7", "81", "99999999999999999999", "abc", "", " 2", "+3"};
        odd.emplace_back(forms[i % 8]);
    }
    put("editor_files", "result-odd-categories", crlf(result_file(5, 5, odd)));
    put("editor_files", "result-above-table", result_file(90, 90, {"90", "1", "85"}));
    put("editor_files", "result-negative-count", result_file(-5, 0, {"1", "2", "3"}));
    // 32767 is the largest signed 16-bit value; four colours follow and no categories.
    put("editor_files", "result-huge-count", result_file(32767, 4, {}));
    // The file ends inside the second colour, after two of its three numbers.
    put("editor_files", "result-cut-short", std::string("7\n1.0 2.0 3.0\n4.0 5"));
    // There is no LF in this text, so a reader that ends lines only at LF sees one line.
    put("editor_files", "lone-cr", std::string("3\r1 2 3\r\r\r[\r"));
}

// ---- histogram_file: tavro.pro, compact and in the program's own layout.

std::string histogram(const std::string& first_line, int lines, int distinct, bool grey, const char* line_end = "\n")
{
    std::string text = first_line + line_end;
    for (int i = 0; i < lines; ++i) {
        const int k = i % distinct;
        // The colours repeat after `distinct` lines. Red alone repeats after 64, and the step in
        // green then keeps the colours apart: k = 0 gives 0 0 0 and k = 64 gives 0 80 0, so up to
        // 256 differ. Greys have no such step and differ only up to 64.
        const int r = k * 4 % 256, g = grey ? r : k / 64 * 80, b = grey ? r : k * 52 % 256;
        text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
                std::to_string(i * 13 % 1000) + line_end;
    }
    return text;
}

// A well-formed seed is the category limit on the first line, then 256 lines of red, green, blue
// and count.
void histogram_seeds()
{
    put("histogram_file", "sixteen-colours", histogram("8", 256, 16, false));
    put("histogram_file", "greys", histogram("5", 256, 40, true));
    put("histogram_file", "all-distinct-80", histogram("80", 256, 256, false));
    put("histogram_file", "one-category", histogram("1", 256, 7, false));
    // 0x1A is the DOS end-of-file mark; line ends of both kinds follow it.
    put("histogram_file", "crlf-and-eof-mark", histogram("10", 256, 12, false, "\r\n") + "\x1A\r\n\n");
    // Tabs and double blanks separate the numbers here. The remainders by 5 and by 3 combine to 15
    // different colours, each with a count of 0.
    std::string zeros = "6\n";
    for (int i = 0; i < 256; ++i)
        zeros += std::to_string(i % 5 * 60) + "\t" + std::to_string(i % 3 * 100) + " 0  0\n";
    put("histogram_file", "all-counts-zero", zeros);
    put("histogram_file", "categories-out-of-range", histogram("999999999999999999999", 256, 30, false));
    // substr(2) drops the "x" line of the generated text, so that its 255 lines and the one
    // written by hand make 256. 2147483647 is the largest count the target accepts from the
    // parser; the count-too-large seed goes one above it.
    put("histogram_file", "components-clamped", "-3\n300 -5 +7 2147483647\n" + histogram("x", 255, 9, false).substr(2));
    put("histogram_file", "one-line-short", histogram("4", 255, 9, false));
    put("histogram_file", "extra-line", histogram("4", 256, 9, false) + "1 2 3 4\n");
    put("histogram_file", "count-too-large", "4\n1 2 3 2147483648\n" + histogram("x", 255, 9, false).substr(2));
    // The length of 11 is given because a string built from the literal alone would end at the
    // NUL.
    put("histogram_file", "nul-byte", std::string("4\n1 2\0 3 4\n", 11));
    put("histogram_file", "empty", std::string());
}

// ---- input_script

void script_seeds()
{
    put("input_script", "every-command",
        "# every command once\n"
        "key Enter Esc Space Tab Backspace F1 F10 F11 F12 Up Down Left Right Home End PgUp PgDn Ins Del\n"
        "key Ctrl+Home Ctrl+End Ctrl+PgUp Ctrl+PgDn   # a comment\n"
        "type Привет, мир! #not a comment\n"
        "byte 0 13 255\n"
        "mouse 639 199 7\n"
        "click 39 24\n"
        "screenshot shot.png\n"
        "text screen.txt\r\n"
        "   \t\n");
    put("input_script", "bad-key", "key Enter\nkey Ctrl+F1\n");
    // One above the largest value of a byte.
    put("input_script", "bad-byte", "byte 256\n");
    // The first line has a third number one above the 7 used in every-command; the second line has
    // no third number.
    put("input_script", "bad-mouse", "mouse 1 2 8\nmouse 1 2\n");
    // The first number does not fit in 32 bits. 1073741824 is 2^30, which fits, though twice as
    // much no longer fits a signed 32-bit integer. The last line tries a plus sign and a
    // hexadecimal spelling.
    put("input_script", "mouse-numbers", "mouse -99999999999 2 1\nclick 1073741824 5\nmouse +1 0x10 1\n");
    put("input_script", "type-nothing", "type \ntype\n");
    put("input_script", "type-not-cp866", "type 日本\n");
    // Three kinds of bad UTF-8: a lead byte without its continuation byte, the surrogate U+D800,
    // and U+110000, one past the last code point.
    put("input_script", "type-broken-utf8", std::string("type \xC3(\xED\xA0\x80\xF4\x90\x80\x80\n"));
    put("input_script", "unknown-verb", "jump 3\n");
    put("input_script", "no-file-name", "screenshot   \n");
}

// ---- console_font: PSF1 and PSF2 fonts and broken ones.

void append_le32(Bytes& bytes, uint32_t value)
{
    // Lowest byte first: 32 is written as 20 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Covers code points up to U+FFFF, in one to three bytes. U+0301 becomes CC 81 and U+2500 becomes
// E2 94 80.
void append_utf8(Bytes& bytes, char32_t cp)
{
    if (cp < 0x80) {
        bytes.push_back(static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
        bytes.push_back(static_cast<uint8_t>(0xC0 | cp >> 6));
        bytes.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        bytes.push_back(static_cast<uint8_t>(0xE0 | cp >> 12));
        bytes.push_back(static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)));
        bytes.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// PSF1: 256 glyphs of `height` rows; mode 2 with a table mapping glyph g to
// U+0020 + g (and glyph 1 also to a sequence).
Bytes psf1(uint8_t mode, uint8_t height, bool table)
{
    Bytes font = {0x36, 0x04, mode, height};
    // Bit 0 of the mode doubles the number of glyphs. `table` is a separate argument, so the
    // caller has to keep it in step with the mode, or part them on purpose.
    const int glyphs = (mode & 1) ? 512 : 256;
    for (int g = 0; g < glyphs; ++g)
        for (int r = 0; r < height; ++r)
            font.push_back(static_cast<uint8_t>(g * 17 + r));
    if (table) {
        for (int g = 0; g < glyphs; ++g) {
            const uint16_t cp = static_cast<uint16_t>(0x20 + g);
            font.push_back(static_cast<uint8_t>(cp));
            font.push_back(static_cast<uint8_t>(cp >> 8));
            // Glyph 1 stands for "!" and also for a sequence: 0xFFFE opens it, then come "A" and
            // the combining acute accent.
            if (g == 1) {
                for (const uint16_t v : {uint16_t{0xFFFE}, uint16_t{0x0041}, uint16_t{0x0301}}) {
                    font.push_back(static_cast<uint8_t>(v));
                    font.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
            // 0xFFFF ends each glyph's entry, including those with a single code point.
            font.push_back(0xFF);
            font.push_back(0xFF);
        }
    }
    return font;
}

Bytes psf2(uint32_t glyphs, uint32_t width, uint32_t height, bool table, uint32_t header_size = 32)
{
    // Each row takes whole bytes: a width of 12 needs 2, so a 12 x 10 glyph takes 20 bytes.
    const uint32_t bytes_per_row = (width + 7) / 8;
    Bytes font = {0x72, 0xB5, 0x4A, 0x86};
    append_le32(font, 0);
    append_le32(font, header_size);
    append_le32(font, table ? 1 : 0);
    append_le32(font, glyphs);
    append_le32(font, bytes_per_row * height);
    append_le32(font, height);
    append_le32(font, width);
    // The eight fields above fill 32 bytes. A larger header_size pads with zeros up to where the
    // glyphs begin; a smaller one would cut fields off.
    font.resize(header_size, 0);
    for (uint32_t i = 0; i < glyphs * bytes_per_row * height; ++i)
        font.push_back(static_cast<uint8_t>(i * 29));
    if (table) {
        for (uint32_t g = 0; g < glyphs; ++g) {
            append_utf8(font, 0x410 + g);
            append_utf8(font, 0x2500 + g);
            if (g == 0) {
                // 0xFE opens a sequence and 0xFF ends the glyph's entry. Neither byte occurs in
                // valid UTF-8, so they cannot be mistaken for part of a character.
                font.push_back(0xFE);
                append_utf8(font, 'e');
                append_utf8(font, 0x301);
            }
            font.push_back(0xFF);
        }
    }
    return font;
}

void font_seeds()
{
    put("console_font", "psf1-8-table", psf1(2, 8, true));
    put("console_font", "psf1-6-plain", psf1(0, 6, false));
    put("console_font", "psf1-sequences-only", psf1(4, 4, true));
    Bytes psf1_cut = psf1(2, 8, true);
    // The last entry is a 2-byte code point and the 2-byte end mark, so one byte of that code
    // point is left.
    psf1_cut.resize(psf1_cut.size() - 3);
    put("console_font", "psf1-table-cut-short", psf1_cut);
    put("console_font", "psf1-height-0", Bytes{0x36, 0x04, 0x02, 0x00, 0x01});
    // Mode 3 has bit 0 set: 512 glyphs of 16 rows need 8192 bytes, and two are there.
    put("console_font", "psf1-512-cut-short", Bytes{0x36, 0x04, 0x03, 0x10, 0x01, 0x02});
    put("console_font", "psf2-8x14-table", psf2(16, 8, 14, true));
    put("console_font", "psf2-12x10-plain", psf2(10, 12, 10, false, 40));
    Bytes psf2_cut = psf2(16, 8, 14, true);
    // Removes the 0xFF that ends the last glyph's entry.
    psf2_cut.pop_back();
    put("console_font", "psf2-table-cut-short", psf2_cut);
    Bytes bad_utf8 = psf2(2, 8, 8, true);
    // The table begins after the 32-byte header and two glyphs of 8 bytes.
    bad_utf8[32 + 16] = 0xC0;  // an overlong start in glyph 0's entry
    put("console_font", "psf2-bad-utf8", bad_utf8);
    Bytes big_header = psf2(2, 8, 8, false);
    // Offset 8 is the low byte of the header size, which grows from 32 to 255 in a file of 48
    // bytes.
    big_header[8] = 0xFF;
    put("console_font", "psf2-header-past-end", big_header);
    Bytes mismatch = psf2(2, 9, 8, false);
    mismatch[20] = 9;  // 9 bytes a glyph for 9 x 8 pixels (16 needed)
    put("console_font", "psf2-char-size-mismatch", mismatch);
    Bytes many = psf2(1, 8, 8, false);
    // Offset 16 starts the glyph count, lowest byte first: 1 + 0x10000 = 65537, with data for one
    // glyph.
    many[16] = 0x01;  // 65537 glyphs
    many[18] = 0x01;
    put("console_font", "psf2-too-many-glyphs", many);
    put("console_font", "too-short", Bytes{0x72, 0xB5});
    put("console_font", "not-a-font", Bytes{0x1F, 0x8B, 0x08, 0x00, 0x00});
}

// ---- export_reading: three parts, each a 2-byte little-endian length and
// that many bytes (tavro.pr1, the image's world file, its .prj), then the
// PCX file.

std::string export_result(int count, const std::vector<int>& categories)
{
    // Colour k is k * 10, k * 20 + 0.5, k * 30, so colour 2 reads "20.000000 40.500000 60.000000".
    std::string text = std::to_string(count) + "\r\n";
    for (int k = 0; k < count; ++k)
        text += std::to_string(k * 10) + ".000000 " + std::to_string(k * 20) + ".500000 " + std::to_string(k * 30) +
                ".000000\r\n";
    for (const int category : categories)
        text += std::to_string(category) + "\r\n";
    return text;
}

// Category numbers run from 1 to `count` and start over. `count` must be at least 1, as it
// divides.
std::vector<int> cycling_categories(int count, size_t lines = 256)
{
    std::vector<int> categories;
    for (size_t i = 0; i < lines; ++i)
        categories.push_back(static_cast<int>(i % static_cast<size_t>(count)) + 1);
    return categories;
}

// Writes the parts in the order in which the target takes them off again. A part must stay below
// 65536 bytes, because its length has 16 bits. An empty world file or .prj makes the target remove
// that file, not write an empty one.
void put_export(const std::string& name, const std::string& result, const Bytes& image,
                const std::string& world_file = "", const std::string& crs = "")
{
    Bytes bytes;
    for (const std::string* part : {&result, &world_file, &crs}) {
        bytes.push_back(static_cast<uint8_t>(part->size() & 0xFF));
        bytes.push_back(static_cast<uint8_t>(part->size() >> 8));
        bytes.insert(bytes.end(), part->begin(), part->end());
    }
    bytes.insert(bytes.end(), image.begin(), image.end());
    put("export_reading", name, bytes);
}

void export_seeds()
{
    // With 7 colours the pattern's column term, a multiple of 7, drops out, so each row has one
    // index: 0, 0, 5, 5, 3.
    const Bytes image = encode_pcx(pattern_image(9, 5, 7));
    put_export("whole", export_result(3, cycling_categories(3)), image);
    PcxWriteOptions no_palette;
    no_palette.include_palette = false;
    Bytes cut = encode_pcx(pattern_image(9, 5, 7), no_palette);
    // Keeps the 128 bytes of the header and 12 after it.
    cut.resize(140);
    put_export("truncated-image", export_result(2, cycling_categories(2)), cut);
    PcxWriteOptions across;
    across.runs_cross_rows = true;
    put_export("runs-across-rows", export_result(4, cycling_categories(4)), encode_pcx(pattern_image(70, 3, 3, 40), across));
    PcxWriteOptions version3;
    version3.version = 3;
    put_export("version-3", export_result(1, cycling_categories(1)), encode_pcx(pattern_image(4, 4, 4), version3));
    PcxWriteOptions six_bit;
    six_bit.palette_marker = 10;
    put_export("palette-marker-10", export_result(2, cycling_categories(2)), encode_pcx(pattern_image(6, 6, 5), six_bit));
    put_export("result-ends-early", export_result(3, cycling_categories(3, 100)), image);
    std::vector<int> outside = cycling_categories(2);
    // The first category names a third class in a result that has two.
    outside[0] = 3;
    put_export("category-out-of-range", export_result(2, outside), image);
    put_export("result-empty", "", image);
    std::string long_line = export_result(2, cycling_categories(2));
    // The search finds the first category line, and + 2 steps over the line end before it, so the
    // blanks go in front of its "1" and the line becomes 91 characters long.
    long_line.insert(long_line.find("\r\n1\r\n") + 2, std::string(90, ' '));
    put_export("long-lines", long_line, image);
    // The six lines are in world file order, the last two giving the centre of the top left pixel.
    // With pixels of 2.5 the centre lies 1.25 inside the corner, which is therefore at 500000,
    // 6000000.
    const std::string world = "2.5\n0\n0\n-2.5\n500001.25\n5999998.75\n";
    const std::string utm =
        "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
        "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
        "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
        "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],AUTHORITY[\"EPSG\",\"32633\"]]";
    const std::string result = export_result(3, cycling_categories(3));
    put_export("georeferenced", result, image, world, utm);
    // The second and third numbers turn the image. Half a pixel back along both axes gives the
    // corner: 1000001.25 - (2 + 0.5) / 2 = 1000000 and 6999999.125 - (0.25 - 2) / 2 = 7000000.
    put_export("georeferenced-rotated", result, image, "2\r\n0.25\r\n0.5\r\n-2\r\n1000001.25\r\n6999999.125\r\n",
               "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
               "UNIT[\"degree\",0.0174532925199433]]");
    put_export("world-file-without-crs", result, image, world);
    // The sixth line, the y of the top left pixel, is missing.
    put_export("world-file-of-five-lines", result, image, "2.5\n0\n0\n-2.5\n500001.25\n", utm);
    put_export("world-file-with-a-word", result, image, "2.5\n0\nnought\n-2.5\n500001.25\n5999998.75\n", utm);
    put_export("prj-that-is-no-wkt", result, image, world, "EPSG:32633 is not WKT");
    put_export("crs-alone", result, image, "", utm);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // Has to come before the calls below, which build their paths from it. Their own order is
    // free, as each fills a different target's folder.
    corpus_root = argv[1];
    image_seeds();
    editor_seeds();
    histogram_seeds();
    script_seeds();
    font_seeds();
    export_seeds();
    return 0;
}
