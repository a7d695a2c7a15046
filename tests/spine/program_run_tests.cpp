// The program run as a user runs it, with scripted input, looking only at
// what it leaves behind: its output, its status and the files it writes.
#include <gtest/gtest.h>

#include "program_runner.h"

namespace {

// The tail of the report printed before the first key wait. Tests anchor on it because the text
// ahead of it changes between runs.
const std::string MEMORY_REPORT_END = "Свободно EMM-памяти: 0 kb\nНажмите любую клавишу . . .\n";
const std::string& LEGEND = LEGEND_TEXT;
// Start-up key, then Esc for the main screen and a key for the closing message.
const std::string THROUGH = "key Enter\nkey Esc\nkey Enter\n";

}  // namespace

TEST_F(ProgramRun, WithoutAnImageNameSaysSoAndEndsWithStatusOne)
{
    const RunResult r = run("", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nНе задано имя файла\n");
}

TEST_F(ProgramRun, RefusedHeadersEndWithTheirCodeAfterTheMemoryReport)
{
    // A good image is written and read back, so that each bad file differs from an accepted one
    // only in the bytes under test.
    write_image("good.pcx");
    std::string header = slurp(folder / "good.pcx");
    // Patches consecutive bytes from the offset in a copy, so header stays good for the next
    // variant. The offset plus the bytes must lie inside the file, since nothing here checks it.
    auto variant = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::string copy = header;
        size_t i = offset;
        for (uint8_t b : bytes)
            copy[i++] = static_cast<char>(b);
        return copy;
    };
    write("not-pcx.pcx", variant(0, {0x0B}));
    // A PCX header takes 128 bytes, so 100 cut it off before its end.
    write("short.pcx", header.substr(0, 100));
    write("no-width.pcx", variant(8, {0xFF, 0xFF}));          // xmax -1: width 0
    write("no-height.pcx", variant(6, {40, 0}));              // ymin 40 > ymax 39
    write("narrow-lines.pcx", variant(66, {63, 0}));          // 63 bytes a line for 64 pixels
    write("no-lines.pcx", variant(66, {0, 0}));
    write("wrapped-width.pcx", variant(8, {0xFF, 0x7F}));     // 32767 - 0 + 1 wraps below 1
    // A file that is not there gives -1, while files that open but hold an unusable header share
    // -5. Both kinds end with status 2.
    const struct {
        const char* file;
        int code;
    } cases[] = {{"missing.pcx", -1},  {"not-pcx.pcx", -5},   {"short.pcx", -5},        {"no-width.pcx", -5},
                 {"no-height.pcx", -5}, {"narrow-lines.pcx", -5}, {"no-lines.pcx", -5}, {"wrapped-width.pcx", -5}};
    for (const auto& c : cases) {
        const RunResult r = run("", c.file, "key Enter\n");
        EXPECT_EQ(r.status, 2) << c.file;
        const std::string message = "\nЧто-то с заголовком: " + std::to_string(c.code) + " . . .\n";
        // The sizes are unsigned: with output shorter than the message, the subtraction below
        // would wrap and substr would throw instead of reporting a plain failure.
        ASSERT_GE(r.out.size(), message.size()) << c.file;
        EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << c.file;
        // The message opens with a newline of its own, so finding it joined to the end of the
        // report shows that nothing was printed between them.
        EXPECT_NE(r.out.find(MEMORY_REPORT_END + "\nЧто-то"), std::string::npos) << c.file << ": " << r.out;
        EXPECT_EQ(r.out.find("Свободно в БЛИЖНЕМ сегменте: "), 0u) << c.file;
    }
}

TEST_F(ProgramRun, WithoutAMouseDriverEndsWithStatusOneAndNoMessage)
{
    write_image("a.pcx");
    const RunResult r = run("TAVRO_MOUSE=none", "a.pcx", THROUGH);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // The output stops at the report, so only the status tells that the driver is missing.
    EXPECT_EQ(r.out.substr(r.out.size() - MEMORY_REPORT_END.size()), MEMORY_REPORT_END);
}

