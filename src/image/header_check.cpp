#include "image_file.h"

// Kept apart from the image's global state so that other programs reading
// PCX files refuse exactly the headers the viewer refuses.
int16_t check_header_decodable(const PcxHeader& header)
{
    if (header.width() < 1 || header.height() < 1 || header.bytes_per_line() < 1 ||
        header.bytes_per_line() < header.width())
        return -5;
    return 0;
}
