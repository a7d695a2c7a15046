#pragma once
// What the bad-input runs share: the program run in a scratch folder, the
// lines that take it through F4 and F5, hand-made file bytes, and the
// colours a screenshot should hold, written out by hand.
//
// The table "Messages and refusals" of docs/manual/messages.md has its rows tested here,
// a named table case a row: bad_image_tests.cpp (the image), bad_argument_tests.cpp
// (COLUMN, ROW, ZOOM), bad_file_tests.cpp (tavro.cfg, tavro.etl, tavro.pr1),
// bad_categoriser_tests.cpp (tavro.exe). Its other rows are tested where
// their part is:
//   no image name              ProgramRun.WithoutAnImageNameSaysSoAndEndsWithStatusOne (tests/spine)
//   no mouse                   ProgramRun.WithoutAMouseDriverEndsWithStatusOneAndNoMessage (tests/spine)
//   F5 without a new fragment  HandOff.SecondHandOffNeedsANewFragment (tests/analysis)
//   tavro.pro not written      HandOff.CategoriserThatCannotStartOrAFileThatCannotBeWritten (tests/analysis)
//   category numbers outside 1..N
//                              ColourFiles.CategoryNumbersAlwaysGiveValidTableIndices (tests/editor),
//                              EditorRun.ClicksPickCategoriesAndEtalonsAndASecondClickGivesTheColour
//   more etalons than categories
//                              EditorRun.MoreEtalonsThanCategoriesAreCutToTheCategoryCount (tests/editor)
//   an origin past the edge of an image smaller than the view
//                              StartUpView.OriginsOutsideTheImageAreBroughtInside (tests/spine)
//   nothing past the file's end is read
//                              RenderRules.EveryCutOfAFileShowsOnlyTheBytesItHolds,
//                              ImageIndex.EveryCutOfAFileIndexesOnlyTheBytesItHolds (tests/image)
//   F10 or F cannot write      EditorRun.FailedSavesAreNamedOnRow24UnderTheLegend (tests/editor)
//   image not reopened         HandOff.ImageThatCannotBeReopenedEndsTheRunInOrder (tests/analysis)
//   the 16-colour screen       EditorRun.SixteenColourScreenHandsOffButDoesNotOpenTheEditor (tests/editor)
//   tavro.pr1 cut short        Table/CategoriserRuns.*/EndsWellWithAnAnswerCutShort* and the cases after
//                              it (bad_categoriser_tests.cpp), in mode C
//                              HandOff.WithoutTheCategoriserAnAnswerCutShortIsNotOpenedEither (tests/analysis)
//   no display                 ProgramRun.WithoutADisplayTheWindowIsRefusedBeforeTheMemoryReport (tests/spine),
//                              SdlWindowOpen.ADriverThatShowsNothingCountsOnlyWhenAskedFor (tests/sdl)
//   standard input at its end  ProgramRun.AKeyWaitWhoseStandardInputHasEndedEndsTheRun (tests/spine),
//                              RealWindow.StandardInputAtItsEndEndsTheRunAtTheMemoryReport (tests/window)
//   a PNG, TIFF or JPEG image  ScansGivenToTavro (tests/import)
//   tavro-import               RefusedImports, WrongCommandLines (tests/import)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cp866.h"
#include "png_frame.h"
#include "case_name.h"
#include "program_runner.h"

// After a key the next mouse read comes once the key has been acted on.
inline const std::string SYNC = "mouse 0 0 0\n";
// The key at the memory report.
inline const std::string START = "key Enter\n" + SYNC;
// Esc on the main screen and a key at the closing message.
inline const std::string END = "key Esc\nkey Enter\n";
// A fragment at zoom 1 (the click arms it, the drag draws the band), counted
// with F4.
inline const std::string MARK = "click 5 5\nmouse 20 20 1\nmouse 60 50 1\nmouse 60 50 0\nkey F4\n" + SYNC;

inline std::string cp866(std::string_view utf8) { return utf8_to_cp866(utf8); }

// A header field is a little-endian 16-bit word.
inline void put_word(std::string& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

inline std::string as_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A picture whose pixel at column x, row y is pixel(x, y); its palette is
// all 0 until the caller sets it.
inline IndexedImage picture(int width, int height, const std::function<uint8_t(int, int)>& pixel)
{
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(pixel(x, y));
    return image;
}

// The writer's header of a valid layout.
inline std::string pcx_header(int width, int height, const PcxWriteOptions& options = {})
{
    const auto header = make_pcx_header(width, height, options);
    return {header.begin(), header.end()};
}

// The marker and 768 palette bytes as they stand.
inline std::string palette_block(uint8_t marker, const std::array<uint8_t, 768>& bytes)
{
    return std::string(1, static_cast<char>(marker)) + std::string(bytes.begin(), bytes.end());
}

// Some of the display's default colours, as 6-bit levels R, G, B: the
// sixteen EGA colours, the grey ramp, the first hue of the first ring (pure
// blue) and the black tail.
struct DefaultEntry {
    size_t index;
    uint8_t r, g, b;
};
inline constexpr DefaultEntry DEFAULT_COLOURS[] = {
    {0, 0, 0, 0},     {1, 0, 0, 42},    {2, 0, 42, 0},     {3, 0, 42, 42},    {4, 42, 0, 0},
    {5, 42, 0, 42},   {6, 42, 21, 0},   {7, 42, 42, 42},   {8, 21, 21, 21},   {9, 21, 21, 63},
    {10, 21, 63, 21}, {11, 21, 63, 63}, {12, 63, 21, 21},  {13, 63, 21, 63},  {14, 63, 63, 21},
    {15, 63, 63, 63}, {16, 0, 0, 0},    {17, 5, 5, 5},     {20, 14, 14, 14},  {24, 28, 28, 28},
    {31, 63, 63, 63}, {32, 0, 0, 63},   {248, 0, 0, 0},    {255, 0, 0, 0},
};

// The PNG colour of a 6-bit register level triple.
inline std::array<uint8_t, 3> widened_levels(uint8_t r, uint8_t g, uint8_t b)
{
    return {widened(r), widened(g), widened(b)};
}

class BadInputRun : public ProgramRun {
protected:
    PngFrame shot(const std::string& name) const { return read_png_frame((folder / name).string()); }

    // A stand-in categoriser: it counts its calls, keeps what it was given
    // and then runs `ending`.
    void categoriser(const std::string& ending) const
    {
        write("tavro.exe", "#!/bin/sh\necho called >> calls.txt\ncp tavro.pro given.pro\n" + ending + "\n");
        chmod((folder / "tavro.exe").c_str(), 0755);
    }
    int calls() const
    {
        const std::string text = read("calls.txt");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    // Line `number` (0-based) of a text dump.
    std::string dump_line(const std::string& name, size_t number) const
    {
        std::istringstream in(read(name));
        std::string line;
        for (size_t i = 0; i <= number; ++i)
            if (!std::getline(in, line))
                return "<no line " + std::to_string(number) + ">";
        return line;
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
};
