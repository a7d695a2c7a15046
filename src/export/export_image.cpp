#include "export_image.h"

#include <cstdio>

#include "pcx_kit.h"

namespace {

// The bytes behind the kit's own palette check: it accepts the block, then
// the block is read again as it stands in the file.
bool read_palette_bytes(const std::string& path, std::array<uint8_t, 768>& bytes)
{
    uint8_t levels[768];
    if (read_image_palette(DISPLAY_VGA_320x200x256, path.c_str(), levels) != 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const bool ok = std::fseek(file, -768, SEEK_END) == 0 && std::fread(bytes.data(), 1, 768, file) == 768;
    std::fclose(file);
    return ok;
}

}  // namespace

int16_t read_export_image(const std::string& path, ExportImage& image)
{
    RowStream rows;
    const int16_t code = open_row_stream(path, rows);
    if (code != 0)
        return code;
    image.path = path;
    image.width = rows.width;
    image.height = rows.height;
    image.hdpi = rows.header.field(12);
    image.vdpi = rows.header.field(14);
    image.has_palette = read_palette_bytes(path, image.palette);
    return 0;
}

int16_t open_export_rows(const ExportImage& image, RowStream& rows) { return open_row_stream(image.path, rows); }
