#include "import_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "descreen_filter.h"
#include "georeference.h"
#include "import_messages.h"
#include "pcx_stream.h"
#include "reference_palette.h"
#include "row_spool.h"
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
// With the descreen the filter holds two strips of its own (the rows it looks back on and
// its answer) and the writing pass waits on it rather than on the decoder: smaller strips,
// and fewer of them ahead, keep its memory clearly below the plain import's plus 10 MB.
constexpr size_t DESCREEN_STRIP_BYTES = size_t{2} << 20;
constexpr int DESCREEN_WRITE_PASS_SLOTS = 4;

// A scan's resolution where its file gives none: what maps are scanned at.
constexpr int USUAL_DPI = 300;

const char* const SCREEN_PASS = "растр ";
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
    std::optional<GeoReference> read_georeference(ScanFormat format);
    ImportStatus write_georeference(const std::optional<GeoReference>& georeference,
                                    std::deque<GuardedReplacement>& sidecars);
    void remove_stale_georeference(const std::optional<GeoReference>& georeference);
    bool is_input_sidecar(const std::string& name) const;
    ImportStatus read_strips(ScanReader& scan, StripReader& strips, const char* pass, const auto& take);
    ImportStatus filtered_strips(ScanReader& scan, StripReader& strips, const char* pass,
                                 const DescreenOptions& descreen, const auto& take);
    ImportStatus spooled_strips(RowSpool& spool, const ScanInfo& info, int strip_rows, const auto& take);
    ImportStatus find_screen(ScanReader& scan, int strip_rows, DescreenOptions& descreen);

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

// The scan's georeferencing; a sidecar that does not parse is a line of its
// own and no georeferencing, never a refusal.
std::optional<GeoReference> Import::read_georeference(ScanFormat format)
{
    std::vector<std::string> warnings;
    std::optional<GeoReference> georeference =
        read_scan_georeference(options_.input, format == ScanFormat::tiff, warnings);
    for (const std::string& warning : warnings)
        std::fprintf(errors_, "tavro-import: %s\n", warning.c_str());
    return georeference;
}

// The world file and the .prj beside the output, each complete under a
// temporary name, to be renamed with the PCX. A name that is the input's own
// sidecar (map.png's map.prj is map.pcx's too) is left as the user made it.
ImportStatus Import::write_georeference(const std::optional<GeoReference>& georeference,
                                        std::deque<GuardedReplacement>& sidecars)
{
    if (!georeference)
        return TOOL_DONE;
    const std::string crs = prj_text(georeference->crs_wkt);
    const std::pair<std::string, std::string> files[] = {
        {world_file_name(options_.output), world_file_text(georeference->transform)},
        {crs.empty() ? "" : prj_file_name(options_.output), crs},
    };
    for (const auto& [name, text] : files) {
        if (name.empty() || is_input_sidecar(name))
            continue;
        GuardedReplacement& file = sidecars.emplace_back();
        if (!file.begin(name) || !file.file().write(text))
            return say(name, output_problem(file.error_number()), TOOL_BAD_OUTPUT);
    }
    return TOOL_DONE;
}

bool Import::is_input_sidecar(const std::string& name) const
{
    struct stat found {};
    if (::stat(name.c_str(), &found) != 0)
        return false;
    std::vector<std::string> inputs = world_file_candidates(options_.input);
    inputs.push_back(prj_file_name(options_.input));
    inputs.push_back(aux_xml_file_name(options_.input));
    return std::any_of(inputs.begin(), inputs.end(), [&](const std::string& input) {
        struct stat other {};
        return ::stat(input.c_str(), &other) == 0 && other.st_dev == found.st_dev && other.st_ino == found.st_ino;
    });
}

