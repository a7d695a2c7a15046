/*
 * Runs one categorisation from the command line as a chain of stages: read the input into memory,
 * parse it, categorise the palette, format the result and hand it to replace_file. A stage that
 * fails writes one message to the error stream and returns its own exit code, so later stages see
 * only data that passed the earlier ones. The output path is used for nothing but messages until
 * the last stage. The help and version answers are separate and touch no files.
 */
#include "categoriser_cli.h"

#include "categorise.h"
#include "histogram_file.h"
#include "licence_notice.h"
#include "result_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifndef TAVRO_VERSION
// Has to be a string literal, because the version answer joins it to its neighbours by literal
// concatenation.
#define TAVRO_VERSION "unknown"
#endif

static constexpr const char* PREFIX = "tavro.exe: ";
static constexpr const char* USAGE =
    "usage: tavro.exe INPUT OUTPUT (the main program runs tavro.exe tavro.pro tavro.pr1)\n";

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or false with a message; refuses files too large to be a histogram file.
static bool read_small_file(const std::string& path, std::string& text, std::string& error)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[8192];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, got);
        // Tested after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being loaded whole.
        if (text.size() > MAX_HISTOGRAM_FILE_SIZE) {
            error = path + " is larger than " + std::to_string(MAX_HISTOGRAM_FILE_SIZE) +
                    " bytes; it is not a palette histogram";
            return false;
        }
        // A short read means end of file or an error, and only ferror tells them apart. A file of
        // exactly 8192 bytes fills the first read and ends on a second one of 0 bytes.
        if (got < sizeof buffer) {
            if (std::ferror(file.get())) {
                error = "cannot read " + path + ": " + std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

bool print_categoriser_information(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() != 1)
        return false;
    if (args[0] == "--help") {
        out << "tavro.exe - the categoriser of tavro: sorts the palette colours of INPUT into\n"
               "categories and writes them to OUTPUT\n"
            << USAGE;
        return true;
    }
    if (args[0] == "--version") {
        out << "tavro.exe " TAVRO_VERSION "\n" TAVRO_LICENCE_NOTICE;
        return true;
    }
    return false;
}

int run_categoriser(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 2) {
        err << PREFIX << USAGE;
        return CATEGORISER_BAD_ARGUMENTS;
    }
    const std::string& input_path = args[0];
    const std::string& output_path = args[1];

    std::string text;
    std::string error;
    if (!read_small_file(input_path, text, error)) {
        err << PREFIX << error << "; " << output_path << " is left unchanged\n";
        return CATEGORISER_BAD_INPUT;
    }
    const HistogramParse parse = parse_histogram_text(text);
    if (!parse.ok) {
        err << PREFIX << input_path << ": " << parse.error << "; " << output_path << " is left unchanged\n";
        return CATEGORISER_BAD_INPUT;
    }
    // Notes report values the parser adjusted; the run goes on and can still return
    // CATEGORISER_OK.
    for (const std::string& note : parse.input.notes) {
        err << PREFIX << input_path << ": " << note << "\n";
    }

    const Categorisation result = categorise_palette(parse.input);
    if (!replace_file(output_path, format_result_file(result), error)) {
        err << PREFIX << error << "; " << output_path << " is left unchanged\n";
        return CATEGORISER_WRITE_FAILED;
    }
    return CATEGORISER_OK;
}
