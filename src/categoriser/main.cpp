/*
 * A lone --version is answered on standard output; other argument lists go to run_categoriser,
 * whose result becomes the exit code.
 */
#include "categoriser_cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << categoriser_version_text();
        return CATEGORISER_OK;
    }
    return run_categoriser(args, std::cerr);
}
