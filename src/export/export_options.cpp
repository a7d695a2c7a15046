/*
 * Turns the arguments of tavro-export into an ExportOptions and a ToolCommand for run_export. The
 * option table writes straight into the caller's struct while it parses, so the fields can be
 * partly filled when the answer is not `run`. The checks after it insist on exactly one image
 * name, from which the output folder is derived if none was given.
 */
#include "export_options.h"

#include "layer_cleanup.h"

namespace {

// The size of --clean-size: decimal digits only, 1..CLEANUP_SIZE_LIMIT.
bool take_clean_size(const std::string& text, int32_t& size, std::string& error)
{
    const std::string limits = "от 1 до " + std::to_string(CLEANUP_SIZE_LIMIT);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        // The message stays one line whatever the argument holds.
        std::string shown = text;
        // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and
        // would all turn into '?'.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        error = "размер чистки «" + shown + "» не число пикселей " + limits;
        return false;
    }
    // Leading zeros do not count towards the length: "0027" gives 27, while "000" has no other
    // digit and is out of range.
    const size_t digits = text.find_first_not_of('0');
    // At most six digits reach std::stol, so a long argument such as "1234567" is refused here
    // instead of making it throw.
    if (digits == std::string::npos || text.size() - digits > 6 ||
        std::stol(text.substr(digits)) > CLEANUP_SIZE_LIMIT) {
        error = "размер чистки " + text + " пикселей вне пределов " + limits;
        return false;
    }
    size = static_cast<int32_t>(std::stol(text.substr(digits)));
    return true;
}

}  // namespace

ToolCommand parse_export_options(const std::vector<std::string>& arguments, ExportOptions& options, std::string& error)
{
    ToolOptions line("tavro-export");
    line.name("--result", options.result_path)
        .name("--out", options.out_dir)
        .name("--colours-from", options.colours_from)
        .flag("--tiff", options.tiff)
        .flag("--svg", options.svg)
        .flag("--gpkg", options.gpkg)
        .flag("--clean", options.clean)
        .value("--clean-size", "после --clean-size нужен размер в пикселях",
               [&](std::string_view size, std::string& refusal) {
                   options.clean = true;
                   return take_clean_size(std::string(size), options.clean_size, refusal);
               })
        .flag("--quiet", options.quiet)
        .alias("-q", "--quiet")
        .alias("-h", "--help");
    // These pointers borrow from `arguments`, which must stay unchanged until the parse is over.
    std::vector<const char*> given{"tavro-export"};
    for (const std::string& argument : arguments)
        given.push_back(argument.c_str());
    std::vector<std::string> images;
    const ToolCommand command = line.parse(static_cast<int>(given.size()), given.data(), images, error);
    // Help and version leave here too, so neither needs an image name.
    if (command != ToolCommand::run)
        return command;
    if (images.empty()) {
        error = line.hinted("не задано имя файла изображения");
        return ToolCommand::wrong;
    }
    if (images.size() > 1) {
        error = line.hinted("лишний аргумент " + images[1] + ": изображение одно");
        return ToolCommand::wrong;
    }
    if (images[0].empty()) {
        error = line.hinted("пустое имя файла изображения");
        return ToolCommand::wrong;
    }
    options.image_path = images[0];
    if (options.out_dir.empty())
        options.out_dir = default_out_dir(options.image_path);
    return ToolCommand::run;
}

std::string default_out_dir(const std::string& image_path) { return file_stem(image_path, "image") + "-categories"; }
