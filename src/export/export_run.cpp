#include "export_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include <unistd.h>

#include "category_colours.h"
#include "csv_table.h"
#include "export_image.h"
#include "export_options.h"
#include "export_result.h"
#include "export_texts.h"
#include "georeference.h"
#include "layer_pass.h"
#include "legend_picture.h"
#include "output_folder.h"
#include "progress_bar.h"
#include "svg_trace.h"
#include "temporary_cleanup.h"

namespace {

std::string numbered(const char* stem, int k, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%02d.%s", stem, k, extension);
    return name;
}

bool write_text_file(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    return std::fclose(file) == 0 && written;
}

std::string image_refusal(const std::string& path, int16_t code)
{
    if (code == -1)
        return "не открывается изображение " + path + ": " + std::strerror(errno ? errno : ENOENT) + " (код -1)";
    return path + ": не PCX-изображение, которое tavro откроет: заголовок негоден (код " + std::to_string(code) + ")";
}

}  // namespace

int run_export(const std::vector<std::string>& arguments)
{
    ExportOptions options;
    std::string error;
    if (!parse_export_options(arguments, options, error)) {
        print_refusal(error + " (tavro-export --help)");
        return EXIT_BAD_COMMAND_LINE;
    }
    if (options.help) {
        std::fputs(export_usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(export_version_text().c_str(), stdout);
        return 0;
    }

    // Both inputs are judged before anything is written.
    ExportImage image;
    errno = 0;
    const int16_t code = read_export_image(options.image_path, image);
    if (code != 0) {
        print_refusal(image_refusal(options.image_path, code));
        return EXIT_BAD_INPUT;
    }
    CategorySet result;
    if (!read_export_result(options.result_path, result, error)) {
        print_refusal(error);
        return EXIT_BAD_INPUT;
    }
    const ExportCategories categories = export_categories(result, image);
    std::vector<std::string> warnings;
    const std::optional<GeoReference> place = read_georeference_beside(options.image_path, warnings);
    for (const std::string& warning : warnings)
        print_refusal(warning);
    const int64_t total = int64_t{image.width} * image.height;

    if (!make_output_folder(options.out_dir, error)) {
        print_refusal(error);
        return EXIT_BAD_OUTPUT;
    }
    const std::string& folder = options.out_dir;
    // Whatever way the run ends from here, the signals act as ever after it.
    struct SignalsBack {
        ~SignalsBack() { stop_removing_temporaries(); }
    } signals_back;
    remove_temporaries_on_signals(SignalEnding::exit_status);
    // Every file is written under a temporary name beside its own and
    // renamed only when all of the run's files are complete, so that an
    // interrupted or failed run leaves the folder as it was.
    std::deque<GuardedReplacement> pending;
    // Begins the file `name` in the folder and gives its temporary name.
    const auto reserve = [&](const std::string& name, std::string& temporary) {
        GuardedReplacement& file = pending.emplace_back();
        // The writers open the files by name; a descriptor held for each
        // could run out with many categories.
        if (file.begin(folder + "/" + name) && file.file().close_descriptor()) {
            temporary = file.file().temporary_path();
            return true;
        }
        error = write_error(folder + "/" + name, file.error_number());
        return false;
    };
    std::string table_file;
    std::string legend_file;
    std::string svg_file;
    LayerFiles layers;
    bool reserved = reserve("categories.csv", table_file) && reserve("legend.png", legend_file) &&
                    reserve("classes.png", layers.classes);
    for (int k = 1; reserved && k <= categories.count; ++k) {
        reserved = reserve(numbered("category", k, "png"), layers.masks.emplace_back());
        if (reserved && options.tiff)
            reserved = reserve(numbered("category", k, "tif"), layers.tiffs.emplace_back());
    }
    if (reserved && options.svg)
        reserved = reserve("categories.svg", svg_file);
    if (reserved && options.gpkg) {
        // GDAL creates the GeoPackage itself and refuses a file already
        // there, so only the name is reserved; SQLite keeps its journal
        // beside it while the features go in.
        GuardedReplacement& file = pending.emplace_back();
        reserved = file.begin_name(folder + "/categories.gpkg", {"-journal"});
        if (reserved)
            layers.polygons = file.file().temporary_path();
        else
            error = write_error(folder + "/categories.gpkg", file.error_number());
        layers.place = place;
    }
    if (!reserved) {
        print_refusal(error);
        return EXIT_BAD_OUTPUT;
    }

    // A failure names the file it was meant for, not its temporary name.
    const auto refuse_output = [&](std::string message) {
        for (const GuardedReplacement& file : pending) {
            const std::string& temporary_name = file.file().temporary_path();
            for (size_t at; !temporary_name.empty() && (at = message.find(temporary_name)) != std::string::npos;)
                message.replace(at, temporary_name.size(), file.file().path());
        }
        print_refusal(message);
        return EXIT_BAD_OUTPUT;
    };

    std::vector<int64_t> pixels;
    bool written = false;
    ProgressBar bar(!options.quiet && ::isatty(STDERR_FILENO) == 1, stderr);
    // The passes report how far they are; the bar counts rows from its start.
    int64_t rows_shown = 0;
    const auto show_rows = [&](int64_t rows) {
        bar.advance(rows - rows_shown);
        rows_shown = rows;
    };
    const auto end_bar = [&](bool complete) { complete ? bar.finish() : bar.interrupt(); };
    bar.start("Слои   ", image.height, image.width);
    written = write_layers(image, categories, layers, pixels, [&](int32_t rows) { show_rows(rows); }, error);
    end_bar(written);
    if (!written)
        return refuse_output(error);
    if (!write_text_file(table_file, category_table(categories, pixels, total)))
        return refuse_output(write_error(table_file));
    if (!write_legend(legend_file, draw_legend(categories, pixels, total)))
        return refuse_output(write_error(legend_file));
    if (options.svg) {
        rows_shown = 0;
        bar.start("Контуры", image.height, image.width);
        written = write_category_svg(svg_file, image, categories, pixels,
                                     [&](double done) { show_rows(static_cast<int64_t>(done * image.height)); }, error);
        end_bar(written);
        if (!written)
            return refuse_output(error);
    }

    // Only complete files take their names.
    for (GuardedReplacement& file : pending)
        if (!file.commit())
            return refuse_output(write_error(file.file().path(), file.error_number()));
    return 0;
}
