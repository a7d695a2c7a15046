#include "categoriser_cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (print_categoriser_information(args, std::cout))
        return std::cout.flush() ? CATEGORISER_OK : CATEGORISER_WRITE_FAILED;
    return run_categoriser(args, std::cerr);
}
