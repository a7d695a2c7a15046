#pragma once
// Shared set-up for platform tests: a headless display in a given mode and a
// scratch folder.
#include <filesystem>
#include <memory>
#include <string>

#include "headless_backend.h"
#include "platform.h"
#include "video_adapter.h"

inline HeadlessBackend* use_headless_display(int mode)
{
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* raw = backend.get();
    platform_use_backend(std::move(backend));
    set_display_mode(mode);
    return raw;
}

inline std::filesystem::path scratch_folder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("tavro-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
