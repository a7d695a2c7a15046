// The importer's readers as tavro-import drives them: the scan opened by its content,
// every row read a strip at a time, back to the top, and every row read again. Both
// passes must give the same rows, exactly as many as the header says, or stop with a
// failure that says why. Scans above 256 x 256 pixels are refused by the size cap, so
// that each input takes milliseconds.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "scan_reader.h"

namespace {

constexpr int64_t MAX_PIXELS = 256 * 256;

// The rows of one pass, or false where the reader stopped with a failure.
bool read_pass(ScanReader& scan, std::vector<uint8_t>& rows)
{
    const ScanInfo& info = scan.info();
    const size_t row_bytes = static_cast<size_t>(info.width) * 3;
    // Strips of 7 rows: the readers' own bands and tiles never line up with them.
    std::vector<uint8_t> strip(row_bytes * 7);
    rows.clear();
    int done = 0;
    while (done < info.height) {
        const int got = scan.read_rows(strip, 7);
        if (got < 0) {
            FUZZ_CHECK(scan.error().failure != ScanFailure::none);
            return false;
        }
        FUZZ_CHECK(got > 0 && got <= 7 && got <= info.height - done);
        rows.insert(rows.end(), strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(row_bytes * got));
        done += got;
    }
    FUZZ_CHECK(scan.read_rows(strip, 7) == 0);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile file("import-scan");
    ScanError error;
    ScanLimits limits;
    limits.max_pixels = MAX_PIXELS;
    const auto scan = open_scan(file.write(data, size), error, limits);
    if (!scan) {
        FUZZ_CHECK(error.failure != ScanFailure::none);
        return 0;
    }
    const ScanInfo& info = scan->info();
    FUZZ_CHECK(info.width >= 1 && info.height >= 1 && int64_t{info.width} * info.height <= MAX_PIXELS);
    FUZZ_CHECK(info.dpi_x >= 0 && info.dpi_x <= 0xFFFF && info.dpi_y >= 0 && info.dpi_y <= 0xFFFF);
    std::vector<uint8_t> first;
    if (!read_pass(*scan, first))
        return 0;
    FUZZ_CHECK(first.size() == static_cast<size_t>(info.width) * static_cast<size_t>(info.height) * 3);
    if (!scan->rewind())
        return 0;
    std::vector<uint8_t> second;
    if (read_pass(*scan, second))
        FUZZ_CHECK(second == first);
    return 0;
}
