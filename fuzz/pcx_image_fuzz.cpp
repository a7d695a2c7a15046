// The image as the program takes it in: the header test of start-up, the
// palette for the display, the row index of open_image, then the view drawn
// at a start zoom and origin and after a few zoom and pan keys. The row
// index, the packet counts and every view are held against a plain decode
// of the file, and the window against the screen.
//
// Input: PREFIX_SIZE bytes that choose how the image is looked at, then the
// file itself.
//   byte 0      bit 0 set: the 16-colour screen (display type 5), else VGA (8)
//   byte 1      the start zoom, one of START_ZOOMS
//   bytes 2, 3  the start column and row (see start_origin)
//   bytes 4..7  one key each, the view drawn after each: the byte mod 16 picks
//               one of KEYS, 15 is no key
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display_type.h"
#include "fuzz_support.h"
#include "headless_backend.h"
#include "histogram.h"
#include "image_file.h"
#include "input_script.h"
#include "pcx_kit.h"
#include "pixel_window.h"
#include "platform.h"
#include "video_adapter.h"
#include "view_render.h"
#include "view_state.h"

namespace {

constexpr size_t PREFIX_SIZE = 8;
// Images that would decode to more than this many bytes are only header
// checked and palette read, so that a run stays in milliseconds.
constexpr int64_t MAX_DECODED_BYTES = int64_t{4096} * 4096;

// Start zooms as the command line can give them: the zoom keys' powers of
// two, magnifications that do not divide the view, the band between 0.8 and
// 0.9 where the step stays, and reductions far beyond the keys' 1/128. The
// last ones are refused by start_zoom_usable and fall back to 1, as the
// program refuses them.
constexpr std::array<float, 32> START_ZOOMS = {
    1.0f,         2.0f,        3.0f,         4.0f,         5.0f,         8.0f,        16.0f,       0.5f,
    0.25f,        0.125f,      0.0625f,      0.03125f,     0.015625f,    0.0078125f,  2.5f,        1.5f,
    0.9f,         0.85f,       0.8f,         0.79f,        0.75f,        0.3f,        0.1f,        0.01f,
    1.0f / 300,   1.0f / 1000, 1.0f / 10000, 1.0f / 30000, 17.0f,        1000.0f,     32767.0f,    1.0f / 40000,
};

struct ViewKey {
    int16_t kind;  // 1 ordinary, 2 extended
    int16_t code;
};
constexpr std::array<ViewKey, 15> KEYS = {{
    {1, KEY_SPACE}, {1, KEY_PLUS}, {1, KEY_MINUS}, {2, KEY_HOME}, {2, KEY_UP},
    {2, KEY_PGUP}, {2, KEY_LEFT}, {2, KEY_RIGHT}, {2, KEY_END}, {2, KEY_DOWN},
    {2, KEY_PGDN}, {2, KEY_CTRL_END}, {2, KEY_CTRL_PGDN}, {2, KEY_CTRL_HOME}, {2, KEY_CTRL_PGUP},
}};

// A start origin for an image side of `extent` pixels: codes 0..191 spread
// over the image, 192..223 the first 32 pixels, 224..239 around the far
// edge, 240..247 small negatives, 248..255 the far ends of 16 bits.
int16_t start_origin(uint8_t code, int16_t extent)
{
    if (code < 192)
        return static_cast<int16_t>(code * int32_t{extent} / 192);
    if (code < 224)
        return static_cast<int16_t>(code - 192);
    if (code < 240)
        return static_cast<int16_t>(extent + (code - 232));
    if (code < 248)
        return static_cast<int16_t>(239 - code);
    constexpr std::array<int16_t, 8> FAR = {32767, -32768, 32766, -32767, 16384, -1000, 1000, 0};
    return FAR[code - 248];
}

// The image decoded the plain way, straight from the file layout: rows one
// after the other from offset 128, each taking packets until it holds
// bytes_per_line bytes (what a run carries past the row's end is dropped),
// nothing read past the file's end. The truth the index and the view are
// held against.
struct PlainImage {
    int32_t height = 0;
    int32_t bytes_per_line = 0;
    std::vector<std::vector<uint8_t>> rows;  // the rows that the data reaches; the rest are 0
    std::vector<int32_t> offsets;            // where each row's packets begin
    std::array<int32_t, 256> packets{};      // packets per value over the image rows

