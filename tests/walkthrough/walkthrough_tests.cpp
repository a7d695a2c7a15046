/*
 * Plays the repository's walkthrough script through the program without a display, on a scratch
 * copy of the sample map, and checks what the run leaves behind. One test checks the exit status,
 * then the screenshots, text dumps, hand-off files, etalons and rewritten map; the other compares
 * two screenshots with those in docs.
 */
#include <gtest/gtest.h>

#include "png_frame.h"
#include "walkthrough_run.h"

namespace {

class Walkthrough : public ProgramRun {};

}  // namespace

TEST_F(Walkthrough, GoesTheWholeRoadAndLeavesItsFiles)
{
    // The copy comes first: the run edits map.pcx in place, so its bytes are kept beforehand for
    // the comparison at the end.
    copy_sample(folder);
    const std::string original = read("map.pcx");
    write("input.txt", read_file_text(WALKTHROUGH));
    const RunResult r = run("TAVRO_INPUT=input.txt", "map.pcx");
    ASSERT_EQ(r.status, 0) << r.err;

    // A missing screenshot, or one without 8-bit palette pixels, reads back with width 0 and fails
    // under its step name.
    for (const char* step : {"01-start", "02-zoomed-out", "03-panned", "04-zoom-one", "05-fragment", "06-counted",
                             "07-second-fragment", "08-editor", "09-first-category", "10-second-category",
                             "11-saved"})
        EXPECT_EQ(read_png_frame((folder / ("walkthrough-" + std::string(step) + ".png")).string()).width, 320) << step;
    EXPECT_NE(read("walkthrough-06-counted.txt").find("Подсчитываем фрагмент номер:1\nГотово."), std::string::npos);
    EXPECT_NE(read("walkthrough-11-saved.txt").find(LEGEND_TEXT), std::string::npos);

    // The hand-off: 257 lines of CR LF, the configured 16 categories first.
    const std::string pro = read("tavro.pro");
    EXPECT_EQ(pro.substr(0, 4), "16\r\n");
    EXPECT_EQ(std::count(pro.begin(), pro.end(), '\n'), 257);
    EXPECT_FALSE(read("tavro.pr1").empty());

    // The two fragments hold three inks (and the blends of their borders), so
    // three categories and three etalons. Etalon 2 (meadow, 140 190 90) was
    // raised by R twice, lowered by g and raised by I: 164 202 106.
    const std::string etalons = read("tavronew.etl");
    EXPECT_NE(etalons.find("\r\n164.0,  202.0,  106.0\r\n"), std::string::npos) << etalons;

    // F10 rewrote the palette block only.
    const std::string edited = read("map.pcx");
    // Equal sizes let both files be split at the same offset, 768 bytes (256 colours of 3) from
    // the end.
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_EQ(edited.substr(0, edited.size() - 768), original.substr(0, original.size() - 768));
    EXPECT_NE(edited.substr(edited.size() - 768), original.substr(original.size() - 768));
}

TEST_F(Walkthrough, ReadmeScreenshotsAreThoseOfTheCurrentProgram)
{
    copy_sample(folder);
    write("input.txt", read_file_text(WALKTHROUGH));
    ASSERT_EQ(run("TAVRO_INPUT=input.txt", "map.pcx").status, 0);
    const std::filesystem::path docs = std::filesystem::path(TAVRO_SOURCE) / "docs";
    // Decoded size, pixels and palette are compared, so a PNG merely compressed differently still
    // matches.
    EXPECT_TRUE(read_png_frame((docs / "main-screen.png").string()) ==
                read_png_frame((folder / "walkthrough-07-second-fragment.png").string()))
        << "docs/main-screen.png is out of date: scripts/update-screenshots.sh makes it anew";
    EXPECT_TRUE(read_png_frame((docs / "colour-editor.png").string()) ==
                read_png_frame((folder / "walkthrough-10-second-category.png").string()))
        << "docs/colour-editor.png is out of date: scripts/update-screenshots.sh makes it anew";
}
