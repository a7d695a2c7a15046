#include <gtest/gtest.h>

#include <limits>

#include <png.h>

#include <fstream>
#include <vector>
#include <sstream>
#include <string>

#include "input_script.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "test_support.h"

namespace {

InputScript parsed(const std::string& text)
{
    InputScript script;
    std::string error;
    EXPECT_TRUE(parse_input_script(text, script, error)) << error;
    return script;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(InputScript, TurnsEachCommandIntoItsInput)
{
    const InputScript script = parsed(
        "# a comment line\n"
        "\n"
        "key Esc F5 Ctrl+PgDn   # keys after a comment mark\n"
        "type Жук #1\r\n"
        "byte 0 224 255\n"
        "mouse 10 -5 3\n"
        "click 100 20\n"
        "screenshot out dir/a.png\n");
    ASSERT_EQ(script.commands.size(), 7u);
    EXPECT_EQ(script.commands[0].bytes, std::string("\x1b\x00\x3f\xe0\x76", 5));
    EXPECT_EQ(script.commands[0].line, 3);
    EXPECT_EQ(script.commands[1].bytes, "\x86\xe3\xaa #1");  // CP866, the rest of the line as it stands
    EXPECT_EQ(script.commands[2].bytes, std::string("\x00\xe0\xff", 3));
    EXPECT_EQ(script.commands[3].kind, ScriptCommandKind::mouse);
    EXPECT_EQ(script.commands[3].x, 10);
    EXPECT_EQ(script.commands[3].y, -5);
    EXPECT_EQ(script.commands[3].buttons, 3);
    // A click is a press and a release at twice the column.
    EXPECT_EQ(script.commands[4].x, 200);
    EXPECT_EQ(script.commands[4].buttons, 1);
    EXPECT_EQ(script.commands[5].x, 200);
    EXPECT_EQ(script.commands[5].y, 20);
    EXPECT_EQ(script.commands[5].buttons, 0);
    EXPECT_EQ(script.commands[6].path, "out dir/a.png");
}

TEST(InputScript, ClicksFarOutsideTheScreenStayOnTheirSide)
{
    // Twice a column of 2^30 or more is beyond int: it is held at the end
    // of the range on its own side, never wrapped to the other.
    const InputScript script = parsed("click 1073741824 1\nclick -1073741825 1\nclick 2147483647 0\n");
    ASSERT_EQ(script.commands.size(), 6u);
    EXPECT_EQ(script.commands[0].x, std::numeric_limits<int>::max());
    EXPECT_EQ(script.commands[2].x, std::numeric_limits<int>::min());
    EXPECT_EQ(script.commands[4].x, std::numeric_limits<int>::max());
}

TEST(InputScript, RefusesLinesThatDoNotParseNamingTheLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1\n", "line 1: unknown command 'jump'"},
        {"key Esc\nkey Escape\n", "line 2: key: unknown key name 'Escape'"},
        {"key\n", "line 1: key: a key name is needed"},
        {"byte 256\n", "line 1: byte: '256' is not a number from 0 to 255"},
        {"byte 1x\n", "line 1: byte: '1x' is not a number from 0 to 255"},
        {"mouse 1 2\n", "line 1: mouse: X Y B expected"},
        {"mouse 1 2 8\n", "line 1: mouse: the button mask is 0 to 7"},
        {"click 1 two\n", "line 1: click: 'two' is not a number"},
        {"\n\nscreenshot   \n", "line 3: screenshot: a file name is needed"},
        {"type €\n", "line 1: type: a character that code page 866 does not have"},
        {"type\n", "line 1: type: nothing to type"},
    };
    for (const auto& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(parse_input_script(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(InputScript, MouseLinesWaitForAMouseReadAndEveryOtherLineRunsAtAnyPoll)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    keyboard_clear();
    const auto folder = scratch_folder("script-timing");
    platform_use_script(parsed("mouse 100 50 1\nkey Enter\ntext " + (folder / "t.txt").string() + "\n"));

    EXPECT_FALSE(keyboard_hit());  // the mouse line cannot run at a key test
    EXPECT_FALSE(keyboard_hit());
    int x = 0, y = 0;
    EXPECT_EQ(mouse_get_state(x, y), 1);  // it runs at the read it was meant for
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(keyboard_hit());  // the key line runs at this poll
    EXPECT_FALSE(std::filesystem::exists(folder / "t.txt"));
    EXPECT_EQ(mouse_get_state(x, y), 1);  // a mouse read is a poll too: the text line runs
    EXPECT_TRUE(std::filesystem::exists(folder / "t.txt"));
    EXPECT_EQ(keyboard_read_byte(), 13);
}

TEST(InputScript, RunEndsWithStatusThreeWhenAFinishedScriptIsPolledInVain)
{
    EXPECT_EXIT(
        {
            use_headless_display(VGA_MODE);
            keyboard_clear();
            platform_use_script(parsed("key Esc\n"));
            keyboard_hit();         // runs the last line
            keyboard_read_byte();   // one idle poll, then a key is taken: the count starts again
            for (int i = 0; i < 9999; ++i)
                keyboard_hit();
            std::fprintf(stderr, "still running\n");
            for (;;)
                keyboard_hit();
        },
        testing::ExitedWithCode(3), "still running\ninput script ended");
}

TEST(InputScript, ScreenshotsAreIndexedImagesOfTheFrameWithoutTheCursor)
{
    use_headless_display(VGA_MODE);
    mouse_reset();
    mouse_show_cursor();
    set_colour_register(7, 0x003F2001);
    set_draw_colour(7);
    draw_rectangle(3, 0, 0, 319, 199);
    const auto folder = scratch_folder("screenshot");
    const auto path = folder / "shot.png";
    platform_use_script(parsed("screenshot " + path.string() + "\n"));
    keyboard_hit();
    const std::string png = read_file(path);
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // IHDR: 320 x 200, bit depth 8, colour type 3 (palette).
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\x01\x40\0\0\0\xc8\x08\x03", 10));
    // PLTE: 256 entries; entry 7 widened from (1, 32, 63).
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(png.substr(plte - 4, 4), std::string("\0\0\x03\0", 4));
    EXPECT_EQ(png.substr(plte + 4 + 21, 3), "\x04\x82\xff");

    // Decoded, every pixel is colour 7: the visible cursor is not in it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    for (size_t i = 0; i < rgb.size(); i += 3)
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&rgb[i]), 3), "\x04\x82\xff") << i / 3;
}
