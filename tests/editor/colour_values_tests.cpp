/*
 * Table-driven checks of the colour arithmetic: cutting a float component to a byte, packing three
 * components into one register word, and picking the lesser or greater float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "colour_clamps.h"
#include "rgb_colour.h"

TEST(PaletteByte, TruncatesTowardZeroAndKeepsTheLowEightBits)
{
    // The fraction goes first, then all but the low byte: -4.7 -> -4 -> 252. A plain cast to int
    // is undefined for 1e10, NaN and infinity, so their 0 is pinned here.
    const struct {
        float component;
        int expected;
    } cases[] = {
        {0.0f, 0},     {4.9f, 4},    {63.99f, 63},  {255.0f, 255}, {255.9f, 255},
        {256.0f, 0},   {260.5f, 4},  {-0.5f, 0},    {-4.0f, 252},  {-4.7f, 252},
        {1e10f, 0},    // 10^10 = 0x2540BE400, low byte 0x00
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(palette_byte(c.component), c.expected) << "component " << c.component;
}

TEST(RegisterValue, PacksSixBitComponentsAsBbGgRr)
{
    // Each component is cut to its byte, then loses two bits: 128.7 -> 128 -> 32, which lands as
    // 0x20 in the second byte.
    const struct {
        RgbColour colour;
        uint32_t expected;
    } cases[] = {
        {{255.0f, 128.7f, 3.0f}, 0x0000203Fu},
        {{4.0f, 8.0f, 252.0f}, 0x003F0201u},
        {{7.99f, 0.0f, 255.99f}, 0x003F0001u},
        {{259.0f, -1.0f, 0.0f}, 0x00003F00u},  // 259 -> 3 -> 0; -1 -> 255 -> 63
    };
    for (const auto& c : cases)
        EXPECT_EQ(register_value(c.colour), c.expected) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
}

TEST(FloatClamps, GiveTheLesserOrGreaterAndTheFirstOnEquality)
{
    EXPECT_EQ(float_min(3.5f, 7.0f), 3.5);
    EXPECT_EQ(float_min(7.0f, 3.5f), 3.5);
    EXPECT_EQ(float_max(3.5f, 7.0f), 7.0);
    EXPECT_EQ(float_max(7.0f, 3.5f), 7.0);
    // 0 and -0 are equal but tell which argument came back.
    EXPECT_TRUE(std::signbit(float_min(-0.0f, 0.0f)));
    // Swapping the arguments catches a version that prefers one sign of zero over the first
    // argument.
    EXPECT_FALSE(std::signbit(float_min(0.0f, -0.0f)));
    EXPECT_TRUE(std::signbit(float_max(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(float_max(0.0f, -0.0f)));
    // The result is the float itself, not rounded through anything smaller.
    EXPECT_EQ(float_min(100.5f, 255.0f), 100.5);
    // Nested, the two clamp to 0..255: 259.5 passes the lower bound and stops at 255.
    EXPECT_EQ(float_min(static_cast<float>(float_max(259.5f, 0.0f)), 255.0f), 255.0);
}
