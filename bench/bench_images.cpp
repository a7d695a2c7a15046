/*
 * Locates the reference images and swaps them in and out of the program's global state; a
 * remembered path lets successive benchmarks on one image share a single open.
 */
#include "bench_images.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "display_type.h"
#include "headless_backend.h"
#include "histogram.h"
#include "image_file.h"
#include "platform.h"
#include "video_adapter.h"
#include "view_state.h"

namespace {
std::string open_path;
}

std::string reference_path(const ReferenceImage& image)
{
    // A variable set to an empty string counts as unset, so the built-in folder is used.
    const char* folder = std::getenv("TAVRO_BENCH_IMAGES");
    return std::string(folder && *folder ? folder : TAVRO_REFERENCE_DIR) + "/" + image.name + ".pcx";
}

int64_t file_size_of(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

void use_headless_vga()
{
    // A backend installed earlier is kept.
    if (!platform_backend())
        platform_use_backend(std::make_unique<HeadlessBackend>());
    set_display_mode(VGA_MODE);
    display_type = DISPLAY_VGA_320x200x256;
}

bool use_reference_image(const ReferenceImage& image)
{
    const std::string path = reference_path(image);
    // The stream is checked too, because a matching path alone doesn't prove the image is still
    // open.
    if (path == open_path && image_file.image_stream)
        return true;
    // State left by the previous image is cleared before open_image runs, not after, so whatever
    // opening fills in survives.
    view_state = ViewState{};
    histogram = {};
    image_file.line_buffer = {};
    image_file.image_path = path;
    image_file.image_stream = open_image(path);
    open_path = image_file.image_stream ? path : std::string();
    return static_cast<bool>(image_file.image_stream);
}

void forget_open_image()
{
    image_file.image_stream.reset();
    open_path.clear();
}
