// The program in a real SDL window on a virtual X server, used through the
// server with key presses and pointer moves as a person uses it.
#include <gtest/gtest.h>

#include <png.h>

#include <memory>

#include "png_frame.h"
#include "program_runner.h"
#include "walkthrough_run.h"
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

    // The window's client area in X, dumped and read back. Now and then
    // xwd gives a short dump (seen about once in twenty runs on Xvfb), so it
    // is asked again a few times.
    RgbImage dump(const std::string& window) const
    {
        const std::string path = (folder / "window.xwd").string();
        RgbImage image;
        std::string error;
        for (int attempt = 0; attempt < 5; ++attempt) {
            session->x("xwd -silent -id " + window + " -out '" + path + "'");
            if (read_xwd(path, image, error))
                return image;
            pause_ms(200);
        }
        ADD_FAILURE() << error;
        return image;
    }

    // The window position of the centre of screen pixel (column, row).
    std::string at_pixel(const std::string& window, int column, int row) const
    {
        const std::string geometry = session->x("xdotool getwindowgeometry --shell " + window);
        auto value = [&](const std::string& key) {
            const size_t at = geometry.find(key + "=");
            return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
        };
        const LetterboxRect picture = letterbox_rect(value("WIDTH"), value("HEIGHT"));
        const int x = picture.x + static_cast<int>((column + 0.5) * picture.width / 320.0);
        const int y = picture.y + static_cast<int>((row + 0.5) * picture.height / 200.0);
        return std::to_string(x) + " " + std::to_string(y);
    }
    void pointer_to(const std::string& window, int column, int row) const
    {
        session->x("xdotool mousemove --window " + window + " " + at_pixel(window, column, row));
        pause_ms(80);
    }
    void click(const std::string& window, int column, int row) const
    {
        pointer_to(window, column, row);
        session->x("xdotool click 1");
        pause_ms(150);
    }
    // A press, a drag in a few steps, a release: a rubber band.
    void drag(const std::string& window, int from_column, int from_row, int to_column, int to_row) const
    {
        pointer_to(window, from_column, from_row);
        session->x("xdotool mousedown 1");
        pause_ms(100);
        for (int step = 1; step <= 4; ++step)
            pointer_to(window, from_column + (to_column - from_column) * step / 4,
                       from_row + (to_row - from_row) * step / 4);
        session->x("xdotool mouseup 1");
        pause_ms(150);
    }

    static std::unique_ptr<XSession> session;
};

std::unique_ptr<XSession> RealWindow::session;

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

TEST_F(RealWindow, StandardInputAtItsEndEndsTheRunAtTheMemoryReport)
{
    // The report's key wait reads the terminal, whatever the display; with
    // nothing to read there the run ends instead of opening the window on
    // a key never typed.
    WindowedProgram program(*session, folder, "map.pcx", "");
    EXPECT_EQ(program.wait_for_exit(), 3) << program.read("err.txt");
    EXPECT_EQ(program.read("err.txt"), "standard input ended");
    const std::string out = program.read("out.txt");
    EXPECT_EQ(out.substr(out.find("Свободно EMM")), "Свободно EMM-памяти: 0 kb\nНажмите любую клавишу . . .");
}

TEST_F(RealWindow, ASignalClosesTheWindowThroughTheExitHandlers)
{
    WindowedProgram program(*session, folder, "map.pcx");
    const std::string window = program.window();
    ASSERT_FALSE(window.empty()) << program.read("err.txt");
    pause_ms(300);
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait_for_exit(), 128 + SIGTERM) << program.read("err.txt");
    EXPECT_NE(program.read("err.txt").find("ended by signal 15"), std::string::npos) << program.read("err.txt");
    EXPECT_TRUE(session->x("xdotool search --onlyvisible --name '^tavro$'").empty());
}

