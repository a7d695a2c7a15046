/*
 * Opens a path by content: only a regular file gets through, its first bytes choose the format
 * reader, and that reader receives the stream back at its start. The base-class helpers here are
 * what readers use to record a failure and to check a size before they allocate for it.
 */
#include "scan_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <new>

#include "scan_readers.h"

bool ScanReader::fail(ScanFailure failure, std::string detail)
{
    error_.failure = failure;
    error_.format = info_.format;
    error_.detail = std::move(detail);
    return false;
}

bool ScanReader::accept_size(int64_t width, int64_t height, const ScanLimits& limits)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1)
        return fail(ScanFailure::zero_size, size);
    // The sides are tested first, so the product is formed only from values within max_side: at
    // the default, at most 32767 * 32767 = 1073676289.
    if (width > limits.max_side || height > limits.max_side ||
        (limits.max_pixels > 0 && width * height > limits.max_pixels))
        return fail(ScanFailure::too_large, size);
    info_.width = static_cast<int>(width);
    info_.height = static_cast<int>(height);
    return true;
}

int scan_dpi_in_range(int64_t dpi)
{
    if (dpi <= 0)
        return 0;
    return dpi > 0xFFFF ? 0xFFFF : static_cast<int>(dpi);
}

std::unique_ptr<ScanReader> open_scan(const std::string& path, ScanError& error, const ScanLimits& limits)
{
    error = {};
    // Without waiting: a pipe would hold the open until something writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error.failure = ScanFailure::cannot_open;
        error.error_number = errno;
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A folder opens but cannot be read; a pipe or a device cannot be read twice.
        error.failure = ScanFailure::cannot_open;
        error.error_number = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure it must still
    // be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        error.failure = ScanFailure::no_memory;
        ::close(fd);
        return nullptr;
    }
    std::array<uint8_t, SCAN_MAGIC_SIZE> magic{};
    const size_t got = std::fread(magic.data(), 1, magic.size(), file);
    // Only the bytes read are passed, so a short file is not judged by the zero padding.
    const ScanFormat format = scan_format_of(std::span<const uint8_t>(magic.data(), got));
    if (format == ScanFormat::unknown || std::fseek(file, 0, SEEK_SET) != 0) {
        error.failure = ScanFailure::not_image;
        error.detail = got == 0 ? "empty" : "";
        std::fclose(file);
        return nullptr;
    }
    std::unique_ptr<ScanReader> scan;
    try {
        switch (format) {
        case ScanFormat::png:
            scan = open_png_scan(file, error, limits);
            break;
        case ScanFormat::tiff:
            scan = open_tiff_scan(file, error, limits);
            break;
        case ScanFormat::jpeg:
            scan = open_jpeg_scan(file, error, limits);
            break;
        case ScanFormat::pcx:
            scan = open_pcx_scan(file, error, limits);
            break;
        case ScanFormat::unknown:
            break;
        }
    } catch (const std::bad_alloc&) {
        error.failure = ScanFailure::no_memory;
    }
    // Set after the switch because a reader may replace the whole error, as open_tiff_scan does.
    error.format = format;
    return scan;
}
