/*
 * Turns the category rows into filled SVG paths with potrace. The entry function sorts the
 * categories by pixel count, has the rows packed into one-bit bitmaps, gives each bitmap to the
 * tracer and sends the resulting curves through a text buffer into the file. Headers and group
 * tags go to the same FILE directly, so the text buffer has to be flushed before the next tag is
 * written. Bitmaps filled ahead in one pass wait in a vector indexed by category until their turn
 * comes.
 */
#include "svg_trace.h"

#include <potracelib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <numeric>

#include "output_folder.h"

namespace {

// What potrace allocates has to go back through potrace's own free functions, not delete.
struct ParamFree {
    void operator()(potrace_param_t* param) const { potrace_param_free(param); }
};
struct StateFree {
    void operator()(potrace_state_t* state) const { potrace_state_free(state); }
};
// fclose's result is lost here, which suits the early returns; the successful path releases the
// pointer and closes the file itself to see a late write error.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr int WORD_BITS = static_cast<int>(sizeof(potrace_word) * 8);

// The pixels of each category in `wanted` as potrace's bitmap words, from
// one pass over the rows: row r of the image is the bitmap's row r, so the
// traced coordinates are the image's, y downwards. Left to right is the top
// bit of each word downwards.
bool fill_bitmaps(const CategoryRowSource& source, const std::vector<int>& wanted,
                  std::vector<std::vector<potrace_word>>& words)
{
    const ExportImage& image = source.image();
    const std::unique_ptr<CategoryRows> rows = source.open();
    if (!rows)
        return false;
    // Words in a row, rounded up: with 64-bit words a width of 100 takes (100 + 63) / 64 = 2.
    const auto dy = static_cast<size_t>((image.width + WORD_BITS - 1) / WORD_BITS);
    // Indexed by the row's category byte, so 256 entries cover every value; null marks a category
    // that is not wanted, whose pixels are passed over.
    std::array<potrace_word*, 256> bitmap_of{};
    for (const int k : wanted) {
        std::vector<potrace_word>& bitmap = words[static_cast<size_t>(k)];
        // Every bit starts at 0, since the loop below only sets bits. The pointer taken next stays
        // valid because no bitmap is resized after it.
        bitmap.assign(dy * static_cast<size_t>(image.height), 0);
        bitmap_of[static_cast<size_t>(k)] = bitmap.data();
    }
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* line = rows->next_row();
        if (!line)
            return false;
        const size_t row_at = static_cast<size_t>(y) * dy;
        // With 64-bit words, x = 70 falls into word 1 of the row, at bit 63 - 6 = 57.
        for (int32_t x = 0; x < image.width; ++x)
            if (potrace_word* bitmap = bitmap_of[line[x]])
                bitmap[row_at + static_cast<size_t>(x / WORD_BITS)] |= potrace_word{1}
                                                                        << (WORD_BITS - 1 - x % WORD_BITS);
    }
    return true;
}

// Numbers with at most three decimals and no trailing zeros.
class PathText {
public:
    explicit PathText(std::FILE* file) : file_(file) {}
    // A failure in this last flush cannot be reported, so a caller that needs the result calls
    // flush() first.
    ~PathText() { flush(); }
    PathText(const PathText&) = delete;
    PathText& operator=(const PathText&) = delete;

    void command(char letter) { put(letter); }
    void point(const potrace_dpoint_t& p)
    {
        number(p.x);
        put(' ');
        number(p.y);
        put(' ');
    }
    // A failed write is remembered and reported by every later flush. The buffer is emptied even
    // then, so that later text still has room.
    bool flush()
    {
        if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_)
            failed_ = true;
        used_ = 0;
        return !failed_;
    }

private:
    std::FILE* file_;
    char buffer_[1 << 16];
    size_t used_ = 0;
    bool failed_ = false;

    // Call before writing into the buffer, with a size no larger than the whole buffer.
    void room(size_t bytes)
    {
        if (used_ + bytes > sizeof buffer_)
            flush();
    }
    void put(char c)
    {
        room(1);
        buffer_[used_++] = c;
    }
    // Fixed notation with three decimals, then shortened in place: 12.500 becomes 12.5, and 3.000
    // becomes 3.
    void number(double value)
    {
        room(32);
        char* start = buffer_ + used_;
        auto [end, code] = std::to_chars(start, buffer_ + sizeof buffer_, value, std::chars_format::fixed, 3);
        if (code != std::errc{}) {
            *start = '0';
            end = start + 1;
        }
        // Zeros are stripped only when there is a point to stop at, so 100.000 ends as 100 and
        // keeps its own zeros.
        if (std::find(start, end, '.') != end) {
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
        }
        // A small negative value such as -0.0004 is rounded to -0.000 and stripped to -0; it is
        // written as plain 0.
        if (end - start == 2 && start[0] == '-' && start[1] == '0')
            *start = '0', end = start + 1;
        used_ += static_cast<size_t>(end - start);
    }
};

// Every curve of the category in one path: potrace gives holes the other
// orientation than the regions around them, so the nonzero fill rule leaves
// them open.
void write_paths(PathText& text, const potrace_path_t* path)
{
    for (; path; path = path->next) {
        const potrace_curve_t& curve = path->curve;
        if (curve.n == 0)
            continue;
        text.command('M');
        // A potrace curve is closed and stores no separate start: the end point of its last
        // segment is where the first one begins.
        text.point(curve.c[curve.n - 1][2]);
        for (int i = 0; i < curve.n; ++i) {
            // A curve segment uses all three points, two controls and the end. A corner has only
            // its vertex and end in entries 1 and 2, and one L takes both as two straight lines.
            if (curve.tag[i] == POTRACE_CURVETO) {
                text.command('C');
                text.point(curve.c[i][0]);
                text.point(curve.c[i][1]);
                text.point(curve.c[i][2]);
            } else {
                text.command('L');
                text.point(curve.c[i][1]);
                text.point(curve.c[i][2]);
            }
        }
        text.command('Z');
    }
}

}  // namespace

