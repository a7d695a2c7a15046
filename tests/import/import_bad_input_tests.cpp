// Every input and output the importer refuses: one line on standard error naming the
// file and what is wrong, status 2 for the input and 3 for the output, and nothing left
// behind, neither the output nor a temporary file.
#include <sys/stat.h>
#include <unistd.h>
#include <tiffio.h>
#include <zlib.h>

#include <fstream>
#include <functional>

#include "case_name.h"
#include "import_runner.h"

namespace fs = std::filesystem;

namespace {

// A small good scan of each format, as the cases cut and break it.
std::vector<uint8_t> good_file(const fs::path& folder, const std::string& name)
{
    // The colours and the 64 x 48 size are fixed because expected messages depend on them: the
    // offset 9224 in the TiffHeaderOnly case is the 8 header bytes plus 64 x 48 pixels of 3 bytes.
    const ScanPicture picture = known_picture(grid_colours(48), 64, 48);
    // The "good-" prefix keeps this scratch file apart from the case's own scan.png or scan.tif,
    // which is written in the same folder afterwards.
    const std::string path = (folder / ("good-" + name)).string();
    // The ending alone picks the writer. Any name that matches none of the three becomes a JPEG,
    // so a mistyped ending yields JPEG bytes, not an error.
    if (name.ends_with(".png"))
        write_png_scan(path, picture, {});
    else if (name.ends_with(".tif"))
        write_tiff_scan(path, picture, {});
    else if (name.ends_with(".pcx"))
        write_pcx_scan(path, picture, {});
    else
        write_jpeg_scan(path, picture, {});
    std::vector<uint8_t> bytes = read_bytes(path);
    // The scratch file has to go: tests such as WrongCommandLines compare the folder with an exact
    // set of names.
    fs::remove(path);
    return bytes;
}

// The first `keep` bytes of a file. A `keep` past the end leaves the bytes whole; without the
// minimum, resize would pad them with zeros and the file would be damaged in another way than cut.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Writes four bytes, the highest first, as PNG stores its numbers: 100000 is 0x000186A0 and
// becomes 00 01 86 A0. The vector is not grown here, so the four bytes from `at` must already
// exist.
void put_big_endian(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A PNG whose header says `width` x `height`, its checksum made right again.
std::vector<uint8_t> png_sized(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    // The signature takes 8 bytes and the chunk's length 4, so the type IHDR stands at 12, the
    // width at 16, the height at 20 and the checksum at 29.
    put_big_endian(png, 16, width);
    put_big_endian(png, 20, height);
    // The checksum covers the type and the 13 header bytes, 17 from offset 12, and is taken after
    // both numbers are in place. With a stale one the reader would complain of the checksum and
    // the size check would never be reached.
    put_big_endian(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// A 64 x 48 PNG with its data stored, not compressed, and one pixel of its last row
// changed after it was written: the stream stays well formed, so only a checksum tells.
std::vector<uint8_t> png_with_a_stored_pixel_changed()
{
    constexpr uint32_t WIDTH = 64;
    constexpr uint32_t HEIGHT = 48;
    // Each row is a filter byte and 64 x 3 samples, 193 bytes, so the 48 rows make 9264.
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        rows.push_back(0); // no filter
        for (uint32_t i = 0; i < WIDTH * 3; ++i)
            rows.push_back(static_cast<uint8_t>(i * 5 + y));
    }
    // compressBound gives only an upper limit for the buffer; compress2 replaces stored_size with
    // the true length, and the resize after it drops the unused tail. Leaving that tail in would
    // put the Adler-32 somewhere other than the last four bytes, where the offset below expects
    // it.
    uLongf stored_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> stored(stored_size);
    // Level 0 copies the rows into stored blocks, so a sample can be changed in place without
    // upsetting any compressed code.
    compress2(stored.data(), &stored_size, rows.data(), static_cast<uLong>(rows.size()), 0);
    stored.resize(stored_size);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: length, type, data, checksum. `at` remembers where the chunk began, since
    // the vector grows while it is being built.
    const auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
        const size_t at = png.size();
        png.resize(at + 4);
        put_big_endian(png, at, static_cast<uint32_t>(data.size()));
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        png.resize(png.size() + 4);
        // The checksum starts at the type, four bytes past `at`, and leaves out the length; hence
        // data.size() + 4 bytes.
        put_big_endian(png, png.size() - 4, static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(data.size() + 4))));
    };
    // Thirteen bytes is the fixed size of IHDR. The last three stay zero: deflate, the standard
    // row filters, no interlacing.
    std::vector<uint8_t> header(13, 0);
    put_big_endian(header, 0, WIDTH);
    put_big_endian(header, 4, HEIGHT);
    header[8] = 8; // bits
    header[9] = 2; // RGB
    chunk("IHDR", header);
    // Taken before the IDAT chunk is added: its length and type will fill the next 8 bytes, so
    // this is where the first byte of `stored` will land.
    const size_t data_at = png.size() + 8;
    chunk("IDAT", stored);
    chunk("IEND", {});
    // Half a row before the stream's Adler-32: the middle of the last row.
    png[data_at + stored.size() - 4 - WIDTH * 3 / 2] ^= 0x40;
    // Both the chunk's checksum and the stream's Adler-32 were worked out before the byte was
    // flipped, so neither agrees with the data now. The case expects the message about the chunk's
    // checksum.
    return png;
}

