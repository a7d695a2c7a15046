#include "export_options.h"

namespace {

// "--name VALUE" or "--name=VALUE"; `at` moves past what was taken.
bool take_value(const std::vector<std::string>& arguments, size_t& at, const std::string& name, std::string& value,
                bool& matched, std::string& error)
{
    const std::string& argument = arguments[at];
    matched = false;
    if (argument == name) {
        matched = true;
        if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
            error = "после " + name + " нужно имя";
            return false;
        }
        value = arguments[++at];
        return true;
    }
    if (argument.rfind(name + "=", 0) == 0) {
        matched = true;
        value = argument.substr(name.size() + 1);
        if (value.empty()) {
            error = "после " + name + "= нужно имя";
            return false;
        }
    }
    return true;
}

}  // namespace

bool parse_export_options(const std::vector<std::string>& arguments, ExportOptions& options, std::string& error)
{
    bool options_end = false;
    std::vector<std::string> images;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            images.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        if (argument == "--tiff") {
            options.tiff = true;
            continue;
        }
        if (argument == "--svg") {
            options.svg = true;
            continue;
        }
        if (argument == "--gpkg") {
            options.gpkg = true;
            continue;
        }
        if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        bool matched = false;
        if (!take_value(arguments, at, "--result", options.result_path, matched, error))
            return false;
        if (matched)
            continue;
        if (!take_value(arguments, at, "--out", options.out_dir, matched, error))
            return false;
        if (matched)
            continue;
        error = "неизвестный ключ " + argument;
        return false;
    }
    if (options.help || options.version)
        return true;
    if (images.empty()) {
        error = "не задано имя файла изображения";
        return false;
    }
    if (images.size() > 1) {
        error = "лишний аргумент " + images[1] + ": изображение одно";
        return false;
    }
    if (images[0].empty()) {
        error = "пустое имя файла изображения";
        return false;
    }
    options.image_path = images[0];
    if (options.out_dir.empty())
        options.out_dir = default_out_dir(options.image_path);
    return true;
}

std::string default_out_dir(const std::string& image_path)
{
    std::string name = image_path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    if (name.empty() || name == "." || name == "..")
        name = "image";
    return name + "-categories";
}
