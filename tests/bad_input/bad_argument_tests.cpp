// Start positions and zooms of the command line that are out of range or no
// numbers: the rows of docs/manual/messages.md's "Messages and refusals" table about them.
//
// Also tested elsewhere: ProgramRun.ZoomsThatCannotBeUsedEndWithStatusOneAndAMessage (tests/spine),
// StartUpView.* and CommandLine.* (tests/spine, in-process), MainScreen.StartUpViewsOfSmallImagesEdgesAndZooms
// (tests/interaction).
#include <gtest/gtest.h>

#include "bad_input_run.h"

namespace {

constexpr int WIDTH = 250, HEIGHT = 200;
// No two nearby origins show the same view of it.
uint8_t pixel(int x, int y) { return static_cast<uint8_t>(1 + x + 3 * y + x * y / 16); }

class CommandLineRun : public BadInputRun {
protected:
    void SetUp() override
    {
        BadInputRun::SetUp();
        ASSERT_TRUE(write_pcx_file((folder / "map.pcx").string(), picture(WIDTH, HEIGHT, pixel)));
    }

    // The 200 x 150 view at whole-number magnification `step` from
    // (origin_x, origin_y): the image where it reaches, colour 0 (the
    // cleared screen) where it does not.
    static std::string view_differences(const PngFrame& frame, int step, int origin_x, int origin_y)
    {
        int wrong = 0;
        std::string first;
        for (int r = 0; r < 150; ++r)
            for (int i = 0; i < 200; ++i) {
                const int column = origin_x + i / step, row = origin_y + r / step;
                const int want = column < WIDTH && row < HEIGHT ? pixel(column, row) : 0;
                if (frame.at(i, r) != want && wrong++ == 0)
                    first = "first at (" + std::to_string(i) + ", " + std::to_string(r) + "): " +
                            std::to_string(frame.at(i, r)) + " instead of " + std::to_string(want);
            }
        return wrong ? std::to_string(wrong) + " pixels differ, " + first : "";
    }

    std::string start_screen(const std::string& arguments, RunResult& result) const
    {
        result = run("", "map.pcx " + arguments, START + "screenshot start.png\n" + END);
        return "start.png";
    }
};

// ------------------------------------------------------------------ origins

struct Origin {
    const char* name;
    const char* arguments;  // COLUMN ROW, quoted for the shell where needed
    int origin_x, origin_y;
};

void PrintTo(const Origin& c, std::ostream* out) { *out << c.name << " (" << c.arguments << ")"; }

// A start position at or past the far edge is placed as End places it:
// the image size less the view's 200 x 150.
const Origin ORIGINS[] = {
    {"Numbers", "12 7", 12, 7},
    {"DigitsThenLetters", "12abc 7xyz", 12, 7},
    {"LettersOnly", "abc x", 0, 0},
    {"EmptyArguments", "'' ''", 0, 0},
    {"LeadingSignsAndBlanks", "'  +40' ' 30'", 40, 30},
    {"ExponentAndFractionStopTheDigits", "1e3 2.9", 1, 2},
    {"Negative", "-5 -99999", 0, 0},
    {"HugeHeldTo32767", "99999 99999", WIDTH - 200, HEIGHT - 150},
    {"BeyondTheSixteenBitRange", "32768 -32769", WIDTH - 200, 0},
    {"AtTheFarEdge", "250 200", WIDTH - 200, HEIGHT - 150},
    {"InsideNearTheEdgeStays", "249 199", 249, 199},
};

class StartPositions : public CommandLineRun, public testing::WithParamInterface<Origin> {};

TEST_P(StartPositions, AreReadAsFarAsTheyAreDigitsAndBroughtInsideTheImage)
{
    const Origin& c = GetParam();
    RunResult r;
    const PngFrame frame = shot(start_screen(c.arguments, r));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(frame.ok);
    EXPECT_EQ(view_differences(frame, 1, c.origin_x, c.origin_y), "");
}

INSTANTIATE_TEST_SUITE_P(Table, StartPositions, testing::ValuesIn(ORIGINS), case_name<Origin>);

// -------------------------------------------------------------------- zooms

struct Zoom {
    const char* name;
    const char* argument;  // as the shell is to pass it
    const char* shown;     // as the message quotes it
};

void PrintTo(const Zoom& c, std::ostream* out) { *out << c.name << " (" << c.argument << ")"; }

// The pixel step of a zoom z is trunc(z) from 0.9 up and trunc(-0.5 / z)
// below 0.8; a zoom whose step leaves the 16-bit range is refused, so the
// limits are 32768 and 0.5 / 32769 = 1/65538, both excluded, which the
// message names.
const Zoom REFUSED_ZOOMS[] = {
    {"Zero", "0", "0"},
    {"MinusZero", "-0", "-0"},
    {"Negative", "-2", "-2"},
    {"NotANumber", "abc", "abc"},
    {"Empty", "''", ""},
    {"Nan", "nan", "nan"},
    {"Infinity", "inf", "inf"},
    {"MinusInfinity", "-inf", "-inf"},
    {"OneE9", "1e9", "1e9"},
    {"JustTooLarge", "32768", "32768"},
    {"OneEMinus9", "1e-9", "1e-9"},
    {"JustTooSmall", "0.000015", "0.000015"},
    {"JustBelowOneIn65538", "0.0000152", "0.0000152"},
};

class RefusedZooms : public CommandLineRun, public testing::WithParamInterface<Zoom> {};

TEST_P(RefusedZooms, EndWithStatusOneBeforeTheMemoryReport)
{
    const Zoom& c = GetParam();
    RunResult r;
    start_screen(std::string("0 0 ") + c.argument, r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("\nНедопустимый масштаб: ") + c.shown +
                         " (нужно число больше 1/65538 и меньше 32768)\n");
    EXPECT_FALSE(exists("start.png"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedZooms, testing::ValuesIn(REFUSED_ZOOMS), case_name<Zoom>);

struct UsableZoom {
    const char* name;
    const char* argument;
    int step;  // the magnification the view shows; 0: nothing of the image reaches the view
};

void PrintTo(const UsableZoom& c, std::ostream* out) { *out << c.name << " (" << c.argument << ")"; }

const UsableZoom USABLE_ZOOMS[] = {
    {"DigitsThenLetters", "12abc", 12},
    {"CommaStopsTheNumber", "2,5", 2},
    {"LargestStep", "32767.9", 32767},
    // A step of -25000: the first row sampled is row 49999, below the image.
    {"SmallestAboutOneIn65536", "0.00002", 0},
    {"JustAboveOneIn65538", "0.0000153", 0},
};

class UsableZooms : public CommandLineRun, public testing::WithParamInterface<UsableZoom> {};

TEST_P(UsableZooms, OpenTheImageAtThatMagnification)
{
    const UsableZoom& c = GetParam();
    RunResult r;
    const PngFrame frame = shot(start_screen(std::string("0 0 ") + c.argument, r));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(frame.ok);
    if (c.step > 0) {
        EXPECT_EQ(view_differences(frame, c.step, 0, 0), "");
    } else {
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(frame.at(x, y), 0) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UsableZooms, testing::ValuesIn(USABLE_ZOOMS), case_name<UsableZoom>);

}  // namespace