    uint8_t at(int64_t row, int64_t column) const
    {
        if (row < 0 || column < 0 || row >= static_cast<int64_t>(rows.size()) || column >= bytes_per_line)
            return 0;
        return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
};

PlainImage plain_decode(const uint8_t* file, size_t size, int32_t height, int32_t bytes_per_line)
{
    PlainImage plain;
    plain.height = height;
    plain.bytes_per_line = bytes_per_line;
    size_t at = PCX_DATA_START;
    for (int32_t row = 0; row < height; ++row) {
        plain.offsets.push_back(static_cast<int32_t>(at));
        if (at >= size)
            continue;
        std::vector<uint8_t> line(static_cast<size_t>(bytes_per_line), 0);
        int32_t filled = 0;
        while (filled < bytes_per_line && at < size) {
            const uint8_t byte = file[at++];
            int32_t count = 1;
            uint8_t value = byte;
            if (byte >= 0xC0) {
                if (at >= size)
                    break;
                count = byte - 0xC0;
                value = file[at++];
            }
            ++plain.packets[value];
            for (int32_t k = 0; k < count && filled + k < bytes_per_line; ++k)
                line[static_cast<size_t>(filled + k)] = value;
            filled += count;
        }
        plain.rows.push_back(std::move(line));
    }
    return plain;
}

// open_image's row index and packet counts are those of the plain decode.
void check_index(const PlainImage& plain)
{
    FUZZ_CHECK(image_file.row_offsets == plain.offsets);
    FUZZ_CHECK(histogram.counts == plain.packets);
}

// A value no drawing leaves: cells still holding it were not drawn.
constexpr uint8_t SENTINEL = 0xA5;

uint8_t cell_of(const uint8_t* cells, size_t r, size_t c) { return cells[r * PIXEL_WINDOW_WIDTH + c]; }

// The view drawn from the plain decode by the rendering rules: the part
// inside the image (the width test truncates the far edge, the height test
// compares the real value), each cell sampled from its image pixel; the
// cells outside it untouched. Returns the width and height of that part.
std::array<int64_t, 2> check_view(const PlainImage& plain, int32_t left, int32_t top)
{
    const ViewState& v = view_state;
    const double zoom = v.zoom, inv_zoom = v.inv_zoom;
    const int32_t image_width = image_file.image_width;
    int64_t width = std::trunc(left + PIXEL_WINDOW_WIDTH * inv_zoom) > image_width
                        ? static_cast<int64_t>(std::min((image_width - left) * zoom, 1e9))
                        : PIXEL_WINDOW_WIDTH;
    int64_t height = top + PIXEL_WINDOW_HEIGHT * inv_zoom > plain.height
                         ? static_cast<int64_t>(std::min((plain.height - top) * zoom, 1e9))
                         : PIXEL_WINDOW_HEIGHT;
    width = std::clamp<int64_t>(width, 0, PIXEL_WINDOW_WIDTH);
    height = std::clamp<int64_t>(height, 0, PIXEL_WINDOW_HEIGHT);
    const int64_t n = static_cast<int64_t>(std::clamp(std::trunc(static_cast<double>(inv_zoom)), 1.0, 65536.0));
    for (int64_t s = 0; s < PIXEL_WINDOW_HEIGHT; ++s) {
        for (int64_t i = 0; i < PIXEL_WINDOW_WIDTH; ++i) {
            const uint8_t cell = cell_of(pixel_window.cells.data(), static_cast<size_t>(s), static_cast<size_t>(i));
            if (s >= height || i >= width) {
                FUZZ_CHECK(cell == SENTINEL);
                continue;
            }
            const bool magnified = v.pixel_step > 0;
            const int64_t row = magnified ? top + s / v.pixel_step : top + n - 1 + s * n;
            const int64_t column = magnified ? left + i / v.pixel_step : left + i * n;
            FUZZ_CHECK(cell == plain.at(row, column));
        }
    }
    return {width, height};
}

// Draws the view as the main loop does and holds it against the plain
// decode. The window holds exactly what the screen shows (the 16-colour
// screen the top four bits of each index), and the view is the full size
// again after the call.
void draw_and_check(const PlainImage& plain)
{
    pixel_window.cells.fill(SENTINEL);
    std::fill(video.frame.begin(), video.frame.end(), SENTINEL);
    const int32_t left = view_state.origin_x, top = view_state.origin_y;
    render_view(view_state.origin_y, view_state.origin_x, pixel_window, image_file.row_offsets,
                image_file.read_buffer);
    FUZZ_CHECK(view_state.view_width == PIXEL_WINDOW_WIDTH && view_state.view_height == PIXEL_WINDOW_HEIGHT);
    const auto [width, height] = check_view(plain, left, top);

    const bool sixteen_colours = display_type == DISPLAY_EGA_640x350x16;
    FUZZ_CHECK(video.width >= view_state.view_left + PIXEL_WINDOW_WIDTH &&
               video.height >= view_state.view_top + PIXEL_WINDOW_HEIGHT);
    std::array<uint8_t, PIXEL_WINDOW_WIDTH> expected{};
    for (int64_t r = 0; r < PIXEL_WINDOW_HEIGHT; ++r) {
        const uint8_t* cells = pixel_window.cells.data() + r * PIXEL_WINDOW_WIDTH;
        for (int64_t c = 0; c < PIXEL_WINDOW_WIDTH; ++c) {
            const bool drawn = r < height && c < width;
            expected[static_cast<size_t>(c)] = sixteen_colours && drawn ? static_cast<uint8_t>(cells[c] >> 4) : cells[c];
        }
        const auto at = static_cast<size_t>((view_state.view_top + r) * video.width + view_state.view_left);
        FUZZ_CHECK(std::memcmp(video.frame.data() + at, expected.data(), expected.size()) == 0);
    }
}

void look_at_image(const uint8_t* prefix, const uint8_t* file, size_t size, const std::string& path)
{
    view_state = ViewState{};
    view_state.view_bottom = static_cast<int16_t>(view_state.view_top + view_state.view_height - 1);
    histogram = {};
    pixel_window = {};
    image_file = ImageFile{};
    image_file.image_path = path;
    image_file.read_buffer.assign(READ_BUFFER_SIZE, 0);

    const float zoom = START_ZOOMS[prefix[1] % START_ZOOMS.size()];
    if (start_zoom_usable(zoom)) {
        view_state.zoom = zoom;
        derive_view_steps();
    }

    PcxHeader header;
    int16_t code = read_image_header(path.c_str(), header.bytes.data());
    if (code == 0)
        code = check_header_decodable(header);
    if (code != 0)
        return;
    FUZZ_CHECK(header.width() >= 1 && header.height() >= 1 && header.bytes_per_line() >= header.width());

    display_type = prefix[0] & 1 ? DISPLAY_EGA_640x350x16 : DISPLAY_VGA_320x200x256;
    select_display_type(display_type);
    set_display_mode(display_type == DISPLAY_VGA_320x200x256 ? VGA_MODE : EGA_MODE);
    code = read_image_palette(display_type, path.c_str(), palette.bytes.data());
    if (code == 0 && display_type != DISPLAY_EGA_640x350x16)
        load_image_palette(palette.bytes.data());
    // The other display's palette, read from the same file.
    Palette other;
    read_image_palette(display_type == DISPLAY_VGA_320x200x256 ? DISPLAY_EGA_640x350x16 : DISPLAY_VGA_320x200x256,
                       path.c_str(), other.bytes.data());

    if (int64_t{header.height()} * header.bytes_per_line() > MAX_DECODED_BYTES)
        return;
    image_file.image_stream = open_image(path);
    FUZZ_CHECK(image_file.image_stream);
    FUZZ_CHECK(image_file.image_width == header.width() && image_file.image_height == header.height());
    FUZZ_CHECK(image_file.data_end == static_cast<int32_t>(size));
    const PlainImage plain = plain_decode(file, size, image_file.image_height, image_file.bytes_per_line);
    check_index(plain);

    view_state.origin_x = start_origin(prefix[2], image_file.image_width);
    view_state.origin_y = start_origin(prefix[3], image_file.image_height);
    bring_origin_inside_image();
    FUZZ_CHECK(view_state.origin_x >= 0 && view_state.origin_y >= 0);
    draw_and_check(plain);
    for (size_t k = 4; k < PREFIX_SIZE; ++k) {
        if (prefix[k] % 16 >= KEYS.size())
            continue;
        const ViewKey key = KEYS[prefix[k] % 16];
        apply_view_key(key.kind, key.code);
        FUZZ_CHECK(view_state.origin_x >= 0 && view_state.origin_y >= 0);
        draw_and_check(plain);
    }
    close_image(image_file.image_stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // An empty script: the headless display then leaves the terminal alone.
    platform_use_script(InputScript{});
    platform_use_backend(std::make_unique<HeadlessBackend>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile file("image.pcx");
    std::array<uint8_t, PREFIX_SIZE> prefix{};
    const size_t taken = size < PREFIX_SIZE ? size : PREFIX_SIZE;
    for (size_t i = 0; i < taken; ++i)
        prefix[i] = data[i];
    look_at_image(prefix.data(), data + taken, size - taken, file.write(data + taken, size - taken));
    return 0;
}
