// tavro-import: a PNG, TIFF, JPEG or PCX scan made into the 256-colour PCX that tavro opens.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "import_cli.h"
#include "import_run.h"
#include "progress_bar.h"
#include "tool_kit.h"

// Options are parsed before anything else is set up, so help, version and a wrong command line
// return from the switch without starting an import.
int main(int argc, char** argv)
{
    ImportOptions options;
    std::string error;
    switch (parse_import_command_line(argc, argv, options, error)) {
    case ImportCommand::help:
        std::fputs(import_usage_text().c_str(), stdout);
        return 0;
    case ImportCommand::version:
        std::fputs(import_version_text().c_str(), stdout);
        return 0;
    case ImportCommand::wrong:
        std::fprintf(stderr, "tavro-import: %s\n", error.c_str());
        return TOOL_BAD_COMMAND_LINE;
    case ImportCommand::run:
        break;
    }
    // Done before run_import, which makes the temporary file.
    end_by_signals_removing_temporaries();
    // The first argument is false under quiet or when stderr is redirected.
    ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO) == 1, stderr);
    return run_import(options, progress, stderr);
}
