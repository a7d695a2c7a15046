/*
 * Builds small test pictures and writes them out as PNG, TIFF, JPEG and PCX. A picture is a colour
 * table plus one index per pixel, so a writer can store either the index itself or the colour it
 * leads to. The table builders feed known_picture, while sweep makes its own table; the result
 * goes to a writer together with a variant that picks depth, layout and compression. PNG and TIFF
 * rows pass through sample_of, which scales 8-bit values to the file's depth, and BitPacker, which
 * lays them into bytes. PCX is assembled in memory and then saved. over_white gives the R, G, B to
 * compare against, worked out from the table and not from a written file.
 */
#include "scan_fixtures.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

std::vector<uint8_t> ScanPicture::over_white() const
{
    std::vector<uint8_t> rgb;
    rgb.reserve(index.size() * 3);
    // Adding 127 before dividing by 255 rounds to the nearest value. Alpha 255 gives the colour
    // back unchanged and alpha 0 gives 255; black at alpha 128 becomes (0 + 255 * 127 + 127) / 255
    // = 127.
    for (const int i : index) {
        const Rgba& c = colours[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
            rgb.push_back(static_cast<uint8_t>((c[k] * c[3] + 255 * (255 - c[3]) + 127) / 255));
    }
    return rgb;
}

ScanPicture sweep(int width, int height, int seed)
{
    ScanPicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The index is taken before the colour is added, so it points at the entry pushed just
            // below. The table grows to width * height entries, with equal colours repeated inside
            // a 4 x 4 block. Pixel (5, 9) with seed 2 has bx 3 and by 2, giving 27, 34, 32.
            picture.index.push_back(static_cast<int>(picture.colours.size()));
            const int bx = x / 4 + seed;
            const int by = y / 4;
            picture.colours.push_back({static_cast<uint8_t>(bx * 9 % 256), static_cast<uint8_t>(by * 17 % 256),
                                       static_cast<uint8_t>((bx * by * 5 + seed) % 256), 255});
        }
    return picture;
}

std::vector<Rgba> grid_colours(int count)
{
    std::vector<Rgba> colours;
    // The multipliers 37, 11 and 23 are odd, so each component runs through all 64 multiples of 4
    // before it repeats; entry 64 would equal entry 0. Entry 0 is 12, 20, 36 and entry 1 is 160,
    // 64, 128.
    for (int k = 0; k < count; ++k)
        colours.push_back({static_cast<uint8_t>(4 * ((k * 37 + 3) % 64)), static_cast<uint8_t>(4 * ((k * 11 + 5) % 64)),
                           static_cast<uint8_t>(4 * ((k * 23 + 9) % 64)), 255});
    return colours;
}

std::vector<Rgba> byte_colours(int count)
{
    // The red byte alone runs through all 256 values before one repeats; neighbours in
    // the table lie close, so that several share a grid cell.
    std::vector<Rgba> colours;
    for (int k = 0; k < count; ++k)
        colours.push_back({static_cast<uint8_t>((k + 11) % 256), static_cast<uint8_t>((k * 3 + 7) % 256),
                           static_cast<uint8_t>((k * 5 + 29) % 256), 255});
    return colours;
}

std::vector<Rgba> grey_levels(int bits)
{
    std::vector<Rgba> levels;
    const int count = bits >= 8 ? 64 : 1 << bits;
    for (int k = 0; k < count; ++k) {
        // For 1, 2 and 4 bits the division is exact, so sample_of later gets k back: at 2 bits the
        // levels are 0, 85, 170, 255, and 85 * 3 / 255 = 1. From 8 bits up the levels are 0 to 252
        // in steps of 4, so pure white does not occur.
        const auto v = static_cast<uint8_t>(bits >= 8 ? 4 * k : k * 255 / (count - 1));
        levels.push_back({v, v, v, 255});
    }
    return levels;
}

std::vector<Rgba> with_alpha(std::vector<Rgba> colours)
{
    constexpr uint8_t ALPHAS[] = {255, 0, 128, 40};
    // Entry 1 gets alpha 0, and it is also the entry whose colour write_png_scan names as
    // transparent for grey and RGB files. With this table over_white therefore shows that colour
    // as white too.
    for (size_t k = 0; k < colours.size(); ++k)
        colours[k][3] = ALPHAS[k % 4];
    return colours;
}

