#include "export_image.h"

#include "pcx_kit.h"
#include "rgb666.h"

namespace {

// The palette the viewer loads, as 8-bit components: a block of 8-bit bytes
// as it stands, one of 6-bit levels widened as the screen shows them.
bool read_palette_bytes(const std::string& path, std::array<uint8_t, 768>& bytes)
{
    uint8_t marker = 0;
    if (read_palette_block(path.c_str(), bytes.data(), marker) != 0)
        return false;
    if (marker == PALETTE_MARKER_6_BIT)
        for (uint8_t& byte : bytes)
            byte = widen_6_to_8(byte);
    return true;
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
