// tavro-series: the classes of one sheet of a map series applied to every sheet, a
// sheet per core.
#include <cstdio>
#include <string>

#include "series_options.h"
#include "series_run.h"

int main(int argc, char** argv)
{
    SeriesOptions options;
    std::string error;
    switch (parse_series_command_line(argc, argv, options, error)) {
    case ToolCommand::help:
        std::fputs(series_usage_text().c_str(), stdout);
        return TOOL_DONE;
    case ToolCommand::version:
        std::fputs(series_version_text().c_str(), stdout);
        return TOOL_DONE;
    case ToolCommand::wrong:
        std::fprintf(stderr, "tavro-series: %s\n", error.c_str());
        return TOOL_BAD_COMMAND_LINE;
    case ToolCommand::run:
        break;
    }
    return run_series(options);
}
