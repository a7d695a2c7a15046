#include "tiff_output.h"

#include <tiffio.h>

namespace {
// libtiff's messages would be printed besides the program's own one line.
void quiet(const char*, const char*, va_list) {}

// The same for this file's own handle: libtiff's global handlers are GDAL's
// once GDAL has opened a TIFF in this process (it writes the GeoTIFF keys),
// and GDAL prints what it is handed.
int quiet_here(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void silence_libtiff()
{
    // The handlers hold for the whole process; the static's initialiser installs them once, at the
    // first open.
    static const bool silenced = [] {
        TIFFSetErrorHandler(quiet);
        TIFFSetWarningHandler(quiet);
        return true;
    }();
    (void)silenced;
}

// Strips of this many rows: libtiff keeps no more than one strip's encoded
// bytes before writing them.
constexpr uint32_t ROWS_PER_STRIP = 256;
}  // namespace

TiffOutput::~TiffOutput()
{
    if (tiff_)
        TIFFClose(tiff_);
}

bool TiffOutput::open(const std::string& path, int32_t width, int32_t height, int32_t hdpi, int32_t vdpi)
{
    silence_libtiff();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet_here, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet_here, nullptr);
    tiff_ = TIFFOpenExt(path.c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tiff_)
        return false;
    bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, ROWS_PER_STRIP) == 1;
    if (ok && hdpi > 0 && vdpi > 0)
        ok = TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
             TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(hdpi)) == 1 &&
             TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(vdpi)) == 1;
    failed_ = !ok;
    return ok;
}

bool TiffOutput::write_row(uint8_t* row)
{
    if (failed_ || !tiff_)
        return false;
    // Rows can't be skipped or repeated: Group 4 codes each row against the one above it.
    failed_ = TIFFWriteScanline(tiff_, row, row_++, 0) != 1;
    return !failed_;
}

bool TiffOutput::finish()
{
    if (!tiff_)
        return false;
    // TIFFClose returns nothing, so a last failed write can only be seen in this flush.
    const bool flushed = !failed_ && TIFFFlush(tiff_) == 1;
    TIFFClose(tiff_);
    tiff_ = nullptr;
    return flushed;
}
