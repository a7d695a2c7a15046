/*
 * Drives SdlWindowBackend from outside: tests push events into SDL's queue, let pump take them,
 * and then look at the keyboard buffer, the global mouse_driver or the rendered pixels. The
 * SdlWindow fixture resets those shared globals and opens a 320 x 200 screen before each test.
 * Pushed events do nothing until pump runs, so each check follows a pump. The tests outside the
 * fixture cover opening and quitting, and set up the SDL_VIDEODRIVER variable themselves because
 * SDL reads it when video starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "keyboard.h"
#include "mouse_driver.h"
#include "sdl_backend.h"
#include "video_adapter.h"

// These run the real backend on SDL's dummy video driver: no display is
// needed, and the software renderer draws into memory that can be read back.
namespace {

void use_dummy_video() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

// A fatal assertion in this helper leaves only the helper, not the test that called it. The mod
// argument is what the event itself claims; tests hold Ctrl or Alt by pushing those keys instead.
void push_key(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The text field is a fixed array inside the event, so longer text would be cut; the strings
    // used here are a few bytes.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_motion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_button(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push_window_event(SDL_WindowEventID what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(what);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Empties the buffer as it reads, so a second call returns only what arrived since the first.
std::vector<int> take_keyboard_buffer()
{
    std::vector<int> bytes;
    while (keyboard_pending() > 0)
        bytes.push_back(keyboard_read_byte());
    return bytes;
}

// The window's pixel at (x, y) as 0xRRGGBB.
uint32_t window_pixel(SDL_Window* window, int x, int y)
{
    uint32_t argb = 0;
    const SDL_Rect one{x, y, 1, 1};
    // The pitch of 4 is one ARGB pixel, read as a packed 32-bit value; the mask below then drops
    // the alpha byte.
    EXPECT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window), &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4), 0)
        << SDL_GetError();
    return argb & 0xFFFFFF;
}

// A frame whose left half shows register 1 and right half register 2.
struct HalvesFrame {
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> registers;
    // Points into the two vectors above, so the frame must outlive any use of the view, and a
    // copied frame's view would still point at the original.
    FrameView view;

    HalvesFrame(int width, int height, int register_count)
        : pixels(static_cast<size_t>(width) * height), registers(register_count)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? 1 : 2;
        // Red sits in the low byte, then green, then blue: this value is 0x01203F, the reverse of
        // the 0xRRGGBB order in which pixels are read back. Setting registers 1 and 2 needs a
        // register_count of at least 3.
        registers[1] = 63 | 32 << 8 | 1 << 16;  // R 63, G 32, B 1
        registers[2] = 0 | 16 << 8 | 63 << 16;  // R 0, G 16, B 63
        view = {width, height, pixels.data(), registers.data(), register_count};
    }
};

// 6-bit levels widened by hand: 63 -> 255, 32 -> 130, 16 -> 65, 1 -> 4.
constexpr uint32_t REGISTER_1_RGB = 0xFF8204;
// The widened levels match v << 2 | v >> 4: for 16 that is 64 + 1 = 65, or 0x41, and for 63 it is
// 252 + 3 = 255.
constexpr uint32_t REGISTER_2_RGB = 0x0041FF;

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_dummy_video();
        keyboard_clear();
        // The mode is a global that the pointer tests depend on, since mode 19 counts x in steps
        // of two; TearDown puts text mode back for whatever runs next.
        video.mode = VGA_MODE;
        mouse_driver = MouseDriver{};
        std::string error;
        ASSERT_TRUE(backend.open(320, 200, error)) << error;
        ASSERT_NE(backend.window(), nullptr);
        backend.pump(0);  // whatever the window's creation queued
        // Cleared again because the pump above may have turned start-up events into keys.
        keyboard_clear();
    }
    void TearDown() override { video.mode = TEXT_MODE; }

    // The window made 800 x 480: a 640 x 480 picture between bars 80 wide.
    void make_window_wide()
    {
        SDL_SetWindowSize(backend.window(), 800, 480);
        // Lets the backend take the resize events before a test presents a frame or maps the
        // pointer.
        backend.pump(0);
        int width = 0, height = 0;
        SDL_GetWindowSize(backend.window(), &width, &height);
        ASSERT_EQ(width, 800);
        ASSERT_EQ(height, 480);
    }

    SdlWindowBackend backend;
};

}  // namespace

TEST_F(SdlWindow, PresentsRegistersWidenedAndStretchedToFourByThree)
{
    HalvesFrame frame(320, 200, 256);
    make_window_wide();
    backend.present(frame.view);
    SDL_Window* window = backend.window();
    EXPECT_EQ(window_pixel(window, 40, 240), 0x000000u) << "left bar";
    EXPECT_EQ(window_pixel(window, 760, 240), 0x000000u) << "right bar";
    // The picture starts at 80 and is 640 wide, so 160 and 480 into it are the middles of its left
    // and right halves.
    EXPECT_EQ(window_pixel(window, 80 + 160, 240), REGISTER_1_RGB);
    EXPECT_EQ(window_pixel(window, 80 + 480, 240), REGISTER_2_RGB);
    // The bottom row of the picture is the last screen row, not cut away.
    EXPECT_EQ(window_pixel(window, 80 + 160, 479), REGISTER_1_RGB);
    EXPECT_EQ(window_pixel(window, 80 + 160, 0), REGISTER_1_RGB);
}

TEST_F(SdlWindow, ExposeRedrawsTheLastFrameWithoutTheCaller)
{
    HalvesFrame frame(320, 200, 256);
    backend.present(frame.view);
    // All pixels now show register 0, which is black, so the colours expected below can only come
    // from what the backend kept at present.
    frame.pixels.assign(frame.pixels.size(), 0);  // the caller's memory is gone
    SDL_Renderer* renderer = SDL_GetRenderer(backend.window());
    // Pure green is neither of the expected colours, so a redraw that did not happen would show.
    SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
    SDL_RenderClear(renderer);  // as if another window had covered it
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    EXPECT_TRUE(backend.pump(0));
    int width = 0, height = 0;
    SDL_GetWindowSize(backend.window(), &width, &height);
    EXPECT_EQ(window_pixel(backend.window(), width / 4, height / 2), REGISTER_1_RGB);
    EXPECT_EQ(window_pixel(backend.window(), width * 3 / 4, height / 2), REGISTER_2_RGB);
}

TEST_F(SdlWindow, PumpReturnsWhenNothingHappens)
{
    EXPECT_FALSE(backend.pump(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(backend.pump(5));
    // The bound is far above the 5 ms asked for, so a busy machine does not fail the test while a
    // pump that hangs still does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(keyboard_pending(), 0u);
}

TEST_F(SdlWindow, KeysAndTextReachTheKeyboardBuffer)
{
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F5);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_NONE, 1);  // held: the keyboard repeats
    push_key(SDL_KEYUP, SDL_SCANCODE_F5);
    push_text("ж");
    push_text("Ай!€");  // the euro sign has no byte in the code page
    EXPECT_TRUE(backend.pump(0));
    // Each F5 press, the repeat included, gives the pair 0, 63 and the release gives nothing. The
    // letters become their code page 866 bytes, and the euro sign is dropped without disturbing
    // the characters before it.
    EXPECT_EQ(take_keyboard_buffer(), (std::vector<int>{0, 63, 0, 63, 0xA6, 0x80, 0xA9, '!'}));
}

TEST_F(SdlWindow, KeyWithAltOrCtrlGivesOnlyItsCode)
{
    // The X below is pushed with no modifiers in its own event, so the backend has to remember
    // that Alt is down from this key event until its release.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_X);
    push_text("x");  // what SDL also sends for Alt+X
    push_key(SDL_KEYUP, SDL_SCANCODE_LALT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_X);
    push_text("x");
    push_key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_HOME);
    // NumLock, unlike Ctrl and Alt, is taken from the event's modifier field.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, KMOD_NUM);
    push_text("7");
    push_key(SDL_KEYUP, SDL_SCANCODE_RCTRL);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_KP_7, KMOD_NUM);
    push_text("7");
    push_key(SDL_KEYDOWN, SDL_SCANCODE_KP_7);
    // Text that does not follow the key at once came another way (an
    // input method) and is kept.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_S);
    push_key(SDL_KEYUP, SDL_SCANCODE_S);
    push_text("ж");
    backend.pump(0);
    // In order: Alt+X as 0, 45 with its text dropped; plain x from text; Ctrl+Home as 224, 119;
    // Ctrl with keypad 7 as 0, 119, its text dropped; 7 as text under NumLock; keypad Home as 0,
    // 71; Ctrl+S as 19; and the late letter as 0xA6.
    EXPECT_EQ(take_keyboard_buffer(), (std::vector<int>{0, 45, 'x', 224, 119, 0, 119, '7', 0, 71, 19, 0xA6}));
}

TEST_F(SdlWindow, FocusLossReleasesModifiersAndButtons)
{
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10);
    backend.pump(0);
    // Right is 2 and middle is 4, which makes 6.
    EXPECT_EQ(mouse_driver.buttons, 6);
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_HOME);  // Ctrl went up in another window
    backend.pump(0);
    EXPECT_EQ(mouse_driver.buttons, 0);
    // This is plain Home. Had Ctrl still counted as held, the pair would be 224, 119.
    EXPECT_EQ(take_keyboard_buffer(), (std::vector<int>{224, 71}));
}

TEST_F(SdlWindow, MouseButtonsAreBitsLeftRightMiddle)
{
    // The steps build on one another: 2, then +1 = 3, +4 = 7, -2 = 5, -1 = 4. The last one, an
    // extra button, has no bit and leaves 4 as it was, yet pump still reports that something
    // happened.
    const struct {
        Uint32 type;
        Uint8 button;
        int buttons;
    } steps[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2}, {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 4},    {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 4},
    };
    for (const auto& step : steps) {
        push_button(step.type, step.button, 0, 0);
        EXPECT_TRUE(backend.pump(0));
        EXPECT_EQ(mouse_driver.buttons, step.buttons) << "after button " << int{step.button};
    }
}

TEST_F(SdlWindow, PointerMapsThroughTheLetterbox)
{
    make_window_wide();
    // Take 80 off the window's x, hold it within 0 to 639, halve it to a pixel and double that: 82
    // gives 2, pixel 1, so x is 2, while 81 falls in pixel 0. Rows scale by 200 / 480 and round
    // down: 3 gives 1.25, so 1, and 479 gives 199.
    const struct {
        int window_x, window_y, x, y;
    } moves[] = {
        {400, 240, 320, 100},  // the middle of the picture
        {80, 0, 0, 0},         // its top left pixel
        {10, 479, 0, 199},     // in the left bar: held at the edge
        {799, 0, 638, 0},      // in the right bar; mode 19 counts two units a pixel
        {81, 2, 0, 0},
        {82, 3, 2, 1},
    };
    for (const auto& move : moves) {
        push_motion(move.window_x, move.window_y);
        EXPECT_TRUE(backend.pump(0));
        EXPECT_EQ(mouse_driver.x, move.x) << move.window_x << "," << move.window_y;
        EXPECT_EQ(mouse_driver.y, move.y) << move.window_x << "," << move.window_y;
    }
    // The last motion left the pointer at 2, 1, so reaching the middle shows that a button event's
    // own position counts, with no motion before it.
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 240);
    backend.pump(0);
    EXPECT_EQ(mouse_driver.x, 320);
    EXPECT_EQ(mouse_driver.y, 100);
}

TEST_F(SdlWindow, ReopensForTheSixteenColourScreen)
{
    EXPECT_GT(backend.refresh_interval_ms(), 0);
    // A closed backend must still answer: no window, an interval of 0 and a pump that reports
    // nothing. It can then be opened again with another size.
    backend.close();
    EXPECT_EQ(backend.window(), nullptr);
    EXPECT_EQ(backend.refresh_interval_ms(), 0);
    EXPECT_FALSE(backend.pump(0));

    video.mode = EGA_MODE;
    // The last of 350 rows, which the final motion must reach: 479 * 350 / 480 rounds down to 349.
    mouse_driver.max_y = 349;
    std::string error;
    ASSERT_TRUE(backend.open(640, 350, error)) << error;
    make_window_wide();
    HalvesFrame frame(640, 350, 16);
    backend.present(frame.view);
    EXPECT_EQ(window_pixel(backend.window(), 80 + 160, 240), REGISTER_1_RGB);
    EXPECT_EQ(window_pixel(backend.window(), 80 + 480, 479), REGISTER_2_RGB);
    // The last column of the picture. Here x counts one unit a pixel, so it gives 639, where mode
    // 19 stops at 638.
    push_motion(80 + 639, 479);
    backend.pump(0);
    EXPECT_EQ(mouse_driver.x, 639);
    EXPECT_EQ(mouse_driver.y, 349);
}

TEST_F(SdlWindow, SecondOpenWithAnotherSizeKeepsTheWindow)
{
    SDL_Window* window = backend.window();
    std::string error;
    // The window from SetUp is still open, so this changes only the size of the frames it takes,
    // and the 640 x 350 frame below must show in the same window.
    ASSERT_TRUE(backend.open(640, 350, error)) << error;
    EXPECT_EQ(backend.window(), window);
    HalvesFrame frame(640, 350, 16);
    backend.present(frame.view);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(window_pixel(window, width / 4, height / 2), REGISTER_1_RGB);
}

TEST(SdlWindowQuit, ClosingTheWindowEndsTheProgram)
{
    // This style runs the test program afresh for the child instead of going on from a fork, which
    // matters when SDL may already have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool by_window_event : {false, true}) {
        // Exit code 0 can come only from within pump: 1 means that the window did not open, and 2
        // that pump returned.
        EXPECT_EXIT(
            {
                use_dummy_video();
                video.mode = VGA_MODE;
                SdlWindowBackend backend;
                std::string error;
                if (!backend.open(320, 200, error))
                    std::exit(1);
                if (by_window_event) {
                    push_window_event(SDL_WINDOWEVENT_CLOSE);
                } else {
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                }
                backend.pump(0);
                std::exit(2);
            },
            ::testing::ExitedWithCode(0), "")
            << (by_window_event ? "window close" : "quit");
    }
}

TEST(SdlWindowOpen, ADriverThatShowsNothingCountsOnlyWhenAskedFor)
{
    // Without a display SDL falls back on its offscreen driver, where a
    // window opens that nobody sees and that no key ever reaches.
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    // The saved text alone cannot tell an unset variable from an empty one, so the flags beside it
    // decide which ones are set again.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
        unsetenv(names[i]);
    }
    {
        // The block destroys this backend before the variables are restored, so the second half
        // starts with a new one.
        SdlWindowBackend backend;
        std::string error;
        EXPECT_FALSE(backend.reach(error));
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_FALSE(backend.open(320, 200, error));
        EXPECT_EQ(backend.window(), nullptr);
    }
    // The display variables keep their restored values, but SDL_VIDEODRIVER is replaced again just
    // below by the dummy driver.
    for (int i = 0; i < 3; ++i)
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
    // Asked for by name, the dummy driver is what the caller wants.
    use_dummy_video();
    SdlWindowBackend backend;
    std::string error;
    EXPECT_TRUE(backend.reach(error)) << error;
    EXPECT_TRUE(backend.open(320, 200, error)) << error;
}

TEST(SdlWindowOpen, FailureCarriesSdlsReason)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    {
        SdlWindowBackend backend;
        std::string error;
        EXPECT_FALSE(backend.open(320, 200, error));
        EXPECT_NE(error.find("no-such-driver"), std::string::npos) << error;
        EXPECT_EQ(backend.window(), nullptr);
    }
    // The environment belongs to the whole process, so the bad name must not stay for later tests.
    use_dummy_video();
}
