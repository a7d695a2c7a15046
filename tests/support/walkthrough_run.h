#pragma once
// The walkthrough of the repository on a copy of the sample map, as
// `make run` runs it without a display.
#include <filesystem>
#include <string>

#include "program_runner.h"

inline const std::string WALKTHROUGH = std::string(TAVRO_SOURCE) + "/scripts/walkthrough.txt";

// Copies the sample map and its configuration and etalons into `folder`.
inline void copy_sample(const std::filesystem::path& folder)
{
    for (const char* name : {"map.pcx", "tavro.cfg", "tavro.etl"})
        std::filesystem::copy_file(std::filesystem::path(TAVRO_SAMPLES) / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
}
