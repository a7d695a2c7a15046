#pragma once
// --help and --version.

// When the first argument asks for the usage text or the version, prints it
// and returns true. A file of that name can still be opened as ./--help.
bool print_information(int argument_count, char** arguments);