// The 64 x 48 24-bit PCX with header bytes changed: {offset, value} pairs.
std::function<std::vector<uint8_t>(const fs::path&)> pcx_with(std::vector<std::pair<size_t, uint8_t>> changes)
{
    // The changes are captured by value because the returned function runs only when the test
    // makes its files, long after the table's temporaries are gone.
    return [changes](const fs::path& f) {
        std::vector<uint8_t> bytes = good_file(f, "x.pcx");
        // PCX numbers are two bytes, the low one first, and the width is xmax - xmin + 1. Setting
        // bytes 8 and 9 to 0xFF makes xmax -1, so with xmin 0 the width is 0; E0 B1 and 20 4E read
        // as -20000 and 20000, a width of 40001.
        for (const auto& [at, value] : changes)
            bytes[at] = value;
        return bytes;
    };
}

// A JPEG whose frame header says `height` rows.
std::vector<uint8_t> jpeg_with_height(std::vector<uint8_t> jpeg, uint16_t height)
{
    // Looks byte by byte for FF C0, the start of a baseline frame, from just after the two-byte
    // start marker. A JPEG with no such pair comes back unchanged, and the bound keeps the writes
    // inside the vector.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of sample precision, so the height
            // is at i + 5, high byte first: 40000 is 0x9C40 and is written as 9C 40.
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            break;
        }
    return jpeg;
}

// A grey TIFF by hand, `width` x `height`, with `bits` per sample and 8 data bytes.
std::vector<uint8_t> hand_tiff(uint32_t width, uint32_t height, uint16_t bits = 8, uint16_t format = 1)
{
    // "II" makes every number in the file little-endian; 42 marks a TIFF, and the 8 says the
    // directory follows this header at once.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // One directory entry as the table below gives it. The count is not held here, since each
    // entry has exactly one value.
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    // TIFF wants its entries in rising order of tag, so a new one belongs in its place, not at the
    // end. Type 3 is a 16-bit value and type 4 a 32-bit one.
    const std::vector<Entry> entries = {
        {256, 4, width}, {257, 4, height}, {258, 3, bits}, {259, 3, 1}, {262, 3, 1},
        {273, 4, 0},     {277, 3, 1},      {278, 4, height}, {279, 4, 8}, {339, 3, format},
    };
    // Header, entry count, ten entries of 12 bytes and the offset of the next directory: 8 + 2 +
    // 120 + 4 = 134. With 8 data bytes the file is 142 long, so cutting it to 140 leaves the 6
    // bytes that TiffCutInItsData reports.
    const size_t data_at = 8 + 2 + entries.size() * 12 + 4;
    const auto put16 = [&](uint32_t v) {
        t.push_back(static_cast<uint8_t>(v));
        t.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        // The count is a 32-bit number, written as a low half of 1 and a high half of 0.
        put16(1);
        put16(0);
        // Tag 273, the strip's offset, holds 0 in the table because data_at is known only once the
        // number of entries is.
        const uint32_t value = e.tag == 273 ? static_cast<uint32_t>(data_at) : e.value;
        // Low half first suits both types: a 16-bit value must sit in the first two bytes of the
        // field, and the zero half after it is padding.
        put16(value & 0xFFFF);
        put16(value >> 16);
    }
    // Four zero bytes for the next directory's offset: there is none.
    put16(0);
    put16(0);
    // Eight bytes are just enough for the shapes whose data could matter: 4 x 2 samples of 8 bits,
    // or 2 x 1 of 32.
    t.resize(t.size() + 8, 0x80);
    return t;
}

