#include "categoriser_cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return run_categoriser(args, std::cerr);
}
