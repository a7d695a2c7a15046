// The program in a real SDL window on a virtual X server, used through the
// server with key presses and pointer moves as a person uses it.
#include <gtest/gtest.h>

#include <png.h>

#include <memory>

#include "program_runner.h"
#include "sample_images.h"
#include "sdl_letterbox.h"
#include "x_session.h"
#include "xwd_image.h"

namespace {

class RealWindow : public ProgramRun {
protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<XSession>();
        ASSERT_TRUE(session->ready()) << "Xvfb did not start (packages xvfb and xdotool: scripts/install-deps.sh --test)";
    }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_TRUE(write_pcx_file((folder / "map.pcx").string(), make_map_image(800, 600, 7)));
    }

    // Keys and pointer as a person gives them: the pointer over the window
    // (which gives it the keyboard, there being no window manager), then
    // the keys one by one.
    void keys(const std::string& window, const std::string& names) const
    {
        session->x("xdotool mousemove --window " + window + " 5 5");
        pause_ms(300);
        for (size_t at = 0; at < names.size();) {
            const size_t end = std::min(names.find(' ', at), names.size());
            session->x("xdotool key --delay 30 " + names.substr(at, end - at));
            pause_ms(60);
            at = end + 1;
        }
    }

    // The window's client area in X, dumped and read back.
    RgbImage dump(const std::string& window) const
    {
        const std::string path = (folder / "window.xwd").string();
        session->x("xwd -silent -id " + window + " -out '" + path + "'");
        RgbImage image;
        std::string error;
        EXPECT_TRUE(read_xwd(path, image, error)) << error;
        return image;
    }

    static std::unique_ptr<XSession> session;
};

std::unique_ptr<XSession> RealWindow::session;

RgbImage read_png(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    RgbImage image;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr);
    return image;
}

std::string write_png(const RgbImage& image, const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
    return path;
}

}  // namespace

TEST_F(RealWindow, WaitsInTheCommandLoopWithoutBurningTheProcessor)
{
    WindowedProgram program(*session, folder, "map.pcx");
    const std::string window = program.window();
    ASSERT_FALSE(window.empty()) << program.read("err.txt");
    pause_ms(500);  // past start-up
    const long before = program.cpu_ticks();
    pause_ms(4000);
    const long used = program.cpu_ticks() - before;
    const double share = static_cast<double>(used) / (4.0 * static_cast<double>(sysconf(_SC_CLK_TCK)));
    RecordProperty("idle_cpu_percent", std::to_string(share * 100.0));
    EXPECT_LT(share, 0.02) << used << " ticks in 4 s";

    keys(window, "Escape Return");
    EXPECT_EQ(program.wait_for_exit(), 0) << program.read("err.txt");
}

TEST_F(RealWindow, ShowsWhatTheHeadlessScreenShowsForTheSameKeys)
{
    // The same road once by script, headless, and once by hand in the window.
    const std::string pause = settled("text pause.txt");
    const std::string road = "key Enter\nkey Right\n" + pause + "type +\n" + pause + "key Down\n" +
                             settled("screenshot headless.png") + "key Esc\nkey Enter\n";
    ASSERT_EQ(run("", "map.pcx", road).status, 0);
    const RgbImage expected = read_png((folder / "headless.png").string());
    ASSERT_EQ(expected.width, 320);

    WindowedProgram program(*session, folder, "map.pcx");
    const std::string window = program.window();
    ASSERT_FALSE(window.empty()) << program.read("err.txt");
    keys(window, "Right plus Down");
    // The pointer rests in the lower right corner, over the message area.
    session->x("xdotool mousemove --window " + window + " 4000 4000");
    pause_ms(400);
    const RgbImage shown = dump(window);
    ASSERT_GT(shown.width, 320);

    // Each screen pixel is sampled at its centre through the 4:3 picture.
    const LetterboxRect picture = letterbox_rect(shown.width, shown.height);
    RgbImage sampled{320, 200, std::vector<uint8_t>(320 * 200 * 3)};
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 300 && y >= 180)
                continue;  // where the cursor is drawn
            const int wx = picture.x + static_cast<int>((x + 0.5) * picture.width / 320.0);
            const int wy = picture.y + static_cast<int>((y + 0.5) * picture.height / 200.0);
            const uint8_t* a = shown.at(wx, wy);
            std::copy(a, a + 3, &sampled.rgb[(static_cast<size_t>(y) * 320 + x) * 3]);
            const uint8_t* b = expected.at(x, y);
            const int difference = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            differing += difference > 40;
        }
    // Linear filtering blends the edges between screen pixels a little.
    EXPECT_LT(differing, 320 * 200 / 50) << differing << " of 64000 pixels differ; the window as sampled is in "
                                         << write_png(sampled, (folder / "sampled.png").string());

    keys(window, "Escape Return");
    EXPECT_EQ(program.wait_for_exit(), 0) << program.read("err.txt");
}
