/*
 * Calls the lenient number readers, the two run-mode predicates and the display-type choice
 * directly with fixed inputs and compares their answers. Most cases sit in tables walked by a
 * loop, and a failing row prints its input, so the bad case can be found without a debugger.
 */
#include <gtest/gtest.h>

#include "display_type.h"
#include "number_parsing.h"
#include "run_mode.h"

TEST(CommandLine, IntegersAreReadLikeTheCLibraryReadsThem)
{
    // Out-of-range text is clamped, not wrapped: 40000 gives 32767. A sign must touch its digits,
    // so "- 5" gives 0.
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {
        {"120", 120},     {"  \t-35", -35}, {"+7", 7},         {"12abc", 12},  {"abc", 0},     {"", 0},
        {"- 5", 0},       {" \n5", 0},      {"32767", 32767},  {"40000", 32767}, {"-99999", -32768},
        {"0009", 9},      {"3.9", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leading_int16(c.text), c.value) << '"' << c.text << '"';
}

TEST(CommandLine, RealsAreReadAsDecimalNumbers)
{
    EXPECT_FLOAT_EQ(leading_real("0.85"), 0.85f);
    EXPECT_FLOAT_EQ(leading_real("  3"), 3.0f);
    EXPECT_FLOAT_EQ(leading_real("2.5x"), 2.5f);
    EXPECT_FLOAT_EQ(leading_real("x2"), 0.0f);
    EXPECT_FLOAT_EQ(leading_real("1e-2"), 0.01f);
}

TEST(RunModeLetters, OnlyUpperCaseCPAndDSwitchStepsOff)
{
    const struct {
        RunMode mode;
        bool skips_categoriser;
        bool skips_colour_editor;
    } cases[] = {
        {0, false, false},   {'C', true, false}, {'P', false, true}, {'D', true, true},
        {'c', false, false}, {'d', false, false}, {'p', false, false}, {'X', false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skips_categoriser(c.mode), c.skips_categoriser) << c.mode;
        EXPECT_EQ(skips_colour_editor(c.mode), c.skips_colour_editor) << c.mode;
    }
}

TEST(DisplayTypeChoice, FollowsTheAdapterAndItsMonitor)
{
    // The monitor decides the type for adapter 3 alone: displays 4 and 5 give 5, display 1 gives
    // 4. Pairs with no usable type give -1.
    const struct {
        uint8_t adapter, display;
        int16_t type;
    } cases[] = {
        {5, 8, 8}, {5, 1, 8}, {3, 4, 5}, {3, 5, 5}, {3, 1, 4}, {2, 2, 1}, {2, 1, 1},
        {1, 1, -1}, {4, 12, -1}, {0, 0, -1}, {7, 8, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_type_for({c.adapter, c.display}), c.type) << int{c.adapter} << "/" << int{c.display};
}