ScanPicture known_picture(std::vector<Rgba> colours, int width, int height, int block)
{
    ScanPicture picture;
    picture.width = width;
    picture.height = height;
    // The count must be read before the table is moved away, since it is the divisor for the
    // indices below. It must not be 0, so the table needs at least one colour.
    const int count = static_cast<int>(colours.size());
    picture.colours = std::move(colours);
    // With block 8, pixel (9, 17) takes entry (1 + 2 * 7) % count. Without blocks, x / 3 makes
    // runs of three and (x * y) % 5 breaks them up, except in rows whose number is a multiple of
    // 5: pixel (7, 4) takes (2 + 14 + 3) % count.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.index.push_back(block ? (x / block + (y / block) * 7) % count
                                          : (x / 3 + (y / 2) * 7 + (x * y) % 5) % count);
    return picture;
}

namespace {

// A sample of `bits` from an 8-bit value that is one of the depth's levels.
uint32_t sample_of(uint8_t value, int bits)
{
    // Multiplying by 257 repeats the byte, so 0xAB becomes 0xABAB and 255 becomes 65535. As both
    // halves are equal, byte order makes no difference to these samples, though libpng takes
    // 16-bit rows big-endian and libtiff takes them in the machine's own order.
    if (bits == 16)
        return value * 257u;
    // Exact for the depth's own levels, as 170 at 4 bits gives 10. Other values are rounded down:
    // 128 at 4 bits gives 7, and at 1 bit anything below 255 gives 0.
    return static_cast<uint32_t>(value * ((1 << bits) - 1) / 255);
}

// Packs samples of `bits` (1..16) into bytes, big-endian, most significant bit first.
class BitPacker {
public:
    explicit BitPacker(int bits) : bits_(bits) {}
    void put(uint32_t sample)
    {
        if (bits_ == 16) {
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
            bytes.push_back(static_cast<uint8_t>(sample));
            return;
        }
        // The sample is not masked, so it must fit in bits_ or it would spill into the samples
        // packed before it. A byte is released when filled_ reaches exactly 8, which calls for
        // widths of 1, 2, 4 or 8 here.
        accumulator_ = accumulator_ << bits_ | sample;
        filled_ += bits_;
        if (filled_ == 8) {
            bytes.push_back(static_cast<uint8_t>(accumulator_));
            accumulator_ = 0;
            filled_ = 0;
        }
    }
    void end_row()
    {
        // Rows start on a byte boundary, so a part-filled byte is moved up to the high bits and
        // padded with zeros. A row of 37 one-bit samples leaves 5 bits over, which are shifted by
        // 3 into a fifth byte.
        if (filled_ > 0)
            bytes.push_back(static_cast<uint8_t>(accumulator_ << (8 - filled_)));
        accumulator_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t> bytes;

private:
    int bits_;
    uint32_t accumulator_ = 0;
    int filled_ = 0;
};

}  // namespace

bool write_png_scan(const std::string& path, const ScanPicture& picture, const PngVariant& variant)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // png_write_image wants pointers to all the rows at once, as interlacing goes over the picture
    // several times. The packed bytes are therefore kept here until the image is written, and a
    // row's pointer is taken after its bytes have been moved in.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(picture.height));
    std::vector<png_bytep> pointers;
    // An error raised by libpng in the calls below jumps back to this point with a non-zero value.
    // The structures and the file are then closed and false is returned; what was already written
    // stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    const int type = variant.colour_type;
    const int bits = variant.bit_depth;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), bits,
                 type, variant.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> entries;
        std::vector<png_byte> alphas;
        for (const Rgba& c : picture.colours) {
            entries.push_back({c[0], c[1], c[2]});
            alphas.push_back(c[3]);
        }
        // The palette takes the whole colour table, so the table must fit the bit depth: at most
        // 16 entries at 4 bits. For palette files the transparency chunk holds the alpha of every
        // entry, not of entry 1 alone.
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        if (variant.transparent_colour)
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else if (variant.transparent_colour) {
        // A grey or RGB file names one transparent colour, here entry 1, so the table needs at
        // least two entries. The key is scaled by sample_of just as the pixels are, or it would
        // match none of them at other depths; grey files use the gray field.
        const Rgba& c = picture.colours[1];
        png_color_16 key{};
        key.red = static_cast<png_uint_16>(sample_of(c[0], bits));
        key.green = static_cast<png_uint_16>(sample_of(c[1], bits));
        key.blue = static_cast<png_uint_16>(sample_of(c[2], bits));
        key.gray = key.red;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (variant.gamma)
        png_set_gAMA_fixed(png, info, 55556);
    // The chunk counts pixels per metre and an inch is 0.0254 m, so 300 dpi becomes 3000000 / 254
    // = 11811, rounded down.
    if (variant.dpi)
        png_set_pHYs(png, info, static_cast<png_uint_32>(variant.dpi * 10000 / 254),
                     static_cast<png_uint_32>(variant.dpi * 10000 / 254), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        BitPacker packer(bits);
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& c = picture.at(x, y);
            switch (type) {
            case PNG_COLOR_TYPE_PALETTE:
                packer.put(static_cast<uint32_t>(picture.index[static_cast<size_t>(y) * picture.width + x]));
                break;
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                packer.put(sample_of(c[0], bits));
                if (type == PNG_COLOR_TYPE_GRAY_ALPHA)
                    packer.put(sample_of(c[3], bits));
                break;
            default:
                for (int k = 0; k < 3; ++k)
                    packer.put(sample_of(c[static_cast<size_t>(k)], bits));
                if (type == PNG_COLOR_TYPE_RGB_ALPHA)
                    packer.put(sample_of(c[3], bits));
            }
        }
        packer.end_row();
        rows[static_cast<size_t>(y)] = std::move(packer.bytes);
        pointers.push_back(rows[static_cast<size_t>(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a write that fails this late also makes the
    // result false.
    return std::fclose(file) == 0;
}

bool write_tiff_scan(const std::string& path, const ScanPicture& picture, const TiffVariant& v)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    bool ok = true;
    // Each page holds the same picture. The tags are set anew every time round because
    // TIFFWriteDirectory, at the end of the loop, closes one directory and starts an empty one.
    for (int page = 0; page < v.pages && ok; ++page) {
        const bool grey = v.photometric == PHOTOMETRIC_MINISWHITE || v.photometric == PHOTOMETRIC_MINISBLACK;
        const bool palette = v.photometric == PHOTOMETRIC_PALETTE;
        const bool cmyk = v.photometric == PHOTOMETRIC_SEPARATED;
        const int colour_samples = grey || palette ? 1 : cmyk ? 4 : 3;
        const int samples = colour_samples + (v.alpha ? 1 : 0);
        const auto width = static_cast<uint32_t>(picture.width);
        const auto height = static_cast<uint32_t>(picture.height);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, v.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, v.photometric);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, v.compression);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, v.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        // Predictor and JPEG settings belong to the codec, and libtiff accepts them once the
        // compression tag has been set, so they must come after it.
        if (v.predictor != 1)
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, v.predictor);
        if (v.compression == COMPRESSION_JPEG) {
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
            // With this mode libtiff takes R, G, B rows and converts them to YCbCr itself, which
            // is why the sampler below has no YCbCr case.
            if (v.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        if (v.alpha) {
            const uint16_t kind = v.associated_alpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
        }
        if (v.resolution > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, v.resolution);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, v.resolution);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, v.resolution_unit);
        }
        std::vector<uint16_t> map[3];
        if (palette) {
            // libtiff reads 2^bits entries from each of the three maps, so they are filled to that
            // size and entries beyond the table stay 0. Map values are 16 bits wide, and 257 takes
            // 255 to 65535.
            for (auto& m : map)
                m.assign(size_t{1} << v.bits, 0);
            for (size_t k = 0; k < picture.colours.size() && k < map[0].size(); ++k)
                for (int c = 0; c < 3; ++c)
                    map[c][k] = static_cast<uint16_t>(picture.colours[k][static_cast<size_t>(c)] * 257);
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        // The stored samples of pixel (x, y), sample s.
        const auto sample = [&](int x, int y, int s) -> uint32_t {
            const Rgba& c = picture.at(x, y);
            if (s == colour_samples) { // alpha; associated alpha is multiplied in
                return sample_of(c[3], v.bits);
            }
            if (palette)
                return static_cast<uint32_t>(picture.index[static_cast<size_t>(y) * picture.width + x]);
            // The order matters: ink or min-is-white inversion comes first, then the
            // multiplication by alpha, then the scaling to the file's depth. CMYK is 255 minus R,
            // G, B with black at 0. A value of 200 under associated alpha 128 is stored as (25600
            // + 127) / 255 = 100.
            uint32_t value = c[static_cast<size_t>(grey ? 0 : s)];
            if (cmyk)
                value = s == 3 ? 0 : 255 - c[static_cast<size_t>(s)];
            if (v.photometric == PHOTOMETRIC_MINISWHITE)
                value = 255 - value;
            if (v.associated_alpha)
                value = (value * c[3] + 127) / 255;
            return sample_of(static_cast<uint8_t>(value), v.bits);
        };
        // Separate planes are written one after another with one sample per pixel, and the plane
        // number selects the sample. Otherwise there is a single plane with all samples of a pixel
        // side by side.
        const int planes = v.separate_planes ? samples : 1;
        const int per_plane = v.separate_planes ? 1 : samples;
        if (v.tile) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(v.tile));
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<uint32_t>(v.tile));
            for (int plane = 0; plane < planes && ok; ++plane)
                for (int ty = 0; ty < picture.height && ok; ty += v.tile)
                    for (int tx = 0; tx < picture.width && ok; tx += v.tile) {
                        BitPacker packer(v.bits);
                        // Tiles at the right and bottom edges are still written at full size, with
                        // 0 outside the picture. A 37 x 23 picture in tiles of 16 needs 3 x 2 of
                        // them; the last column has 5 real columns and the lower row 7 real rows.
                        for (int y = ty; y < ty + v.tile; ++y) {
                            for (int x = tx; x < tx + v.tile; ++x)
                                for (int s = 0; s < per_plane; ++s)
                                    packer.put(x < picture.width && y < picture.height
                                                   ? sample(x, y, v.separate_planes ? plane : s)
                                                   : 0);
                            packer.end_row();
                        }
                        ok = TIFFWriteTile(tiff, packer.bytes.data(), static_cast<uint32_t>(tx),
                                           static_cast<uint32_t>(ty), 0, static_cast<uint16_t>(plane)) >= 0;
                    }
        } else {
            // JPEG strips hold whole 16-row blocks.
            const uint32_t rows = v.rows_per_strip                  ? static_cast<uint32_t>(v.rows_per_strip)
                                  : v.compression == COMPRESSION_JPEG ? 16
                                                                      : TIFFDefaultStripSize(tiff, 0);
            // The default strip size is worked out from the tags already set, so this must follow
            // them, and it must be fixed before the first scanline goes out.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
            // One plane is finished before the next begins, and its rows go top to bottom, because
            // a compressed strip has to be written in sequence.
            for (int plane = 0; plane < planes && ok; ++plane)
                for (int y = 0; y < picture.height && ok; ++y) {
                    BitPacker packer(v.bits);
                    for (int x = 0; x < picture.width; ++x)
                        for (int s = 0; s < per_plane; ++s)
                            packer.put(sample(x, y, v.separate_planes ? plane : s));
                    packer.end_row();
                    ok = TIFFWriteScanline(tiff, packer.bytes.data(), static_cast<uint32_t>(y),
                                           static_cast<uint16_t>(plane)) >= 0;
                }
        }
        ok = ok && TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ok;
}

