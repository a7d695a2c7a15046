// tavro-export: every colour category of an image as a layer, a mask, a
// table and vectors.
#include <string>
#include <vector>

#include "export_run.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return run_export(arguments);
}