// A world file or .prj that an earlier import left beside the output and
// this one does not write would give the new pixels the old scan's place.
void Import::remove_stale_georeference(const std::optional<GeoReference>& georeference)
{
    std::vector<std::string> stale;
    if (!georeference)
        stale.push_back(world_file_name(options_.output));
    if (!georeference || prj_text(georeference->crs_wkt).empty())
        stale.push_back(prj_file_name(options_.output));
    for (const std::string& name : stale) {
        struct stat found {};
        if (::lstat(name.c_str(), &found) == 0 && S_ISREG(found.st_mode) && !is_input_sidecar(name))
            ::unlink(name.c_str());
    }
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

// read_strips with the rows passed through the descreen filter: `take` sees every row
// once, in order, the filter's held-back rows after the last strip.
ImportStatus Import::filtered_strips(ScanReader& scan, StripReader& strips, const char* pass,
                                     const DescreenOptions& descreen, const auto& take)
{
    DescreenFilter filter(scan.info().width, descreen);
    const ImportStatus status = read_strips(scan, strips, pass, [&](std::span<const uint8_t> rgb, int rows) {
        int rows_out = 0;
        const std::span<const uint8_t> filtered = filter.filter_rows(rgb, rows, rows_out);
        return rows_out == 0 || take(filtered, rows_out);
    });
    if (status != TOOL_DONE)
        return status;
    int rows_out = 0;
    const std::span<const uint8_t> rest = filter.flush(rows_out);
    if (rows_out > 0 && !take(rest, rows_out))
        return TOOL_BAD_OUTPUT;
    return TOOL_DONE;
}

// The writing pass over the rows the colour pass left in `spool`, in strips of
// `strip_rows`: the same rows in the same order as filtered_strips gives them.
ImportStatus Import::spooled_strips(RowSpool& spool, const ScanInfo& info, int strip_rows, const auto& take)
{
    const size_t row_bytes = static_cast<size_t>(info.width) * 3;
    std::vector<uint8_t> rgb(row_bytes * static_cast<size_t>(strip_rows));
    progress_.start(WRITE_PASS, info.height, info.width);
    for (int rows_done = 0; rows_done < info.height;) {
        const int rows = std::min(strip_rows, info.height - rows_done);
        const std::span<uint8_t> strip(rgb.data(), row_bytes * static_cast<size_t>(rows));
        // The spool lies beside the output: what fails there fails for the output too.
        if (!spool.read(strip))
            return output_failed(output_problem(spool.error_number()));
        if (!take(strip, rows))
            return TOOL_BAD_OUTPUT;
        rows_done += rows;
        progress_.advance(rows);
    }
    progress_.finish();
    return TOOL_DONE;
}

// The screen's period, from the ruling given or from a look at the scan's first rows (as
// many as hold enough texture), and the scan rewound for the passes.
ImportStatus Import::find_screen(ScanReader& scan, int strip_rows, DescreenOptions& descreen)
{
    const ScanInfo& info = scan.info();
    if (options_.screen_lpi > 0) {
        const int dpi = info.dpi_x > 0 ? info.dpi_x : USUAL_DPI;
        descreen.box = box_for_screen_period(static_cast<double>(dpi) / options_.screen_lpi);
        return TOOL_DONE;
    }
    ScreenProbe probe(info.width);
    {
        StripReader strips(scan, strip_rows);
        progress_.start(SCREEN_PASS, info.height, info.width);
        int rows_done = 0;
        while (rows_done < info.height && !probe.enough()) {
            int rows = 0;
            const std::span<const uint8_t> rgb = strips.next(rows);
            if (rows < 0 && strips.out_of_memory())
                throw std::bad_alloc();
            if (rows < 0)
                return input_failed(input_problem(scan.error()));
            if (rows == 0)
                return input_failed(input_problem({ScanFailure::damaged, info.format, 0, ""}));
            probe.add_rows(rgb, rows);
            rows_done += rows;
            progress_.advance(rows);
        }
        progress_.finish();
    }
    descreen.box = box_for_screen_period(probe.period());
    if (!scan.rewind())
        return input_failed(input_problem(scan.error()));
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
    const ScanInfo& info = scan->info();
    const std::optional<GeoReference> georeference = read_georeference(info.format);
    GuardedReplacement output;
    if (!output.begin(options_.output))
        return output_failed(output_problem(output.error_number()));

    const size_t row_bytes = static_cast<size_t>(info.width) * 3;
    const size_t strip_bytes = options_.descreen ? DESCREEN_STRIP_BYTES : STRIP_BYTES;
    const int strip_rows = static_cast<int>(std::clamp<size_t>(strip_bytes / row_bytes, 1, static_cast<size_t>(info.height)));
    const int strips_in_scan = (info.height + strip_rows - 1) / strip_rows;
    DescreenOptions descreen;
    if (options_.descreen)
        if (const ImportStatus status = find_screen(*scan, strip_rows, descreen); status != TOOL_DONE)
            return status;
    // One slot more than the strips: the decoder's last answer (past the end) takes one.
    const int write_slots = std::min(options_.descreen ? DESCREEN_WRITE_PASS_SLOTS : WRITE_PASS_SLOTS, strips_in_scan + 1);
    std::optional<StripReader> strips;
    std::optional<RowSpool> spool;
    ImportPalette palette;
    if (reference) {
        // The palette is the reference's: no colour pass.
        palette = reference->output;
        strips.emplace(*scan, strip_rows, write_slots);
    } else {
        auto census = std::make_unique<ColourCensus>();
        // The descreened rows are kept for the writing pass: decoding the scan again and
        // filtering it again would take as long as the colour pass itself.
        if (options_.descreen)
            spool.emplace(std::filesystem::path(options_.output).parent_path().string());
        strips.emplace(*scan, strip_rows);
        const ImportStatus status = filtered_strips(*scan, *strips, COLOUR_PASS, descreen, [&](std::span<const uint8_t> rgb, int) {
            census->add_rows(rgb, info.width);
            if (spool)
                spool->append(rgb);
            return true;
        });
        strips.reset();
        if (status != TOOL_DONE)
            return status;
        if (spool && !spool->rewind())
            spool.reset(); // no room for the rows on the disk: the scan is read again
        if (!spool) {
            if (!scan->rewind())
                return input_failed(input_problem(scan->error()));
            strips.emplace(*scan, strip_rows, write_slots);
        }
        palette = choose_palette(*census, options_.colours);
        census.reset(); // its 8 MB, before the mapper takes its own
    }

    RowMapper mapper(reference ? reference->distinct : palette, info.width, options_.dither);
    PcxStream pcx(output.file(), info.width, info.height, info.dpi_x, info.dpi_y);
    std::vector<uint8_t> indices;
    pcx.write_header(palette);
    const auto write_rows = [&](std::span<const uint8_t> rgb, int rows) {
        indices.resize(static_cast<size_t>(rows) * static_cast<size_t>(info.width));
        mapper.map_rows(rgb, indices);
        if (reference)
            for (uint8_t& index : indices)
                index = reference->index_of_distinct[index];
        if (pcx.write_rows(indices))
            return true;
        output_failed(output_problem(output.error_number()));
        return false;
    };
    const ImportStatus status = spool ? spooled_strips(*spool, info, strip_rows, write_rows)
                                      : filtered_strips(*scan, *strips, WRITE_PASS, descreen, write_rows);
    if (status != TOOL_DONE)
        return status;
    if (!pcx.finish(palette, reference ? UnusedEntries::kept : UnusedEntries::zeroed))
        return output_failed(output_problem(output.error_number()));
    std::deque<GuardedReplacement> sidecars;
    if (const ImportStatus written = write_georeference(georeference, sidecars); written != TOOL_DONE)
        return written;
    // The sidecars take their names first: a PCX in place has its own.
    for (GuardedReplacement& sidecar : sidecars)
        if (!sidecar.commit())
            return say(sidecar.file().path(), output_problem(sidecar.error_number()), TOOL_BAD_OUTPUT);
    if (!output.commit())
        return output_failed(output_problem(output.error_number()));
    remove_stale_georeference(georeference);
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
