#include "category_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "batch_workers.h"
#include "tool_kit.h"

namespace {

// Rows of a block cleaned at a time, and blocks cleaned side by side: the
// margins are cleaned with each block as well, (128 + 2 x 53) / 128 times
// the rows at the default size, and each block's scratch is its own.
constexpr int32_t CLEAN_BLOCK_ROWS = 128;
constexpr unsigned CLEAN_THREADS = 4;

unsigned clean_threads()
{
    return std::min(usable_cores(), CLEAN_THREADS);
}

class DecodedRows : public CategoryRows {
public:
    DecodedRows(const ExportImage& image, const ExportCategories& categories)
        : categories_(categories), row_(static_cast<size_t>(image.width))
    {
    }
    bool open(const ExportImage& image) { return open_export_rows(image, rows_) == 0; }

    const uint8_t* next_row() override
    {
        const uint8_t* line = ::next_row(rows_);
        if (!line)
            return nullptr;
        for (size_t x = 0; x < row_.size(); ++x)
            row_[x] = categories_.of_index[line[x]];
        return row_.data();
    }

private:
    const ExportCategories& categories_;
    RowStream rows_;
    std::vector<uint8_t> row_;
};

// The decoded rows held in a window: the rows of a group of blocks and the
// margins above and below it. The blocks of a group are cleaned side by
// side while the rows of the group before are handed out and those of the
// group after are decoded; so there are two of each buffer, which take
// turns.
class CleanedRows : public CategoryRows {
public:
    CleanedRows(std::unique_ptr<DecodedRows> decoded, const ExportImage& image, const CleanupOptions& options)
        : decoded_(std::move(decoded)),
          width_(static_cast<size_t>(image.width)),
          height_(image.height),
          options_(options),
          margin_(margin_rows(options)),
          blocks_(clean_threads()),
          group_rows_(CLEAN_BLOCK_ROWS * static_cast<int32_t>(blocks_.size())),
          workers_(static_cast<unsigned>(blocks_.size()))
    {
        for (BlockCleanup& block : blocks_)
            block.reserve(CLEAN_BLOCK_ROWS + 2 * margin_, image.width);
        for (Group& group : groups_) {
            group.input.resize(static_cast<size_t>(group_rows_ + 2 * margin_) * width_);
            group.output.resize(static_cast<size_t>(group_rows_) * width_);
        }
    }
    ~CleanedRows() override
    {
        if (cleaning_)
            workers_.wait();
    }
    CleanedRows(const CleanedRows&) = delete;
    CleanedRows& operator=(const CleanedRows&) = delete;

    const uint8_t* next_row() override
    {
        if (next_ == groups_[current_].output_end) {
            if (next_ >= height_)
                return nullptr;
            if (!cleaning_) {
                // The first call: the first group.
                if (!read_group(groups_[0], groups_[0], 0))
                    return nullptr;
                start_cleaning(0);
            }
            // The group being cleaned is the next one handed out; the other
            // one's rows have all been handed out, and it takes the rows
            // after it while the workers clean.
            const int done = cleaning_group_;
            const bool more = groups_[done].output_end < height_;
            const bool read = !more || read_group(groups_[done ^ 1], groups_[done], groups_[done].output_end);
            workers_.wait();
            cleaning_ = false;
            if (!read)
                return nullptr;
            current_ = done;
            if (more)
                start_cleaning(done ^ 1);
        }
        const Group& group = groups_[current_];
        return group.output.data() + static_cast<size_t>(next_++ - group.output_first) * width_;
    }

private:
    struct Group {
        std::vector<uint8_t> input;   // rows input_first .. input_end - 1
        int32_t input_first = 0;
        int32_t input_end = 0;
        std::vector<uint8_t> output;  // rows output_first .. output_end - 1
        int32_t output_first = 0;
        int32_t output_end = 0;
    };
    std::unique_ptr<DecodedRows> decoded_;
    size_t width_;
    int32_t height_;
    CleanupOptions options_;
    int32_t margin_;
    std::vector<BlockCleanup> blocks_;
    int32_t group_rows_;
    BatchWorkers workers_;
    Group groups_[2];
    int current_ = 0;         // the group handed out
    int cleaning_group_ = 0;  // the group being cleaned, while cleaning_
    bool cleaning_ = false;
    int32_t next_ = 0;
    std::function<void(int)> clean_block_;

    // Fills `group` for the rows from `first`: the margin above from
    // `before`, which holds it, the rest decoded.
    bool read_group(Group& group, const Group& before, int32_t first)
    {
        group.output_first = first;
        group.output_end = std::min(height_, first + group_rows_);
        group.input_first = std::max(0, first - margin_);
        group.input_end = std::min(height_, group.output_end + margin_);
        int32_t row = group.input_first;
        if (first > 0) {
            const int32_t kept_end = std::min(before.input_end, group.input_end);
            std::memcpy(group.input.data(),
                        before.input.data() + static_cast<size_t>(group.input_first - before.input_first) * width_,
                        static_cast<size_t>(kept_end - group.input_first) * width_);
            row = kept_end;
        }
        for (; row < group.input_end; ++row) {
            const uint8_t* line = decoded_->next_row();
            if (!line)
                return false;
            std::memcpy(group.input.data() + static_cast<size_t>(row - group.input_first) * width_, line, width_);
        }
        return true;
    }

    void start_cleaning(int which)
    {
        Group& group = groups_[which];
        clean_block_ = [this, &group](int job) {
            const int32_t block_first = group.output_first + job * CLEAN_BLOCK_ROWS;
            const int32_t block_end = std::min(group.output_end, block_first + CLEAN_BLOCK_ROWS);
            const int32_t rows_first = std::max(group.input_first, block_first - margin_);
            const int32_t rows_end = std::min(group.input_end, block_end + margin_);
            blocks_[static_cast<size_t>(job)].clean(
                group.input.data() + static_cast<size_t>(rows_first - group.input_first) * width_,
                static_cast<int32_t>(width_), height_, rows_first, rows_end, block_first, block_end, options_,
                group.output.data() + static_cast<size_t>(block_first - group.output_first) * width_);
        };
        cleaning_group_ = which;
        cleaning_ = true;
        workers_.start((group.output_end - group.output_first + CLEAN_BLOCK_ROWS - 1) / CLEAN_BLOCK_ROWS,
                       clean_block_);
    }
};

}  // namespace

std::bitset<256> find_line_categories(const ExportImage& image, const ExportCategories& categories)
{
    DecodedRows rows(image, categories);
    if (!rows.open(image))
        return {};
    CategoryShapes shapes(image.width);
    while (const uint8_t* row = rows.next_row())
        shapes.add_row(row);
    return shapes.line_categories();
}

std::unique_ptr<CategoryRows> CategoryRowSource::open() const
{
    auto decoded = std::make_unique<DecodedRows>(image_, categories_);
    if (!decoded->open(image_))
        return nullptr;
    if (!cleanup_)
        return decoded;
    return std::make_unique<CleanedRows>(std::move(decoded), image_, *cleanup_);
}

int32_t CategoryRowSource::window_rows() const
{
    if (!cleanup_)
        return 0;
    return 2 * (CLEAN_BLOCK_ROWS * static_cast<int32_t>(clean_threads()) + 2 * margin_rows(*cleanup_));
}
