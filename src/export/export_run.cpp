#include "export_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include <unistd.h>

#include "category_colours.h"
#include "category_rows.h"
#include "csv_table.h"
#include "export_image.h"
#include "export_options.h"
#include "export_result.h"
#include "export_texts.h"
#include "georeference.h"
#include "layer_georeference.h"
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
    switch (parse_export_options(arguments, options, error)) {
    case ToolCommand::wrong:
        print_refusal(error);
        return TOOL_BAD_COMMAND_LINE;
    case ToolCommand::help:
        std::fputs(export_usage_text().c_str(), stdout);
        return TOOL_DONE;
    case ToolCommand::version:
        std::fputs(export_version_text().c_str(), stdout);
        return TOOL_DONE;
    case ToolCommand::run:
        break;
    }

    // Both inputs are judged before anything is written.
    const auto read_image = [](const std::string& path, ExportImage& image) {
        errno = 0;
        const int16_t code = read_export_image(path, image);
        if (code != 0)
            print_refusal(image_refusal(path, code));
        return code == 0;
    };
    ExportImage image;
    if (!read_image(options.image_path, image))
        return TOOL_BAD_INPUT;
    CategorySet result;
    if (!read_export_result(options.result_path, result, error)) {
        print_refusal(error);
        return TOOL_BAD_INPUT;
    }
    // --colours-from: the colours the user gave in the editor to the reference sheet,
    // whatever this sheet's own palette holds; its pixels are still this sheet's.
    ExportImage coloured = image;
    if (!options.colours_from.empty()) {
        ExportImage reference;
        if (!read_image(options.colours_from, reference))
            return TOOL_BAD_INPUT;
        if (!reference.has_palette) {
            print_refusal(options.colours_from + ": в образце нет палитры из 256 цветов для --colours-from");
            return TOOL_BAD_INPUT;
        }
        coloured.palette = reference.palette;
        coloured.has_palette = true;
    }
    const ExportCategories categories = export_categories(result, coloured);
    const std::optional<GeoReference> georeference = read_image_georeference(options.image_path);
    std::optional<CleanupOptions> cleanup;
    if (options.clean) {
        cleanup = cleanup_options(image.hdpi == image.vdpi ? image.hdpi : 0, options.clean_size);
        // Which categories are lines is a matter of the whole image, so it
        // takes a pass of its own before the clean-up's.
        cleanup->line_categories = find_line_categories(image, categories);
    }
    // Every file takes its rows from here, cleaned or not.
    const CategoryRowSource source(image, categories, cleanup);
    const int64_t total = int64_t{image.width} * image.height;

    if (!make_output_folder(options.out_dir, error)) {
        print_refusal(error);
        return TOOL_BAD_OUTPUT;
    }
    const std::string& folder = options.out_dir;
    // Whatever way the run ends from here, the signals act as ever after it.
    struct SignalsBack {
        ~SignalsBack() { stop_removing_temporaries(); }
    } signals_back;
    end_by_signals_removing_temporaries();
    // Every file is written under a temporary name beside its own and
    // renamed only when all of the run's files are complete, so that an
    // interrupted or failed run leaves the folder as it was.
    std::deque<GuardedReplacement> pending;
    // Begins the file `name` in the folder and gives its temporary name. A
    // file its library creates itself has only its name reserved, with the
    // files the library keeps beside it (`beside`).
    const auto reserve = [&](const std::string& name, std::string& temporary,
                             const std::optional<std::vector<std::string>>& beside = std::nullopt) {
        GuardedReplacement& file = pending.emplace_back();
        // The writers open the files by name; a descriptor held for each
        // could run out with many categories.
        const bool begun = beside ? file.begin_name(folder + "/" + name, *beside)
                                  : file.begin(folder + "/" + name) && file.file().close_descriptor();
        if (begun) {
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
    // The pictures' world files and CRS files, each under its temporary name.
    std::vector<std::string> pictures = {"classes.png"};
    for (int k = 1; k <= categories.count; ++k)
        pictures.push_back(numbered("category", k, "png"));
    std::vector<LayerSidecar> sidecars = georeference ? picture_sidecars(*georeference, pictures)
                                                      : std::vector<LayerSidecar>{};
    for (size_t i = 0; reserved && i < sidecars.size(); ++i)
        reserved = reserve(sidecars[i].name, sidecars[i].temporary);
    if (reserved && options.gpkg) {
        // GDAL creates the GeoPackage itself and refuses a file already
        // there, so only the name is reserved; SQLite keeps its journal
        // beside it while the features go in.
        reserved = reserve("categories.gpkg", layers.polygons, std::vector<std::string>{"-journal"});
        layers.place = georeference;
    }
    if (!reserved) {
        print_refusal(error);
        return TOOL_BAD_OUTPUT;
    }

    // A failure names the file it was meant for, not its temporary name.
    const auto refuse_output = [&](std::string message) {
        for (const GuardedReplacement& file : pending) {
            const std::string& temporary_name = file.file().temporary_path();
            for (size_t at; !temporary_name.empty() && (at = message.find(temporary_name)) != std::string::npos;)
                message.replace(at, temporary_name.size(), file.file().path());
        }
        print_refusal(message);
        return TOOL_BAD_OUTPUT;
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
    written = write_layers(source, layers, pixels, [&](int32_t rows) { show_rows(rows); }, error);
    end_bar(written);
    if (!written)
        return refuse_output(error);
    for (size_t k = 0; georeference && k < layers.tiffs.size(); ++k)
        if (!add_geotiff_keys(layers.tiffs[k], *georeference, error))
            return refuse_output(layers.tiffs[k] + ": " + error);
    for (const LayerSidecar& sidecar : sidecars)
        if (!write_text_file(sidecar.temporary, sidecar.text))
            return refuse_output(write_error(sidecar.temporary));
    if (!write_text_file(table_file, category_table(categories, pixels, total)))
        return refuse_output(write_error(table_file));
    if (!write_legend(legend_file, draw_legend(categories, pixels, total)))
        return refuse_output(write_error(legend_file));
    if (options.svg) {
        rows_shown = 0;
        bar.start("Контуры", image.height, image.width);
        written = write_category_svg(svg_file, source, pixels,
                                     [&](double done) { show_rows(static_cast<int64_t>(done * image.height)); }, error);
        end_bar(written);
        if (!written)
            return refuse_output(error);
    }

    // Only complete files take their names.
    for (GuardedReplacement& file : pending)
        if (!file.commit())
            return refuse_output(write_error(file.file().path(), file.error_number()));
    remove_stale_sidecars(folder, pictures, sidecars);
    return TOOL_DONE;
}
