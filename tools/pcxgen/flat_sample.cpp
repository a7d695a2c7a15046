/*
 * Builds a picture of flat colour areas: a background with bands and then rectangles painted over
 * it. The random draws are all made up front and stored in a shared plan, which fill_row only
 * reads. A row thus depends on its y alone, and rows can be asked for in any order.
 */
#include "project_random.h"
#include "sample_images.h"

#include <algorithm>
#include <memory>
#include <vector>

// Sixteen poster colours. They sit at indices k * 17 so that the picture uses indices from
// 0 to 255, including the ones at 0xC0 and above that must always be written as runs.
static constexpr int FLAT_COLOURS = 16;
static constexpr int FLAT_INDEX_STEP = 17;
static constexpr std::array<std::array<uint8_t, 3>, FLAT_COLOURS> FLAT_PALETTE{{
    {250, 248, 240}, {20, 20, 24},   {200, 40, 40},   {40, 120, 200}, {250, 200, 40},  {60, 160, 80},
    {150, 80, 160},  {240, 140, 50}, {120, 120, 120}, {190, 220, 240}, {110, 70, 40},  {230, 170, 190},
    {30, 70, 60},    {210, 210, 150}, {90, 30, 50},   {170, 200, 120},
}};

struct FlatSpan {
    int x0 = 0;
    int x1 = 0; // exclusive
    int y0 = 0;
    int y1 = 0; // exclusive
    uint8_t index = 0;
};

struct FlatPlan {
    int width = 0;
    uint8_t background = 0;
    std::vector<FlatSpan> shapes; // painted in order, later ones on top
};

// Colour 15 maps to 255, the highest a byte holds; a seventeenth colour would wrap round to 16.
static uint8_t flat_index(uint32_t colour) { return static_cast<uint8_t>(colour * FLAT_INDEX_STEP); }

SampleSource make_flat_source(int width, int height, uint64_t seed)
{
    // make_map_source mixes in another constant, so one seed starts the two samples differently.
    ProjectRandom random(seed ^ 0xF1A7F1A7F1A7F1A7ULL);
    auto plan = std::make_shared<FlatPlan>();
    plan->width = width;
    plan->background = flat_index(random.below(FLAT_COLOURS));

    // Full-width bands give rows that are one colour from edge to edge.
    const int bands = random.between(1, 3);
    for (int i = 0; i < bands; ++i) {
        FlatSpan band;
        band.x0 = 0;
        band.x1 = width;
        band.y0 = random.between(0, height - 1);
        // At a height of 80 the thickness is drawn from 1 to 10; below 8 rows the inner max keeps
        // the range from being empty. The outer min cuts the band off at the bottom edge.
        band.y1 = std::min(height, band.y0 + random.between(1, std::max(1, height / 8)));
        band.index = flat_index(random.below(FLAT_COLOURS));
        plan->shapes.push_back(band);
    }
    const int rectangles = random.between(6, 12);
    for (int i = 0; i < rectangles; ++i) {
        FlatSpan rect;
        const int rect_width = random.between(std::max(1, width / 8), std::max(1, width / 2));
        const int rect_height = random.between(std::max(1, height / 8), std::max(1, height / 2));
        // The size is drawn first, so that the corner can be limited to places where the rectangle
        // fits whole.
        rect.x0 = random.between(0, width - rect_width);
        rect.y0 = random.between(0, height - rect_height);
        rect.x1 = rect.x0 + rect_width;
        rect.y1 = rect.y0 + rect_height;
        rect.index = flat_index(random.below(FLAT_COLOURS));
        plan->shapes.push_back(rect);
    }

    SampleSource source;
    source.width = width;
    source.height = height;
    for (size_t k = 0; k < FLAT_PALETTE.size(); ++k) {
        for (size_t c = 0; c < 3; ++c) {
            source.palette[k * FLAT_INDEX_STEP * 3 + c] = FLAT_PALETTE[k][c];
        }
    }
    // Capturing the pointer by value keeps the plan alive after this function returns. The row
    // must hold at least width pixels, because shapes reach up to x1 = width.
    source.fill_row = [plan](int y, std::span<uint8_t> row) {
        std::fill(row.begin(), row.end(), plan->background);
        for (const FlatSpan& shape : plan->shapes) {
            if (y >= shape.y0 && y < shape.y1) {
                std::fill(row.begin() + shape.x0, row.begin() + shape.x1, shape.index);
            }
        }
    };
    return source;
}