TEST_F(RealWindow, ShowsWhatTheHeadlessScreenShowsForTheSameKeys)
{
    // The same road once by script, headless, and once by hand in the window.
    const std::string pause = settled("text pause.txt");
    const std::string road = "key Enter\nkey Right\n" + pause + "type +\n" + pause + "key Down\n" +
                             settled("screenshot headless.png") + "key Esc\nkey Enter\n";
    ASSERT_EQ(run("", "map.pcx", road).status, 0);
    const PngFrame expected = read_png_frame((folder / "headless.png").string());
    ASSERT_TRUE(expected.ok);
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
            const uint8_t* b = expected.colour_at(x, y).data();
            const int difference = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            differing += difference > 40;
        }
    // Linear filtering blends the edges between screen pixels a little.
    EXPECT_LT(differing, 320 * 200 / 50) << differing << " of 64000 pixels differ; the window as sampled is in "
                                         << write_png(sampled, (folder / "sampled.png").string());

    keys(window, "Escape Return");
    EXPECT_EQ(program.wait_for_exit(), 0) << program.read("err.txt");
}

TEST_F(RealWindow, WalksTheWholeRoadByHandAsTheWalkthroughDoes)
{
    // The walkthrough, headless, in a folder of its own: what the road should
    // leave behind.
    const auto headless = folder / "headless";
    std::filesystem::create_directories(headless);
    copy_sample(headless);
    const std::string script = read_file_text(WALKTHROUGH);
    ASSERT_EQ(std::system(("cd '" + headless.string() + "' && TAVRO_INPUT='" + WALKTHROUGH + "' '" TAVRO_PROGRAM
                           "' map.pcx >/dev/null 2>&1")
                              .c_str()),
              0);

    // The same road by hand in the window.
    copy_sample(folder);
    WindowedProgram program(*session, folder, "map.pcx");
    const std::string window = program.window();
    ASSERT_FALSE(window.empty()) << program.read("err.txt");
    keys(window, "minus Next ctrl+Next space");
    // Each "click C R" of the script is a click at screen column C; each
    // "mouse X Y" a position of X / 2.
    click(window, 40, 30);
    drag(window, 20, 30, 55, 80);
    keys(window, "F4");
    click(window, 150, 40);
    drag(window, 130, 40, 190, 120);
    keys(window, "F4 F5");
    pause_ms(1500);  // the categoriser runs, the editor opens
    click(window, 30, 40);
    click(window, 232, 17);
    keys(window, "Return");
    click(window, 160, 110);
    click(window, 250, 20);
    keys(window, "R R g I Return F10");
    pause_ms(500);
    pointer_to(window, 319, 199);
    pause_ms(300);
    const RgbImage shown = dump(window);
    keys(window, "Escape Return");
    ASSERT_EQ(program.wait_for_exit(), 0) << program.read("err.txt");
    ASSERT_GT(shown.width, 320) << "no dump of the window";

    // The files are those of the scripted road, but for the time written
    // into the etalons' first line.
    // (Compared as truth values: the files are long.)
    EXPECT_TRUE(read("tavro.pro") == slurp(headless / "tavro.pro")) << "tavro.pro differs";
    EXPECT_TRUE(read("tavro.pr1") == slurp(headless / "tavro.pr1")) << "tavro.pr1 differs";
    const std::string etalons = read("tavronew.etl"), expected_etalons = slurp(headless / "tavronew.etl");
    ASSERT_NE(etalons.find('\n'), std::string::npos) << "no tavronew.etl";
    EXPECT_EQ(etalons.substr(etalons.find('\n')), expected_etalons.substr(expected_etalons.find('\n')));
    EXPECT_TRUE(read("map.pcx") == slurp(headless / "map.pcx")) << "the palette blocks differ";

    // And the window showed what the headless screen showed at the end.
    const PngFrame expected = read_png_frame((headless / "walkthrough-11-saved.png").string());
    ASSERT_TRUE(expected.ok);
    const LetterboxRect picture = letterbox_rect(shown.width, shown.height);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint8_t* a = shown.at(picture.x + static_cast<int>((x + 0.5) * picture.width / 320.0),
                                        picture.y + static_cast<int>((y + 0.5) * picture.height / 200.0));
            const uint8_t* b = expected.colour_at(x, y).data();
            differing += std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 40;
        }
    EXPECT_LT(differing, 300 * 200 / 50) << differing << " pixels differ";
}