TEST_F(ProgramRun, GoodImageReachesTheGraphicsScreenWithItsPaletteAndLegend)
{
    write_image("a.pcx");
    // The order matters: the first Enter leaves the memory report, both captures are taken on the
    // main screen, Esc leaves that, and the closing message is captured before the last Enter
    // dismisses it.
    const RunResult r = run("", "a.pcx", "key Enter\nscreenshot shot.png\ntext screen.txt\nkey Esc\n" +
                                       settled("text closing.txt") + "key Enter\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string screen = slurp(folder / "screen.txt");
    // Twenty-four empty rows put the legend on row 25, the last one.
    EXPECT_EQ(screen, std::string(24, '\n') + LEGEND + "\n");
    // The closing message has to start its row and stand directly above the legend.
    EXPECT_NE(slurp(folder / "closing.txt").find("\nВсе O'key. Закончить любой клавишей ...\n" + LEGEND + "\n"),
              std::string::npos);
    // The palette of the screenshot is the image's, divided by 4 and widened
    // again: entry 0 was (255, 254, 253).
    const std::string png = slurp(folder / "shot.png");
    // A PNG chunk is a four-byte big-endian length, a four-byte name and then its data, so the
    // length lies just before "PLTE" and entry 0 starts four bytes after it.
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // 0x300 is 768, which is 256 entries of 3 bytes. The explicit length is needed because the
    // string starts with zero bytes, which would otherwise end it at once.
    EXPECT_EQ(png.substr(plte - 4, 4), std::string("\0\0\x03\0", 4));
    EXPECT_EQ(png.substr(plte + 4, 3), "\xff\xff\xff");  // 63 63 63 widened
    // Six-bit 63 widens to 255 and 62 to 251, which is 0xfb.
    EXPECT_EQ(png.substr(plte + 4 + 3, 3), "\xff\xfb\xfb");  // (252, 251, 250) >> 2 = (63, 62, 62)
}

TEST_F(ProgramRun, SixteenColourScreenShowsTheLegendOnItsLastRow)
{
    write_image("a.pcx");
    const RunResult r = run("TAVRO_ADAPTER=ega", "a.pcx", "key Enter\nscreenshot shot.png\ntext screen.txt\nkey Esc Enter\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(folder / "screen.txt"), std::string(24, '\n') + LEGEND + "\n");
    const std::string png = slurp(folder / "shot.png");
    // The image header's fields start at byte 16, after the 8-byte signature and the chunk's
    // length and name. 0x280 is 640 and 0x15e is 350; the 8 and 3 after them mean 8 bits a pixel
    // through a palette.
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\x02\x80\0\0\x01\x5e\x08\x03", 10));  // 640 x 350
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // 0x30 is 48, or 16 entries of 3 bytes.
    EXPECT_EQ(png.substr(plte - 4, 4), std::string("\0\0\0\x30", 4));  // 16 entries
}

TEST_F(ProgramRun, ScriptErrorsAndEndsAreStatusThree)
{
    write_image("a.pcx");
    RunResult r = run("", "a.pcx", "key Enter\n\nkey Escape\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");  // reported before anything else runs
    EXPECT_NE(r.err.find("line 3: key: unknown key name 'Escape'"), std::string::npos) << r.err;

    // The only key is spent on the memory report, and the next wait finds the script at its end.
    r = run("", "a.pcx", "key Enter\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("input script ended"), std::string::npos);
}

TEST_F(ProgramRun, ZoomsThatCannotBeUsedEndWithStatusOneAndAMessage)
{
    write_image("a.pcx");
    // The zoom is the third value after the image name. Zero, negative, non-numeric, not-a-number
    // and oversized values are all refused, and the message repeats the text as typed.
    for (const char* zoom : {"0", "-2", "abc", "nan", "1e9"}) {
        const RunResult r = run("", std::string("a.pcx 0 0 ") + zoom, THROUGH);
        EXPECT_EQ(r.status, 1) << zoom;
        EXPECT_NE(r.out.find("Недопустимый масштаб: " + std::string(zoom)), std::string::npos) << zoom << r.out;
    }
    EXPECT_EQ(run("", "a.pcx 0 0 0.85", THROUGH).status, 0);
    // The two values before the zoom do not stop a run, even at 99999 and -5, and a zoom of 32 is
    // still accepted.
    EXPECT_EQ(run("", "a.pcx 99999 -5 32", THROUGH).status, 0);
}

TEST_F(ProgramRun, WindowThatCannotOpenPointsAtHeadlessAndEndsWithStatusThree)
{
    write_image("a.pcx");
    // Naming the X11 driver keeps SDL from falling back on another one, so a window that cannot
    // open stays an error.
    const RunResult r = run("TAVRO_VIDEO=window SDL_VIDEODRIVER=x11", "a.pcx", THROUGH);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("TAVRO_VIDEO=headless"), std::string::npos) << r.err;
}

TEST_F(ProgramRun, WithoutADisplayTheWindowIsRefusedBeforeTheMemoryReport)
{
    // As from a service or a pipe: no display, standard input at its end.
    // SDL would fall back on a driver that shows nothing and wait there.
    write_image("a.pcx");
    const RunResult r = run_with_input("", "a.pcx", "");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tavro: cannot open the window: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("TAVRO_VIDEO=headless"), std::string::npos) << r.err;
}

TEST_F(ProgramRun, WithoutADisplayTheProgramsTwoLinesAreAllThatIsSaid)
{
    // No library's own complaint before them, whatever the runtime folder
    // (libwayland's "XDG_RUNTIME_DIR is invalid or not set" among them).
    write_image("a.pcx");
    // The runtime folder is in turn unset, a relative path and a folder that exists. The quotes
    // keep a path with blanks in one piece.
    for (const std::string& runtime_folder :
         {std::string("-u XDG_RUNTIME_DIR"), std::string("XDG_RUNTIME_DIR=relative"),
          "XDG_RUNTIME_DIR='" + folder.string() + "'"}) {
        SCOPED_TRACE(runtime_folder);
        const RunResult r = run_with_input(runtime_folder, "a.pcx", "");
        EXPECT_EQ(r.status, 3);
        const size_t first_end = r.err.find('\n');
        ASSERT_NE(first_end, std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("tavro: cannot open the window: no display", 0), 0u) << r.err;
        // Everything after the first line is compared whole, so a third line from any library
        // would fail here.
        EXPECT_EQ(r.err.substr(first_end + 1), "tavro: set TAVRO_VIDEO=headless to run without a window\n") << r.err;
    }
}

TEST_F(ProgramRun, AKeyWaitWhoseStandardInputHasEndedEndsTheRun)
{
    const struct {
        const char* what;
        const char* image;
        std::string input;
    } cases[] = {
        // Ended at the memory report: the header is never looked at.
        {"nothing at all", "missing.pcx", ""},
        {"nothing at all, a good image", "a.pcx", ""},
        // A key for the report, Esc for the main screen, none for the closing message.
        {"at the closing message", "a.pcx", "x\x1b"},
    };
    write_image("a.pcx");
    for (const auto& c : cases) {
        const RunResult r = run_with_input("TAVRO_VIDEO=headless", c.image, c.input);
        EXPECT_EQ(r.status, 3) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "standard input ended\n") << c.what;
        // The report and nothing after it on the terminal: the rest is on the screen.
        EXPECT_EQ(r.out.substr(r.out.find("Свободно EMM")), MEMORY_REPORT_END) << c.what;
    }
}

