/*
 * A scan's format is told from its first bytes alone, never from the file's name. The file variant
 * reads a short prefix and hands it to the byte variant, which tries the signatures in turn.
 * Unknown is an ordinary answer here, not an error.
 */
#include "scan_format.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

bool starts_with(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> magic)
{
    // The length is checked first because std::equal reads as many bytes as the signature has.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

ScanFormat scan_format_of(std::span<const uint8_t> first_bytes)
{
    if (starts_with(first_bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return ScanFormat::png;
    // Classic TIFF (42) and BigTIFF (43), in both byte orders.
    if (starts_with(first_bytes, {'I', 'I', 42, 0}) || starts_with(first_bytes, {'M', 'M', 0, 42}) ||
        starts_with(first_bytes, {'I', 'I', 43, 0}) || starts_with(first_bytes, {'M', 'M', 0, 43}))
        return ScanFormat::tiff;
    if (starts_with(first_bytes, {0xFF, 0xD8, 0xFF}))
        return ScanFormat::jpeg;
    // PCX: the maker's byte 10, a version (0, 2, 3, 4 or 5), the encoding (0 none, 1
    // run-length) and the bits of a pixel in each plane.
    if (first_bytes.size() >= 4 && first_bytes[0] == 0x0A &&
        (first_bytes[1] == 0 || (first_bytes[1] >= 2 && first_bytes[1] <= 5)) && first_bytes[2] <= 1 &&
        (first_bytes[3] == 1 || first_bytes[3] == 2 || first_bytes[3] == 4 || first_bytes[3] == 8))
        return ScanFormat::pcx;
    return ScanFormat::unknown;
}

ScanFormat scan_format_of_file(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gets the same answer as one of no known format.
    if (!file)
        return ScanFormat::unknown;
    std::array<uint8_t, SCAN_MAGIC_SIZE> bytes{};
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Only the bytes really read are passed on, so the array's zero filling never counts as
    // content. A three-byte file 0A 05 01 stays unknown, as PCX needs four.
    return scan_format_of(std::span<const uint8_t>(bytes.data(), got));
}

const char* scan_format_name(ScanFormat format)
{
    switch (format) {
    case ScanFormat::png:
        return "PNG";
    case ScanFormat::tiff:
        return "TIFF";
    case ScanFormat::jpeg:
        return "JPEG";
    case ScanFormat::pcx:
        return "PCX";
    case ScanFormat::unknown:
        break;
    }
    return "";
}