// One refusal: how to make its files, how to call the importer and what must come of it. `make`
// gets the folder as an argument because the table is built before any test has one.
struct BadCase {
    std::string name;
    std::function<void(const fs::path&)> make; // the files of the case
    std::string arguments;
    int status;
    std::string message; // the whole of standard error
    // Shell text handed to the run beside the arguments, such as a file-size limit or a change of
    // user; most rows leave it empty.
    std::string prefix = "";
};

// GoogleTest finds this through the type's own namespace and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// Turns a function that makes bytes into one that makes a file. The bytes are complete before
// write_bytes starts, so a scratch file used by good_file is gone by then.
std::function<void(const fs::path&)> file(const std::string& name, std::function<std::vector<uint8_t>(const fs::path&)> bytes)
{
    return [name, bytes](const fs::path& folder) { write_bytes((folder / name).string(), bytes(folder)); };
}

// The name does double duty: it is the file to write and, by its ending, the format to write it
// in.
std::function<void(const fs::path&)> good(const std::string& name)
{
    return file(name, [name](const fs::path& folder) { return good_file(folder, name); });
}

// Rows whose input is at fault expect status 2, rows whose output is at fault status 3. Texts in
// brackets are often the image library's own words, so a library that words them differently fails
// the row though the refusal still works.
std::vector<BadCase> bad_cases()
{
    // Writes a real, whole picture one pixel over the limit in one direction and one pixel thick
    // in the other: only its size can be the reason for refusal, and the file stays small.
    const auto big = [](int width, int height) {
        return [width, height](const fs::path& folder) {
            write_png_scan((folder / "scan.png").string(), known_picture(grid_colours(4), width, height), {});
        };
    };
    return {
        // The input.
        {"InputMissing", [](const fs::path&) {}, "scan.png out.pcx", 2, "tavro-import: scan.png: нет такого файла\n"},
        {"InputAFolder", [](const fs::path& f) { fs::create_directory(f / "scan.png"); }, "scan.png out.pcx", 2,
         "tavro-import: scan.png: это папка, а не изображение\n"},
        {"InputAPipe", [](const fs::path& f) { mkfifo((f / "scan.png").c_str(), 0600); }, "scan.png out.pcx", 2,
         "tavro-import: scan.png: не обычный файл (устройство или канал)\n"},
        {"InputADevice", [](const fs::path&) {}, "/dev/zero out.pcx", 2,
         "tavro-import: /dev/zero: не обычный файл (устройство или канал)\n"},
        {"InputEmpty", file("scan.png", [](const fs::path&) { return std::vector<uint8_t>{}; }), "scan.png out.pcx", 2,
         "tavro-import: scan.png: пустой файл\n"},
        {"InputNotAnImage", file("scan.png", [](const fs::path&) { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}; }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: не изображение PNG, TIFF, JPEG или PCX\n"},
        {"InputLikeNoFormat", file("scan.png", [](const fs::path&) { return std::vector<uint8_t>(200, 0x0A); }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: не изображение PNG, TIFF, JPEG или PCX\n"},
        {"PngSignatureOnly", file("scan.png", [](const fs::path& f) { return cut(good_file(f, "x.png"), 8); }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: PNG обрезан или повреждён (файл обрывается)\n"},
        {"PngCutInItsData", file("scan.png", [](const fs::path& f) {
             // Half the file keeps the signature and the header, so the reader starts on the
             // picture and runs out of data part way.
             const auto bytes = good_file(f, "x.png");
             return cut(bytes, bytes.size() / 2);
         }), "scan.png out.pcx", 2, "tavro-import: scan.png: PNG обрезан или повреждён (файл обрывается)\n"},
        {"PngDataCorrupt", file("scan.png", [](const fs::path& f) {
             auto bytes = good_file(f, "x.png");
             // The expected message depends on what this one byte happens to decode to. Changing
             // the picture, or how it is compressed, can bring a different complaint for the same
             // damage.
             bytes[bytes.size() / 2] ^= 0x55;
             return bytes;
         }), "scan.png out.pcx", 2, "tavro-import: scan.png: PNG обрезан или повреждён (bad adaptive filter value)\n"},
        {"PngPixelChangedInItsStoredData", file("scan.png", [](const fs::path&) { return png_with_a_stored_pixel_changed(); }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: PNG обрезан или повреждён (IDAT: CRC error)\n"},
        {"PngZeroWidth", file("scan.png", [](const fs::path& f) { return png_sized(good_file(f, "x.png"), 0, 48); }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: пустое изображение, размер 0 x 48\n"},
        {"PngTooWide", big(32768, 1), "scan.png out.pcx", 2,
         "tavro-import: scan.png: размер 32768 x 1 больше предела 32767 x 32767\n"},
        {"PngTooTall", big(1, 32768), "scan.png out.pcx", 2,
         "tavro-import: scan.png: размер 1 x 32768 больше предела 32767 x 32767\n"},
        {"PngSaysItIsHuge", file("scan.png", [](const fs::path& f) { return png_sized(good_file(f, "x.png"), 100000, 100000); }),
         "scan.png out.pcx", 2, "tavro-import: scan.png: размер 100000 x 100000 больше предела 32767 x 32767\n"},
        {"TiffHeaderOnly", file("scan.tif", [](const fs::path& f) { return cut(good_file(f, "x.tif"), 8); }),
         "scan.tif out.pcx", 2, "tavro-import: scan.tif: TIFF обрезан или повреждён (TIFFReadDirectory: Failed to read directory at offset 9224)\n"},
        {"TiffCutInItsData", file("scan.tif", [](const fs::path&) { return cut(hand_tiff(4, 2), 140); }),
         "scan.tif out.pcx", 2, "tavro-import: scan.tif: TIFF обрезан или повреждён (TIFFFillStrip: Read error at scanline 4294967295; got 6 bytes, expected 8)\n"},
        // The fax decoder reports the damage and would go on with rows made up.
        {"TiffCcittDataCorrupt", file("scan.tif", [](const fs::path& f) {
             // One bit a pixel and Group 4 coding, in which each row is coded against the row
             // above, so damage carries on into the rows after it.
             TiffVariant fax;
             fax.bits = 1;
             fax.photometric = PHOTOMETRIC_MINISWHITE;
             fax.compression = COMPRESSION_CCITTFAX4;
             const std::string p = (f / "fax.tif").string();
             write_tiff_scan(p, known_picture(grey_levels(1), 64, 48), fax);
             // Bytes 12 to 19 are overwritten below. They lie past the 8-byte header, so the
             // directory is still found and only the coded rows suffer.
             std::vector<uint8_t> bytes = read_bytes(p);
             fs::remove(p);
             for (size_t i = 12; i < 20; ++i)
                 bytes[i] = 0xFF;
             return bytes;
         }), "scan.tif out.pcx", 2,
         "tavro-import: scan.tif: TIFF обрезан или повреждён (Fax4Decode: Bad code word at line 46 of strip 0 (x 50))\n"},
        {"TiffZeroWidth", file("scan.tif", [](const fs::path&) { return hand_tiff(0, 2); }), "scan.tif out.pcx", 2,
         "tavro-import: scan.tif: TIFF обрезан или повреждён (TIFFReadDirectory: Cannot handle zero scanline size)\n"},
        {"TiffTooWide", file("scan.tif", [](const fs::path&) { return hand_tiff(32768, 1); }), "scan.tif out.pcx", 2,
         "tavro-import: scan.tif: размер 32768 x 1 больше предела 32767 x 32767\n"},
        {"TiffFloatSamples", file("scan.tif", [](const fs::path&) { return hand_tiff(2, 1, 32, 3); }),
         "scan.tif out.pcx", 2, "tavro-import: scan.tif: такой TIFF не читается (Sorry, can not handle images with 32-bit samples)\n"},
        {"JpegCutInItsData", file("scan.jpg", [](const fs::path& f) {
             // libjpeg treats an early end as a warning and fills in the missing rows, so this row
             // holds only if the importer turns that warning into a refusal.
             const auto bytes = good_file(f, "x.jpg");
             return cut(bytes, bytes.size() / 2);
         }), "scan.jpg out.pcx", 2, "tavro-import: scan.jpg: JPEG обрезан или повреждён (Premature end of JPEG file)\n"},
        {"JpegMarkersOnly", file("scan.jpg", [](const fs::path&) { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}; }),
         "scan.jpg out.pcx", 2, "tavro-import: scan.jpg: JPEG обрезан или повреждён (JPEG datastream contains no image)\n"},
        {"JpegZeroHeight", file("scan.jpg", [](const fs::path& f) { return jpeg_with_height(good_file(f, "x.jpg"), 0); }),
         "scan.jpg out.pcx", 2, "tavro-import: scan.jpg: пустое изображение, размер 64 x 0\n"},
        {"JpegTooTall", file("scan.jpg", [](const fs::path& f) { return jpeg_with_height(good_file(f, "x.jpg"), 40000); }),
         "scan.jpg out.pcx", 2, "tavro-import: scan.jpg: размер 64 x 40000 больше предела 32767 x 32767\n"},
        {"PcxHeaderCut", file("old.pcx", [](const fs::path& f) { return cut(good_file(f, "x.pcx"), 60); }),
         "old.pcx out.pcx", 2, "tavro-import: old.pcx: PCX обрезан или повреждён (файл короче заголовка)\n"},
        // One colour, (12, 20, 36): each plane's 64 bytes are a run of 63 and a single
        // byte, 3 bytes, so 9 a row; 100 bytes of data end in row 12.
        {"PcxCutInItsData", file("old.pcx", [](const fs::path&) {
             // The 128 is the PCX header. Eleven rows take 99 bytes, so the hundredth byte begins
             // the twelfth, and the message counts rows from one.
             return cut(pcx_scan_bytes(known_picture(grid_colours(1), 64, 48), {}), 128 + 100);
         }), "old.pcx out.pcx", 2, "tavro-import: old.pcx: PCX обрезан или повреждён (файл обрывается на строке 12)\n"},
        {"PcxZeroWidth", file("old.pcx", pcx_with({{8, 0xFF}, {9, 0xFF}})), "old.pcx out.pcx", 2,
         "tavro-import: old.pcx: пустое изображение, размер 0 x 48\n"},
        // xmin -20000, xmax 20000.
        {"PcxTooWide", file("old.pcx", pcx_with({{4, 0xE0}, {5, 0xB1}, {8, 0x20}, {9, 0x4E}})), "old.pcx out.pcx", 2,
         "tavro-import: old.pcx: размер 40001 x 48 больше предела 32767 x 32767\n"},
        {"PcxLinesShorterThanTheWidth", file("old.pcx", pcx_with({{66, 10}, {67, 0}})), "old.pcx out.pcx", 2,
         "tavro-import: old.pcx: PCX обрезан или повреждён (в строке 10 байт, а нужно 64)\n"},
        {"PcxNotEncoded", file("old.pcx", pcx_with({{2, 0}})), "old.pcx out.pcx", 2,
         "tavro-import: old.pcx: такой PCX не читается (без сжатия)\n"},
        {"PcxFourPlanesOf8Bits", file("old.pcx", pcx_with({{65, 4}})), "old.pcx out.pcx", 2,
         "tavro-import: old.pcx: такой PCX не читается (бит на пиксель: 8, плоскостей: 4)\n"},

        // The output.
        {"OutputAFolder", [](const fs::path& f) {
             // good() only returns a function; the second pair of brackets runs it at once, as
             // this row needs something else in the folder too. The scan is sound, so the refusal
             // can come from the output alone.
             good("scan.png")(f);
             fs::create_directory(f / "out.pcx");
         }, "scan.png out.pcx", 3, "tavro-import: out.pcx: это папка\n"},
        {"OutputADevice", good("scan.png"), "scan.png /dev/null", 3,
         "tavro-import: /dev/null: не обычный файл (устройство или канал)\n"},
        {"OutputAPipe", [](const fs::path& f) {
             good("scan.png")(f);
             // Nobody reads from this pipe, and an ordinary open for writing would wait for a
             // reader, so the importer has to tell what it is before opening it.
             mkfifo((f / "out.pcx").c_str(), 0600);
         }, "scan.png out.pcx", 3, "tavro-import: out.pcx: не обычный файл (устройство или канал)\n"},
        {"OutputInAMissingFolder", good("scan.png"), "scan.png missing/out.pcx", 3,
         "tavro-import: missing/out.pcx: нет такой папки\n"},
        {"OutputUnderAFile", good("scan.png"), "scan.png scan.png/out.pcx", 3,
         "tavro-import: scan.png/out.pcx: в пути не папка\n"},
        {"OutputTheInput", good("scan.png"), "scan.png scan.png", 3,
         "tavro-import: scan.png: это тот же файл, что и входной\n"},
        {"OutputTheInputThroughALink", [](const fs::path& f) {
             good("scan.png")(f);
             // The link's target is relative and is looked up from the link's own folder, so it
             // leads to the scan beside it. Writing through it would overwrite the input.
             fs::create_symlink("scan.png", f / "out.pcx");
         }, "scan.png out.pcx", 3, "tavro-import: out.pcx: это тот же файл, что и входной\n"},
        {"OutputTheInputUnderAnotherName", [](const fs::path& f) {
             good("scan.png")(f);
             // A hard link has no target to follow: the two names are equal, and only the identity
             // of the file behind them shows that they are one.
             fs::create_hard_link(f / "scan.png", f / "out.pcx");
         }, "scan.png out.pcx", 3, "tavro-import: out.pcx: это тот же файл, что и входной\n"},
        // A folder the importer may not write in; as root, the importer runs as nobody.
        {"OutputFolderNotWritable", [](const fs::path& f) {
             good("scan.png")(f);
             fs::create_directory(f / "locked");
             // Reading and entering stay allowed, so the folder is found and only creating a file
             // in it fails. Permission bits do not stop root, hence the change of user in the
             // prefix.
             fs::permissions(f / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         }, "scan.png locked/out.pcx", 3, "tavro-import: locked/out.pcx: нет прав на запись\n",
         geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : ""},
        // The disk fills up (here the file-size limit) part way through the rows.
        {"OutputDiskFull", good("scan.png"), "scan.png out.pcx", 3,
         "tavro-import: out.pcx: файл больше дозволенного размера\n", "ulimit -f 2;"},
        // A georeferenced scan: its world file and .prj go with the PCX or not at all.
        {"GeoreferencedOutputDiskFull", [](const fs::path& f) {
             // Going over a file-size limit raises SIGXFSZ, which by default ends the process.
             // Status 3 with a message therefore needs the importer to survive the signal and see
             // the failed write.
             good("scan.png")(f);
             // World file lines: pixel width, two rotation terms, pixel height (negative, as rows
             // run south), then the centre of the top left pixel. Here pixels are 2 units across
             // and the picture's corner is at 100, 200.
             std::ofstream(f / "scan.pgw") << "2\n0\n0\n-2\n101\n199\n";
         }, "scan.png out.pcx", 3, "tavro-import: out.pcx: файл больше дозволенного размера\n", "ulimit -f 2;"},
        {"OutputsWorldFileAFolder", [](const fs::path& f) {
             good("scan.png")(f);
             std::ofstream(f / "scan.pgw") << "2\n0\n0\n-2\n101\n199\n";
             // The PCX itself could be written here. The folder blocks only its world file, and
             // the test's check of the names shows that no out.pcx is left without it.
             fs::create_directory(f / "out.pxw");
         }, "scan.png out.pcx", 3, "tavro-import: out.pxw: это папка\n"},
    };
}

// WithParamInterface rather than TestWithParam: the latter brings its own testing::Test base, and
// ImportRun already has one.
class RefusedImports : public ImportRun, public testing::WithParamInterface<BadCase> {};

TEST_P(RefusedImports, SayOneLineEndWithTheirStatusAndLeaveNothing)
{
    const BadCase& c = GetParam();
    c.make(folder);
    // Taken after `make`, so the case's own files, links and folders count as being there already.
    // Only names are compared, not contents.
    const std::set<std::string> before = names();
    const RunResult r = import(c.arguments, c.prefix);
    EXPECT_EQ(r.status, c.status);
    // The whole text is compared, so a stray warning from an image library on standard error fails
    // the case as well.
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(names(), before); // no output, no temporary file
}

// GoogleTest makes test names from these, so each row's name must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, RefusedImports, testing::ValuesIn(bad_cases()),
                         case_name<BadCase>);

TEST_F(ImportRun, ARefusedImportLeavesTheOldOutputAsItWas)
{
    // 300 bytes reach past the PNG's header, so the import begins before it fails. The number must
    // stay below the length of the whole file, or `cut` would leave a good scan and the import
    // would succeed.
    write_bytes(path("scan.png"), cut(good_file(folder, "x.png"), 300));
    // Plain text, not a PCX: any writing to the file, even of a correct picture, would show.
    write("out.pcx", "the old picture");
    EXPECT_EQ(import("scan.png out.pcx").status, 2);
    EXPECT_EQ(read("out.pcx"), "the old picture");
    EXPECT_EQ(names(), (std::set<std::string>{"scan.png", "out.pcx"}));
}

// The command line: one line, status 1, nothing read or written.
struct CommandLineCase {
    // Unlike BadCase, `message` here is only the middle of the line; the test adds the program's
    // name and the newline.
    std::string name;
    std::string arguments;
    std::string message;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class WrongCommandLines : public ImportRun, public testing::WithParamInterface<CommandLineCase> {};

TEST_P(WrongCommandLines, SayOneLineAndEndWithStatusOne)
{
    const CommandLineCase& c = GetParam();
    // A sound scan is there under the name most rows use, so only the command line can be the
    // reason for failing.
    write_bytes(path("scan.png"), good_file(folder, "x.png"));
    const RunResult r = import(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavro-import: " + c.message + "\n");
    // Many rows do name out.pcx, so this also shows that the arguments are refused before an
    // output is created.
    EXPECT_EQ(names(), std::set<std::string>{"scan.png"});
}

// The numbers sit just outside the ranges: 1 and 257 for 2 to 256, 19 and 301 for 20 to 300.
// Values come both after a space and after "=", and the message shows either form with a space, so
// "--colours=+16" is reported as "--colours +16".
INSTANTIATE_TEST_SUITE_P(Table, WrongCommandLines, testing::ValuesIn(std::vector<CommandLineCase>{
    {"NoOperands", "", "не заданы входной файл и выходной PCX (см. tavro-import --help)"},
    {"NoOutput", "scan.png", "не задан выходной PCX (см. tavro-import --help)"},
    {"ThreeOperands", "scan.png out.pcx more.pcx", "лишний аргумент more.pcx (см. tavro-import --help)"},
    {"UnknownOption", "--colors 16 scan.png out.pcx", "неизвестный ключ --colors (см. tavro-import --help)"},
    {"ShortOption", "-q scan.png out.pcx", "неизвестный ключ -q (см. tavro-import --help)"},
    {"ColoursMissing", "scan.png out.pcx --colours", "после --colours нужно число цветов от 2 до 256"},
    {"ColoursOne", "--colours 1 scan.png out.pcx", "--colours 1: нужно целое число от 2 до 256"},
    {"Colours257", "--colours 257 scan.png out.pcx", "--colours 257: нужно целое число от 2 до 256"},
    {"ColoursNotANumber", "--colours many scan.png out.pcx", "--colours many: нужно целое число от 2 до 256"},
    {"ColoursWithASign", "--colours=+16 scan.png out.pcx", "--colours +16: нужно целое число от 2 до 256"},
    {"ColoursEmpty", "--colours= scan.png out.pcx", "--colours : нужно целое число от 2 до 256"},
    {"ScreenWithoutRuling", "scan.png out.pcx --screen", "после --screen нужна линиатура растра, от 20 до 300 линий на дюйм"},
    {"ScreenNotANumber", "--screen fine scan.png out.pcx", "--screen fine: нужно целое число линий на дюйм от 20 до 300"},
    {"ScreenTooCoarse", "--screen=19 scan.png out.pcx", "--screen 19: нужно целое число линий на дюйм от 20 до 300"},
    {"ScreenTooFine", "--descreen --screen 301 scan.png out.pcx", "--screen 301: нужно целое число линий на дюйм от 20 до 300"},
    {"ColoursWithPalette", "--palette scan.png --colours 16 scan.png out.pcx",
     "--colours и --palette вместе не годятся: с --palette палитра берётся из образца (см. tavro-import --help)"},
    {"PaletteWithoutAName", "scan.png out.pcx --palette", "после --palette нужно имя"},
}), case_name<CommandLineCase>);

TEST_F(ImportRun, HelpAndVersionPrintTheirTextsAndEndWithStatusZero)
{
    const RunResult help = import("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this checks the first line and
    // leaves the rest of the help free to change.
    EXPECT_EQ(help.out.rfind("Использование: tavro-import [--colours N] [--dither] [--descreen] [--screen LPI] [--quiet] "
                             "ВХОД ВЫХОД.pcx\n",
                             0), 0u);
    EXPECT_EQ(help.err, "");
    const RunResult version = import("--version");
    EXPECT_EQ(version.status, 0);
    // TAVRO_VERSION must be a string literal, as the compiler joins it to its neighbours. The
    // version text is compared whole, unlike the help.
    EXPECT_EQ(version.out, "tavro-import " TAVRO_VERSION "\n"
                           "Copyright (C) 2026 Tavro\n"
                           "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>.\n"
                           "Это свободная программа: её можно изменять и распространять.\n"
                           "Нет никаких гарантий в пределах, допускаемых законом.\n");
    // Operands after "--" are names, even when they look like options.
    write_bytes(path("--help"), good_file(folder, "x.png"));
    // Status 0 alone proves little, since a "--help" taken as an option also ends with 0; the
    // readable out.pcx checked next shows that the file of that name was imported.
    EXPECT_EQ(import("-- --help out.pcx").status, 0);
    EXPECT_TRUE(pcx("out.pcx").ok);
}

}  // namespace