TEST_F(ProgramRun, UnknownSettingsAreRefused)
{
    write_image("a.pcx");
    // Neither value is replaced by a default: an unknown adapter or video name ends the run with
    // status 3.
    EXPECT_EQ(run("TAVRO_ADAPTER=hercules", "a.pcx", THROUGH).status, 3);
    EXPECT_EQ(run("TAVRO_VIDEO=tv", "a.pcx", THROUGH).status, 3);
}

TEST_F(ProgramRun, HelpAndVersionAnswerWithoutStartingAndAFileOfThatNameStillOpens)
{
    RunResult r = run("", "--help");
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"Запуск: tavro ФАЙЛ.pcx", "Главный экран:", "Редактор цветов:", "TAVRO_INPUT",
                             "TAVRO_ADAPTER=vga|ega|ega-mono|cga|mda|none", "./--help"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    r = run("", "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tavro " TAVRO_VERSION "\n"
                     "Copyright (C) 2026 Tavro\n"
                     "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>.\n"
                     "Это свободная программа: её можно изменять и распространять.\n"
                     "Нет никаких гарантий в пределах, допускаемых законом.\n");

    // The image really is called --help. The ./ in front makes the argument a path, so the run
    // opens it and gets as far as the memory report's key wait instead of printing the help.
    write_image("--help");
    r = run("", "./--help", THROUGH);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Нажмите любую клавишу"), std::string::npos);
}

TEST_F(ProgramRun, WithTheImageFolderOptionNoImageOrAFolderThatIsNotThereIsRefusedAsWithout)
{
    // The run without arguments serves as the reference: the option with no image after it must
    // give the same status and the same output.
    const RunResult bare = run("", "");
    const RunResult option_alone = run("", "--image-folder");
    EXPECT_EQ(option_alone.status, bare.status);
    EXPECT_EQ(option_alone.out, bare.out);
    const RunResult missing = run("", "nowhere/map.pcx", THROUGH);
    const RunResult missing_with_option = run("", "--image-folder nowhere/map.pcx", THROUGH);
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing_with_option.status, missing.status);
    // The memory report before it differs from run to run.
    const auto after_report = [](const std::string& out) { return out.substr(out.find(MEMORY_REPORT_END)); };
    // Only the part from the end of the report onwards is compared. If the report never appeared,
    // find would give npos and substr would throw, which also fails the test.
    EXPECT_EQ(after_report(missing_with_option.out), after_report(missing.out));
}
