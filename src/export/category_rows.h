#pragma once
// The image's rows as category numbers: the one source every file of the
// export takes its pixels from, so that the table, classes.png, the masks,
// the TIFFs, the vectors and the legend describe the same layers. Rows come
// from the top, in order, with no gaps, each `width` bytes of 0-based
// category numbers; with the clean-up they are the cleaned ones, the same
// bytes whatever way a reader batches them.
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include "category_colours.h"
#include "export_image.h"
#include "layer_cleanup.h"

class CategoryRows {
public:
    virtual ~CategoryRows() = default;
    // The next row, valid until the next call; nullptr past the last one.
    virtual const uint8_t* next_row() = 0;
};

// The line categories (CategoryShapes) of the image's rows before the
// clean-up, in one pass over them; none when the image cannot be read.
std::bitset<256> find_line_categories(const ExportImage& image, const ExportCategories& categories);

// Opens the rows afresh, from the top, as often as a writer needs them.
class CategoryRowSource {
public:
    CategoryRowSource(const ExportImage& image, const ExportCategories& categories,
                      std::optional<CleanupOptions> cleanup)
        : image_(image), categories_(categories), cleanup_(cleanup)
    {
    }

    // nullptr when the image cannot be opened again.
    std::unique_ptr<CategoryRows> open() const;

    const ExportImage& image() const { return image_; }
    const ExportCategories& categories() const { return categories_; }
    // Whether the rows are cleaned (each open() then cleans them afresh).
    bool cleaned() const { return cleanup_.has_value(); }

    // The rows the clean-up holds at a time (its window), 0 without it:
    // two groups of blocks and their margins, besides the runs and pieces of
    // each block (some 4.5 kB a pixel of the width in all on a descreened
    // map, 15 kB on noise, 34 kB on a halftone scan of 80 categories).
    int32_t window_rows() const;

private:
    const ExportImage& image_;
    const ExportCategories& categories_;
    std::optional<CleanupOptions> cleanup_;
};