bool write_jpeg_scan(const std::string& path, const ScanPicture& picture, const JpegVariant& variant)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = variant.grey ? 1 : variant.cmyk ? 4 : 3;
    info.in_color_space = variant.grey ? JCS_GRAYSCALE : variant.cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // come afterwards, since this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, variant.quality, TRUE);
    if (variant.progressive)
        jpeg_simple_progression(&info);
    if (variant.dpi) {
        // Unit 1 means dots per inch. The density travels in the JFIF header, which libjpeg writes
        // by default for grey and YCbCr files but not for CMYK.
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(variant.dpi);
        info.Y_density = static_cast<UINT16>(variant.dpi);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * static_cast<size_t>(info.input_components));
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own.
    // Alpha is not looked at, so the file matches over_white only for opaque colours.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        size_t at = 0;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& c = picture.at(x, y);
            if (variant.grey) {
                row[at++] = c[0];
            } else if (variant.cmyk) { // Adobe's inverted inks: the stored byte is what is left of white
                for (int k = 0; k < 3; ++k)
                    row[at++] = c[static_cast<size_t>(k)];
                // In inverted form 255 means no black ink, which leaves the colour to the other
                // three bytes: pure red is stored as 255, 0, 0, 255.
                row[at++] = 255;
            } else {
                for (int k = 0; k < 3; ++k)
                    row[at++] = c[static_cast<size_t>(k)];
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

namespace {

void put_pcx_word(std::vector<uint8_t>& bytes, size_t at, int value)
{
    // Low byte first: 299 is stored as 0x2B, 0x01. Both bytes must already exist in the vector.
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Runs of up to 63 bytes; a single byte below 0xC0 stands for itself.
void encode_pcx(const std::vector<uint8_t>& line, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < line.size();) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        // A byte with its two top bits set is read as a count, so a lone value of 0xC0 or more
        // needs a count of 1 in front: 0xC8 becomes 0xC1 0xC8. The count has six bits, so 100
        // equal bytes become 0xFF and the value, then 0xE5 and the value for the other 37.
        if (run > 1 || line[i] >= 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

} // namespace

std::vector<uint8_t> pcx_scan_bytes(const ScanPicture& picture, const PcxVariant& v)
{
    std::vector<uint8_t> bytes(128, 0);
    bytes[0] = 10;
    bytes[1] = static_cast<uint8_t>(v.version);
    bytes[2] = 1;
    bytes[3] = static_cast<uint8_t>(v.bits);
    // The header stores the last column and row, not the size, so a width of 37 is written as 36.
    // The first column and row stay 0 from the fill above.
    put_pcx_word(bytes, 8, picture.width - 1);
    put_pcx_word(bytes, 10, picture.height - 1);
    put_pcx_word(bytes, 12, v.dpi);
    put_pcx_word(bytes, 14, v.dpi);
    // Sixteen entries of three bytes fill bytes 16 to 63 and stop short of the plane count at 65.
    // Version 3 leaves them 0, and a 256-colour table goes at the end of the file.
    if (v.kind == PcxVariant::indexed && v.bits * v.planes <= 4 && v.version != 3)
        for (size_t k = 0; k < picture.colours.size() && k < 16; ++k)
            for (size_t c = 0; c < 3; ++c)
                bytes[16 + k * 3 + c] = picture.colours[k][c];
    bytes[65] = static_cast<uint8_t>(v.planes);
    // Bits are rounded up to whole bytes: 37 pixels of 1 bit take 5 bytes, and padding adds to
    // that.
    const int per_plane = (picture.width * v.bits + 7) / 8 + v.padding;
    put_pcx_word(bytes, 66, per_plane);
    bytes[68] = v.kind == PcxVariant::grey ? 2 : 1;
    std::vector<uint8_t> scan_line;
    for (int y = 0; y < picture.height; ++y) {
        // The planes start from zero on every line because packed pixels are OR-ed in; this also
        // leaves the padding bytes 0.
        std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(v.planes), std::vector<uint8_t>(static_cast<size_t>(per_plane), 0));
        for (int x = 0; x < picture.width; ++x) {
            const int index = picture.index[static_cast<size_t>(y) * picture.width + x];
            const Rgba& colour = picture.colours[static_cast<size_t>(index)];
            const auto byte = static_cast<size_t>(x * v.bits / 8);
            // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 falls in byte 1 with
            // a shift of 8 - 2 - 2 = 4; at 8 bits the shift is 0.
            const int shift = 8 - v.bits - (x * v.bits) % 8;
            switch (v.kind) {
            case PcxVariant::rgb:
                for (size_t c = 0; c < 3; ++c)
                    planes[c][static_cast<size_t>(x)] = colour[c];
                break;
            case PcxVariant::grey:
                planes[0][static_cast<size_t>(x)] = colour[0];
                break;
            case PcxVariant::black_and_white:
                planes[0][byte] |= static_cast<uint8_t>((colour[0] == 255) << shift);
                break;
            case PcxVariant::indexed:
                for (int p = 0; p < v.planes; ++p) {
                    // A single plane holds the whole index. With several planes, plane p holds bit
                    // p of it, so index 5 over four planes sets the pixel's bit in planes 0 and 2.
                    const int part = v.planes == 1 ? index : index >> p & 1;
                    planes[static_cast<size_t>(p)][byte] |= static_cast<uint8_t>(part << shift);
                }
                break;
            }
        }
        // Joining the planes first lets a run pass from one into the next; encoding them one by
        // one ends a run at each plane. In both cases a run stops at the end of the line.
        if (v.runs_across_planes) {
            scan_line.clear();
            for (const auto& plane : planes)
                scan_line.insert(scan_line.end(), plane.begin(), plane.end());
            encode_pcx(scan_line, bytes);
        } else {
            for (const auto& plane : planes)
                encode_pcx(plane, bytes);
        }
    }
    if (v.kind == PcxVariant::indexed && v.bits == 8) {
        // The marker byte and the 768 palette bytes must be the last thing in the file, since
        // readers look for the marker 769 bytes from the end. Entries beyond the table are 0.
        bytes.push_back(12);
        for (size_t k = 0; k < 256; ++k)
            for (size_t c = 0; c < 3; ++c)
                bytes.push_back(k < picture.colours.size() ? picture.colours[k][c] : 0);
    }
    return bytes;
}

bool write_pcx_scan(const std::string& path, const ScanPicture& picture, const PcxVariant& variant)
{
    write_bytes(path, pcx_scan_bytes(picture, variant));
    return true;
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // An existing file is replaced. The stream is a temporary that closes at the end of this
    // statement, so the bytes have been handed over before the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