// `pixels` must hold a count for each category, taken from the same rows: a count of 0 skips the
// tracing and leaves the group empty. On failure the file written so far stays on disk.
bool write_category_svg(const std::string& path, const CategoryRowSource& source, const std::vector<int64_t>& pixels,
                        const std::function<void(double)>& traced, std::string& error)
{
    const ExportImage& image = source.image();
    const ExportCategories& categories = source.categories();
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = write_error(path);
        return false;
    }
    std::unique_ptr<potrace_param_t, ParamFree> param(potrace_param_default());
    if (!param) {
        error = "трассировщику не хватило памяти";
        return false;
    }
    std::vector<int> order(static_cast<size_t>(categories.count));
    std::iota(order.begin(), order.end(), 0);
    // SVG paints in document order, so smaller categories come on top of larger ones. The stable
    // sort keeps equal counts in category order: counts 5, 9, 5 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return pixels[static_cast<size_t>(a)] > pixels[static_cast<size_t>(b)];
    });

    std::fprintf(file.get(),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\">\n",
                 image.width, image.height, image.width, image.height);
    // Cleaned rows cost a clean-up each time they are taken, so then the
    // bitmaps of several categories are filled in one pass, within
    // CLEANED_BITMAP_BYTES; otherwise one category's at a time.
    constexpr size_t CLEANED_BITMAP_BYTES = size_t{64} << 20;
    const size_t bitmap_bytes = static_cast<size_t>((image.width + WORD_BITS - 1) / WORD_BITS) *
                                static_cast<size_t>(image.height) * sizeof(potrace_word);
    // At 10000 by 10000 pixels and 64-bit words a bitmap takes 157 * 8 * 10000 = 12560000 bytes,
    // so 5 fit in one pass. The minimum of 1 lets a bitmap above the limit still be traced.
    const size_t per_pass = source.cleaned() ? std::max<size_t>(1, CLEANED_BITMAP_BYTES / bitmap_bytes) : 1;
    std::vector<std::vector<potrace_word>> words(static_cast<size_t>(categories.count));
    // The tracer reports its progress through each category's share.
    param->progress.callback = [](double progress, void* data) {
        (*static_cast<const std::function<void(double)>*>(data))(progress);
    };
    // The cast only gets the pointer through potrace's void*; the callback turns it back into a
    // pointer to const, so `traced` is not changed.
    param->progress.data = const_cast<std::function<void(double)>*>(&traced);
    param->progress.epsilon = 0.001;
    const double share = 1.0 / static_cast<double>(categories.count);
    int done = 0;
    for (const int k : order) {
        // The tracer scales its progress into this range: with 4 categories, the third in order
        // reports from 0.5 to 0.75.
        param->progress.min = done * share;
        param->progress.max = (done + 1) * share;
        const Rgb8& colour = categories.colours[static_cast<size_t>(k)];
        std::fprintf(file.get(), "<g id=\"category-%02d\" fill=\"%s\">\n", k + 1, colour_text(colour).c_str());
        if (pixels[static_cast<size_t>(k)] > 0) {
            // A bitmap that is not empty was filled by an earlier category's pass and is used as
            // it is.
            if (words[static_cast<size_t>(k)].empty()) {
                // This category and the next ones in order, up to per_pass.
                std::vector<int> wanted;
                // `done` is also this category's position in `order`, so the search starts with
                // the category itself and goes on to those not traced yet.
                for (size_t at = static_cast<size_t>(done); at < order.size() && wanted.size() < per_pass; ++at)
                    if (pixels[static_cast<size_t>(order[at])] > 0)
                        wanted.push_back(order[at]);
                if (!fill_bitmaps(source, wanted, words)) {
                    error = "не открывается снова " + image.path;
                    return false;
                }
            }
            potrace_bitmap_t bitmap{};
            bitmap.w = image.width;
            bitmap.h = image.height;
            // Counted in words, not bytes, and it must equal the row stride that fill_bitmaps
            // used.
            bitmap.dy = (image.width + WORD_BITS - 1) / WORD_BITS;
            bitmap.map = words[static_cast<size_t>(k)].data();
            std::unique_ptr<potrace_state_t, StateFree> state(potrace_trace(param.get(), &bitmap));
            words[static_cast<size_t>(k)] = {};
            if (!state || state->status != POTRACE_STATUS_OK) {
                error = "трассировщику не хватило памяти на класс " + std::to_string(k + 1);
                return false;
            }
            std::fputs("<path d=\"", file.get());
            {
                // The block ends the text buffer before the closing quote is written; path data
                // still held in it would otherwise land after the tag.
                PathText text(file.get());
                write_paths(text, state->plist);
                if (!text.flush()) {
                    error = write_error(path);
                    return false;
                }
            }
            std::fputs("\"/>\n", file.get());
        }
        std::fputs("</g>\n", file.get());
        traced(++done * share);
    }
    std::fputs("</svg>\n", file.get());
    // Taken from the smart pointer so that fclose's result can be seen. ferror also catches
    // failures of the unchecked fprintf and fputs calls above, and fclose comes first in the
    // condition so that it runs even after a failed flush.
    std::FILE* raw = file.release();
    const bool flushed = std::fflush(raw) == 0 && std::ferror(raw) == 0;
    if (std::fclose(raw) != 0 || !flushed) {
        error = write_error(path);
        return false;
    }
    return true;
}
