// The main screen of the running program, by script: what each screenshot's
// view shows is worked out here from a plain decode of the image.
#include <gtest/gtest.h>

#include <cmath>

#include "plain_pcx_decode.h"
#include "png_frame.h"
#include "program_runner.h"

namespace {

// After a key, the next mouse read comes once the key has been acted on
// and the view redrawn.
const std::string SETTLE = "mouse 0 0 0\n";

struct View {
    float zoom;
    int origin_x, origin_y;
};

// The index the screen shows at (i, r) for a view, or -1 where nothing is
// drawn (the screen keeps what it had there).
int expected_index(const PlainPcx& image, const View& view, int i, int r)
{
    const double inv = static_cast<double>(static_cast<float>(1.0 / view.zoom));
    const double zoom = view.zoom;
    int16_t step = 1;
    if (zoom >= 0.9)
        step = static_cast<int16_t>(std::trunc(zoom));
    if (zoom < 0.8)
        step = static_cast<int16_t>(std::trunc(-0.5 / zoom));
    if (step == -1)
        step = 0;
    const int width = std::trunc(view.origin_x + 200 * inv) > image.width
                          ? static_cast<int>(std::trunc((image.width - view.origin_x) * zoom))
                          : 200;
    const int height = view.origin_y + 150 * inv > image.height
                           ? static_cast<int>(std::trunc((image.height - view.origin_y) * zoom))
                           : 150;
    if (i >= width || r >= height)
        return -1;
    int column = 0, row = 0;
    if (step > 0) {
        column = view.origin_x + i / step;
        row = view.origin_y + r / step;
    } else {
        const int n = static_cast<int>(inv);
        column = view.origin_x + i * n;
        row = view.origin_y + n - 1 + r * n;
    }
    if (column >= image.width || row >= image.height)
        return 0;  // past the image: padding-free test images show colour 0
    return image.pixels[static_cast<size_t>(row) * image.width + column];
}

class MainScreen : public ProgramRun {
protected:
    PlainPcx image_of(const std::string& name) const
    {
        const std::string bytes = read(name);
        return plain_decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    // Every pixel of the 200 x 150 view area against the expected view;
    // pixels the view does not draw keep what the screen had before (the
    // earlier screenshot, or the cleared screen's 0).
    static std::string differences(const PngFrame& shot, const PlainPcx& image, const View& view,
                                   const PngFrame* before = nullptr)
    {
        int wrong = 0;
        std::string first;
        for (int r = 0; r < 150; ++r)
            for (int i = 0; i < 200; ++i) {
                const int drawn = expected_index(image, view, i, r);
                const int want = drawn >= 0 ? drawn : before ? before->at(i, r) : 0;
                if (shot.at(i, r) != want && wrong++ == 0)
                    first = "first at (" + std::to_string(i) + ", " + std::to_string(r) + "): " +
                            std::to_string(shot.at(i, r)) + " instead of " + std::to_string(want);
            }
        return wrong ? std::to_string(wrong) + " pixels differ, " + first : "";
    }
};

}  // namespace

TEST_F(MainScreen, EveryZoomAndPanKeyRedrawsTheViewOfTheImage)
{
    // Even widths only: the writer pads odd ones, and the padding byte is
    // what the column past the image shows.
    IndexedImage picture = sample_image(640, 480);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<uint8_t>((i % 640) / 3 + (i / 640) * 7);
    ASSERT_TRUE(write_pcx_file((folder / "big.pcx").string(), picture));
    const PlainPcx image = image_of("big.pcx");
    ASSERT_TRUE(image.ok);

    struct Step {
        const char* keys;
        View view;
    };
    const Step steps[] = {
        {"", {1, 0, 0}},
        {"key Right", {1, 32, 0}},
        {"type +", {2, 32, 0}},
        {"key Down", {2, 32, 16}},
        {"type +", {4, 32, 16}},
        {"type +", {8, 32, 16}},
        {"type +", {16, 32, 16}},
        {"key End", {16, 627, 16}},  // 640 - 200 / 16, truncated
        {"key Space", {1, 440, 16}},
        {"type -", {0.5f, 240, 16}},
        {"type -", {0.25f, 0, 0}},
        {"key Ctrl+Home", {0.25f, 0, 0}},
        {"key Space", {1, 0, 0}},
        {"key Ctrl+End", {1, 440, 330}},
        {"key PgUp", {1, 440, 255}},
        {"key Ctrl+PgUp", {1, 340, 255}},
    };
    std::string script = "key Enter\n" + SETTLE;
    for (size_t k = 0; k < std::size(steps); ++k) {
        if (*steps[k].keys)
            script += std::string(steps[k].keys) + "\n" + SETTLE;
        script += "screenshot step" + std::to_string(k) + ".png\n";
    }
    script += "key Esc\nkey Enter\n";
    const RunResult r = run("", "big.pcx", script);
    ASSERT_EQ(r.status, 0) << r.err;
    PngFrame before;
    for (size_t k = 0; k < std::size(steps); ++k) {
        const PngFrame shot = read_png_frame((folder / ("step" + std::to_string(k) + ".png")).string());
        ASSERT_TRUE(shot.ok) << k;
        EXPECT_EQ(differences(shot, image, steps[k].view, k ? &before : nullptr), "")
            << "after " << steps[k].keys << " (step " << k << ")";
        before = shot;
    }
}

TEST_F(MainScreen, StartUpViewsOfSmallImagesEdgesAndZooms)
{
    struct Case {
        const char* what;
        int width, height;
        const char* arguments;
        View view;
    };
    const Case cases[] = {
        {"an image smaller than the view", 100, 80, "", {1, 0, 0}},
        {"an origin near the right edge", 640, 480, " 600 0", {1, 600, 0}},
        {"zoom 16", 640, 480, " 10 10 16", {16, 10, 10}},
        {"zoom 1/2", 640, 480, " 0 0 0.5", {0.5f, 0, 0}},
        {"zoom 3 from the command line", 640, 480, " 5 7 3", {3, 5, 7}},
        {"zoom 0.85 keeps one pixel a pixel", 640, 480, " 0 0 0.85", {0.85f, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_pcx_file((folder / "small.pcx").string(), sample_image(c.width, c.height)));
        const PlainPcx image = image_of("small.pcx");
        const RunResult r = run("", std::string("small.pcx") + c.arguments,
                                "key Enter\n" + SETTLE + "screenshot start.png\nkey Esc\nkey Enter\n");
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        const PngFrame shot = read_png_frame((folder / "start.png").string());
        EXPECT_EQ(differences(shot, image, c.view), "") << c.what;
    }
}

TEST_F(MainScreen, DrawnSelectionLeavesItsDottedBandInColourSeven)
{
    write_image("a.pcx", 640, 480);
    const RunResult r = run("", "a.pcx",
                            "key Enter\nclick 10 10\nmouse 40 20 1\nmouse 100 60 1\nmouse 100 60 0\n" + SETTLE +
                                "screenshot band.png\nkey Esc\nkey Enter\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const PngFrame shot = read_png_frame((folder / "band.png").string());
    // Corners (20, 20) and (50, 60); the pattern 0xDDDD from each side's start.
    std::string top;
    for (int x = 20; x <= 27; ++x)
        top.push_back(shot.at(x, 20) == 7 ? '#' : '.');
    EXPECT_EQ(top, "##.###.#");
    EXPECT_EQ(shot.at(20, 21), 7);
    EXPECT_EQ(shot.at(50, 21), 7);
    EXPECT_EQ(shot.at(20, 60), 7);
}
