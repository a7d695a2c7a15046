/*
 * Checks the arithmetic that fits a screen's picture into a window: the centred 4:3 rectangle, the
 * whole-number scale, the size of the first window and the way back from a window point to mouse
 * units. Each test runs literal cases through one function and keeps no state between them. The
 * rectangles fed to the point test are ones the rectangle test expects as results, so the two
 * cover one chain.
 */
#include <gtest/gtest.h>

#include "sdl_letterbox.h"

TEST(SdlLetterbox, LargestCentredFourByThree)
{
    struct Case {
        int area_width, area_height;
        int x, y, width, height;
    };
    // The tighter side sets the size, and half the spare space, rounded down, goes in front of the
    // picture. At 1920x1080 the height gives 1080 * 4 / 3 = 1440 and x is (1920 - 1440) / 2 = 240;
    // at 641x480 the one spare pixel halves to 0.
    const Case cases[] = {
        {1280, 960, 0, 0, 1280, 960},     // exactly 4:3
        {1920, 1080, 240, 0, 1440, 1080}, // wide: bars left and right
        {800, 1000, 0, 200, 800, 600},    // tall: bars above and below
        {641, 480, 0, 0, 640, 480},       // an odd pixel left over
        {0, 0, 0, 0, 0, 0},               // minimised
    };
    for (const Case& c : cases) {
        const LetterboxRect rect = letterbox_rect(c.area_width, c.area_height);
        EXPECT_EQ(rect.x, c.x) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(rect.y, c.y) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(rect.width, c.width) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(rect.height, c.height) << c.area_width << "x" << c.area_height;
    }
}

TEST(SdlLetterbox, WholeScaleFactorThatFits)
{
    // The smaller whole quotient wins: 1280 / 320 is 4 and 960 / 200 rounds down to 4. One pixel
    // less in width makes it 3.
    EXPECT_EQ(integer_scale_to_fit(320, 200, 1280, 960), 4);
    EXPECT_EQ(integer_scale_to_fit(320, 200, 1279, 960), 3);
    EXPECT_EQ(integer_scale_to_fit(640, 350, 1280, 960), 2);
    EXPECT_EQ(integer_scale_to_fit(640, 350, 1440, 1080), 2);
    EXPECT_EQ(integer_scale_to_fit(320, 200, 100, 100), 1);  // never below one
}

TEST(SdlLetterbox, FirstWindowIsAWholeMultipleOfTheFourByThreePicture)
{
    struct Case {
        int screen_width, usable_width, usable_height;
        int width, height;
    };
    // The size grows in steps of 640x480 for both screen widths: 1366x736 has room for 960x720,
    // yet the 320-wide screen still expects 640x480.
    const Case cases[] = {
        {320, 1920, 1048, 1280, 960},  // a full-HD desktop with a panel
        {640, 1920, 1048, 1280, 960},
        {320, 1366, 736, 640, 480},    // a small laptop
        {640, 1366, 736, 640, 480},
        {320, 3840, 2100, 2560, 1920},
        {640, 600, 400, 640, 480},     // smaller than the picture: scale one
    };
    for (const Case& c : cases) {
        const WindowSize size = window_size_for_screen(c.screen_width, c.usable_width, c.usable_height);
        EXPECT_EQ(size.width, c.width) << c.screen_width << " on " << c.usable_width << "x" << c.usable_height;
        EXPECT_EQ(size.height, c.height) << c.screen_width << " on " << c.usable_width << "x" << c.usable_height;
    }
}

TEST(SdlLetterbox, WindowPointToMouseUnitsHeldAtThePictureEdge)
{
    struct Case {
        const char* what;
        LetterboxRect picture;
        int screen_width, screen_height, extent_width, extent_height;
        int window_x, window_y;
        int x, y;
    };
    const LetterboxRect full{0, 0, 1280, 960};
    const LetterboxRect pillars{240, 0, 1440, 1080};
    const LetterboxRect bars{0, 200, 800, 600};
    // A point is held inside the picture, rounded down to a screen pixel and only then turned into
    // mouse units. With 640 units over 320 pixels, window x 1279 is pixel 319 and gives 638, not
    // 639. In the right bar 1919 is held at 1679, which is 1439 into the picture, and 1439 * 640 /
    // 1440 rounds down to 639.
    const Case cases[] = {
        {"top left", full, 320, 200, 640, 200, 0, 0, 0, 0},
        {"bottom right", full, 320, 200, 640, 200, 1279, 959, 638, 199},
        {"centre", full, 320, 200, 640, 200, 640, 480, 320, 100},
        {"inside the first pixel", full, 320, 200, 640, 200, 3, 4, 0, 0},
        {"second pixel: two units", full, 320, 200, 640, 200, 4, 5, 2, 1},
        {"left bar", pillars, 640, 350, 640, 350, 0, 540, 0, 175},
        {"right bar", pillars, 640, 350, 640, 350, 1919, 0, 639, 0},
        {"bottom middle", pillars, 640, 350, 640, 350, 960, 1079, 320, 349},
        {"top bar", bars, 320, 200, 640, 200, 400, 100, 320, 0},
        {"bottom bar", bars, 320, 200, 640, 200, 400, 950, 320, 199},
        {"right edge", bars, 320, 200, 640, 200, 799, 500, 638, 100},
        {"far outside", bars, 320, 200, 640, 200, -50, 5000, 0, 199},
    };
    for (const Case& c : cases) {
        const VirtualPoint point = window_to_virtual(c.window_x, c.window_y, c.picture, c.screen_width,
                                                     c.screen_height, c.extent_width, c.extent_height);
        EXPECT_EQ(point.x, c.x) << c.what;
        EXPECT_EQ(point.y, c.y) << c.what;
    }
}
