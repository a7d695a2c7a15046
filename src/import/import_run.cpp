#include "import_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "import_messages.h"
#include "pcx_stream.h"
#include "reference_palette.h"
#include "scan_colours.h"
#include "scan_reader.h"
#include "strip_reader.h"
#include "temporary_cleanup.h"

namespace {

// RGB bytes decoded at a time: large enough that per-strip costs vanish, small beside
// the image.
constexpr size_t STRIP_BYTES = size_t{4} << 20;
// Strips of the writing pass decoded while the palette is chosen (24 MB here): the choice
// and the decoder then run side by side instead of one after the other.
constexpr int WRITE_PASS_SLOTS = 6;

const char* const COLOUR_PASS = "цвета ";
const char* const WRITE_PASS = "запись";

class Import {
public:
    Import(const ImportOptions& options, ProgressBar& progress, std::FILE* errors)
        : options_(options), progress_(progress), errors_(errors)
    {
    }
    ImportStatus run();

private:
    ImportStatus input_failed(const std::string& problem) { return say(options_.input, problem, TOOL_BAD_INPUT); }
    ImportStatus output_failed(const std::string& problem)
    {
        return say(options_.output, problem, TOOL_BAD_OUTPUT);
    }
    ImportStatus say(const std::string& file, const std::string& problem, ImportStatus status)
    {
        progress_.interrupt();
        std::fprintf(errors_, "tavro-import: %s: %s\n", file.c_str(), problem.c_str());
        return status;
    }
    ImportStatus check_output_name();
    ImportStatus read_strips(ScanReader& scan, StripReader& strips, const char* pass, const auto& take);

    const ImportOptions& options_;
    ProgressBar& progress_;
    std::FILE* errors_;
};

ImportStatus Import::check_output_name()
{
    struct stat output {};
    if (::stat(options_.output.c_str(), &output) != 0)
        return TOOL_DONE; // a new name; its folder is tried when the file is made
    struct stat input {};
    if (::stat(options_.input.c_str(), &input) == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino)
        return output_failed("это тот же файл, что и входной");
    if (S_ISDIR(output.st_mode))
        return output_failed(output_problem(EISDIR));
    if (!S_ISREG(output.st_mode))
        return output_failed(output_problem(EINVAL));
    return TOOL_DONE;
}

// Every row of the scan from the top, a strip at a time from `strips`, handed to
// `take(rgb, rows)`, which answers false when it could not write.
ImportStatus Import::read_strips(ScanReader& scan, StripReader& strips, const char* pass, const auto& take)
{
    const ScanInfo& info = scan.info();
    progress_.start(pass, info.height, info.width);
    int rows_done = 0;
    while (rows_done < info.height) {
        int rows = 0;
        const std::span<const uint8_t> rgb = strips.next(rows);
        if (rows < 0 && strips.out_of_memory())
            throw std::bad_alloc();
        if (rows < 0)
            return input_failed(input_problem(scan.error()));
        if (rows == 0)
            return input_failed(input_problem({ScanFailure::damaged, info.format, 0, ""}));
        if (!take(rgb, rows))
            return TOOL_BAD_OUTPUT;
        rows_done += rows;
        progress_.advance(rows);
    }
    progress_.finish();
    return TOOL_DONE;
}

ImportStatus Import::run()
{
    std::optional<ReferencePalette> reference;
    if (!options_.palette.empty()) {
        std::string problem;
        if (!read_reference_palette(options_.palette, reference.emplace(), problem))
            return say(options_.palette, problem, TOOL_BAD_INPUT);
    }
    ScanError error;
    const std::unique_ptr<ScanReader> scan = open_scan(options_.input, error);
    if (!scan)
        return input_failed(input_problem(error));
    if (const ImportStatus status = check_output_name(); status != TOOL_DONE)
        return status;
    GuardedReplacement output;
    if (!output.begin(options_.output))
        return output_failed(output_problem(output.error_number()));

    const ScanInfo& info = scan->info();
    const size_t row_bytes = static_cast<size_t>(info.width) * 3;
    const int strip_rows = static_cast<int>(std::clamp<size_t>(STRIP_BYTES / row_bytes, 1, static_cast<size_t>(info.height)));
    const int strips_in_scan = (info.height + strip_rows - 1) / strip_rows;
    // One slot more than the strips: the decoder's last answer (past the end) takes one.
    const int write_slots = std::min(WRITE_PASS_SLOTS, strips_in_scan + 1);
    std::optional<StripReader> strips;
    ImportPalette palette;
    if (reference) {
        // The palette is the reference's: no colour pass.
        palette = reference->output;
        strips.emplace(*scan, strip_rows, write_slots);
    } else {
        auto census = std::make_unique<ColourCensus>();
        strips.emplace(*scan, strip_rows);
        const ImportStatus status = read_strips(*scan, *strips, COLOUR_PASS, [&](std::span<const uint8_t> rgb, int) {
            census->add_rows(rgb, info.width);
            return true;
        });
        strips.reset();
        if (status != TOOL_DONE)
            return status;
        if (!scan->rewind())
            return input_failed(input_problem(scan->error()));
        strips.emplace(*scan, strip_rows, write_slots);
        palette = choose_palette(*census, options_.colours);
        census.reset(); // its 8 MB, before the mapper takes its own
    }

    RowMapper mapper(reference ? reference->distinct : palette, info.width, options_.dither);
    PcxStream pcx(output.file(), info.width, info.height, info.dpi_x, info.dpi_y);
    std::vector<uint8_t> indices;
    pcx.write_header(palette);
    const ImportStatus status = read_strips(*scan, *strips, WRITE_PASS, [&](std::span<const uint8_t> rgb, int rows) {
        indices.resize(static_cast<size_t>(rows) * static_cast<size_t>(info.width));
        mapper.map_rows(rgb, indices);
        if (reference)
            for (uint8_t& index : indices)
                index = reference->index_of_distinct[index];
        if (pcx.write_rows(indices))
            return true;
        output_failed(output_problem(output.error_number()));
        return false;
    });
    if (status != TOOL_DONE)
        return status;
    if (!pcx.finish(palette) || !output.commit())
        return output_failed(output_problem(output.error_number()));
    return TOOL_DONE;
}

}  // namespace

ImportStatus run_import(const ImportOptions& options, ProgressBar& progress, std::FILE* errors)
{
    try {
        return Import(options, progress, errors).run();
    } catch (const std::bad_alloc&) {
        progress.interrupt();
        std::fprintf(errors, "tavro-import: %s: %s\n", options.input.c_str(), "не хватает памяти");
        return TOOL_BAD_INPUT;
    }
}
