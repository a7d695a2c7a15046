#pragma once
// The image as tavro-export reads it: the viewer's header check and row
// decoding, the palette block as the 8-bit colours the viewer shows (the
// file's own bytes when they are 8-bit), and the resolution the header gives.
#include <array>
#include <cstdint>
#include <string>

#include "row_stream.h"

struct ExportImage {
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hdpi = 0;  // header offsets 12 and 14; 0 or less: not given
    int32_t vdpi = 0;
    // The palette the viewer loads: a version 5 file with the marker 12 or 10
    // and the 768 bytes after it. Without it the viewer shows its own default
    // colours, and no category takes its colour from the image.
    bool has_palette = false;
    std::array<uint8_t, 768> palette{};
};

// 0, or the viewer's code for an image it refuses (-1 cannot be opened, -5
// header); on 0 `image` is filled.
int16_t read_export_image(const std::string& path, ExportImage& image);

// Opens the rows for decoding from the top; 0 or the code as above.
int16_t open_export_rows(const ExportImage& image, RowStream& rows);
