/*
 * Draws the legend in memory as an RGB picture and then writes it as a PNG. Each category gets one
 * row with its colour swatch, number, share bar and percentage, placed by the fixed columns below.
 * Shapes and figures alike end in Canvas::fill, which is the one place that sets pixels after the
 * white background. The caller supplies a pixel count for each category and the image's total.
 */
#include "legend_picture.h"

#include <cstdio>

#include "png_output.h"

namespace {

// Figures drawn from 5 x 7 cells, each row's top five bits left to right.
struct Glyph {
    char c;
    uint8_t rows[7];
};
// Only the characters the legend prints are here; a new one in its texts needs a glyph, or it
// shows as a gap.
constexpr Glyph GLYPHS[] = {
    {'0', {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70}}, {'1', {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}},
    {'2', {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}}, {'3', {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70}},
    {'4', {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}}, {'5', {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70}},
    {'6', {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}}, {'7', {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40}},
    {'8', {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}}, {'9', {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60}}, {'%', {0xC0, 0xC8, 0x10, 0x20, 0x40, 0x98, 0x18}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

constexpr int SCALE = 2;          // screen pixels per glyph cell
// Five columns and an empty one between figures, 12 pixels in all.
constexpr int GLYPH_STEP = 6 * SCALE;
constexpr int ROW_HEIGHT = 22;
constexpr int MARGIN = 8;
constexpr int SWATCH_WIDTH = 36;
constexpr int SWATCH_HEIGHT = 16;
// The columns build on one another from left to right: numbers start at 54, bars at 90,
// percentages at 340, and the picture is 432 wide. Widening one moves all that follow it.
constexpr int NUMBER_LEFT = MARGIN + SWATCH_WIDTH + 10;
constexpr int BAR_LEFT = NUMBER_LEFT + 2 * GLYPH_STEP + 12;
constexpr int BAR_WIDTH = 240;
constexpr int BAR_HEIGHT = 12;
constexpr int FIGURE_LEFT = BAR_LEFT + BAR_WIDTH + 10;
constexpr int WIDTH = FIGURE_LEFT + 7 * GLYPH_STEP + MARGIN;

// Draws into a picture it does not own, whose `rgb` must already have its full size.
struct Canvas {
    LegendPicture& picture;

    void fill(int left, int top, int width, int height, Rgb8 colour)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                // Whatever falls outside the picture is dropped, so callers may pass shapes that
                // cross its edge.
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                    continue;
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                   static_cast<size_t>(x)) * 3;
                picture.rgb[at] = colour.r;
                picture.rgb[at + 1] = colour.g;
                picture.rgb[at + 2] = colour.b;
            }
    }
    // The border lies inside the given rectangle and covers its outermost pixels.
    void frame(int left, int top, int width, int height, Rgb8 colour)
    {
        fill(left, top, width, 1, colour);
        fill(left, top + height - 1, width, 1, colour);
        fill(left, top, 1, height, colour);
        fill(left + width - 1, top, 1, height, colour);
    }
    // A character without a glyph draws nothing but still takes its step, so the columns stay
    // aligned.
    void text(int left, int top, const std::string& text, Rgb8 colour)
    {
        for (const char c : text) {
            for (const Glyph& glyph : GLYPHS) {
                if (glyph.c != c)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int column = 0; column < 5; ++column)
                        if (glyph.rows[row] & (0x80 >> column))
                            fill(left + column * SCALE, top + row * SCALE, SCALE, SCALE, colour);
            }
            left += GLYPH_STEP;
        }
    }
};

}  // namespace

std::string share_text(int64_t pixels, int64_t total)
{
    char text[32];
    // An empty total gives "0.00" in place of a division by zero.
    std::snprintf(text, sizeof text, "%.2f",
                  total > 0 ? 100.0 * static_cast<double>(pixels) / static_cast<double>(total) : 0.0);
    return text;
}

LegendPicture draw_legend(const ExportCategories& categories, const std::vector<int64_t>& pixels, int64_t total)
{
    LegendPicture picture;
    picture.width = WIDTH;
    // Three categories make 2 * 8 + 3 * 22 = 82 pixels.
    picture.height = 2 * MARGIN + categories.count * ROW_HEIGHT;
    picture.rgb.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3, 255);
    Canvas canvas{picture};
    const Rgb8 ink{40, 40, 40};
    const Rgb8 bar_colour{96, 112, 144};
    for (int k = 0; k < categories.count; ++k) {
        const int top = MARGIN + k * ROW_HEIGHT;
        // Swatch, figures and bar are each centred in the row by their own height, at offsets of
        // 3, 4 and 5 pixels.
        const int swatch_top = top + (ROW_HEIGHT - SWATCH_HEIGHT) / 2;
        canvas.fill(MARGIN, swatch_top, SWATCH_WIDTH, SWATCH_HEIGHT, categories.colours[static_cast<size_t>(k)]);
        // Drawn after the fill, which would otherwise cover it; the outline keeps a white swatch
        // visible on the white ground.
        canvas.frame(MARGIN, swatch_top, SWATCH_WIDTH, SWATCH_HEIGHT, ink);
        const int text_top = top + (ROW_HEIGHT - 7 * SCALE) / 2;
        char number[16];
        std::snprintf(number, sizeof number, "%02d", k + 1);
        canvas.text(NUMBER_LEFT, text_top, number, ink);
        const int64_t count = pixels[static_cast<size_t>(k)];
        const int bar_top = top + (ROW_HEIGHT - BAR_HEIGHT) / 2;
        // Whole pixels, rounded down: a third of the image fills 80 of 240, while 1 pixel in 300
        // leaves the bar empty though the text says 0.33%. The product is taken in 64 bits, and
        // only the result is narrowed.
        const auto filled = static_cast<int>(total > 0 ? count * BAR_WIDTH / total : 0);
        canvas.fill(BAR_LEFT, bar_top, filled, BAR_HEIGHT, bar_colour);
        canvas.frame(BAR_LEFT, bar_top, BAR_WIDTH, BAR_HEIGHT, ink);
        std::string figure = share_text(count, total) + "%";
        // Padding to the length of "100.00%" aligns the percentages on the right: "5.25%" gets two
        // blanks.
        while (figure.size() < 7)
            figure.insert(figure.begin(), ' ');
        canvas.text(FIGURE_LEFT, text_top, figure, ink);
    }
    return picture;
}

bool write_legend(const std::string& path, const LegendPicture& picture)
{
    PngOutput png;
    if (!png.open(path, picture.width, picture.height, PngOutput::Kind::RGB_8))
        return false;
    // Rows are packed without padding, three bytes a pixel, and go out from the top down.
    for (int32_t y = 0; y < picture.height; ++y)
        if (!png.write_row(picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3))
            return false;
    // The result counts too: a file whose rows were all accepted can still fail here.
    return png.finish();
}
