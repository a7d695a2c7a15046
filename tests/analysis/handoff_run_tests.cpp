// F4 and F5 in the running program: the counts written to tavro.pro, the
// categoriser run with its arguments, the mode letters and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include "cp866.h"
#include "plain_pcx_decode.h"
#include "program_runner.h"

namespace {

// A fragment at zoom 1: the click arms it, the drag draws the band from
// (10, 20) to (30, 50) in screen pixels; F4 counts columns 11..29 and rows
// 21..49 of the view.
// Lines that let the program act on a key before the next one arrives.
const std::string PAUSE = settled("text pause.txt");
const std::string MARK = "click 5 5\nmouse 20 20 1\nmouse 60 50 1\nmouse 60 50 0\nkey F4\n" + PAUSE;
const std::string START = "key Enter\n";
const std::string END = "key Esc\nkey Enter\n";

// A stand-in categoriser's ending that answers: one category, every index in it.
const std::string ANSWER = "{ printf '1\\r\\n10 20 30\\r\\n'; yes 1 | head -n 256; } > tavro.pr1; exit 0";

class HandOff : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_TRUE(write_pcx_file((folder / "map.pcx").string(), sample_image(250, 200)));
    }

    // A stand-in categoriser: it records how it was called, keeps a copy of
    // what it was given and ends with `status` (or is killed).
    void categoriser(const std::string& ending) const
    {
        write("tavro.exe", "#!/bin/sh\necho \"$0 $# $1 $2\" >> calls.txt\ncp tavro.pro given.pro\n" + ending + "\n");
        chmod((folder / "tavro.exe").c_str(), 0755);
    }
    int calls() const
    {
        const std::string text = read("calls.txt");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    // The counts column of a tavro.pro.
    static std::vector<long> counts_in(const std::string& pro)
    {
        std::vector<long> counts;
        size_t at = pro.find("\r\n") + 2;
        while (at < pro.size()) {
            const size_t end = pro.find("\r\n", at);
            long r, g, b, n;
            if (std::sscanf(pro.substr(at, end - at).c_str(), "%ld %ld %ld %ld", &r, &g, &b, &n) == 4)
                counts.push_back(n);
            at = end + 2;
        }
        return counts;
    }

    std::vector<uint8_t> image_bytes() const
    {
        const std::string file = read("map.pcx");
        return {file.begin(), file.end()};
    }
};

}  // namespace

TEST_F(HandOff, MarkedFragmentIsCountedAndHandedOverByteForByte)
{
    categoriser(ANSWER);
    const RunResult r = run("", "map.pcx 0 0 1 P", START + MARK + settled("text f4.txt") + "key F5\n" + settled("text f5.txt") + END);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read("f4.txt").find("\nПодсчитываем фрагмент номер:1\nГотово.\n"), std::string::npos) << read("f4.txt");
    EXPECT_NE(read("f5.txt").find("\n" + LEGEND_TEXT + "\n"), std::string::npos);
    EXPECT_EQ(read("calls.txt"), "./tavro.exe 2 tavro.pro tavro.pr1\n");

    // The expected file, from a plain decode of the image.
    const PlainPcx image = plain_decode(image_bytes());
    ASSERT_TRUE(image.ok);
    std::vector<long> counts(256, 0);
    for (int row = 21; row <= 49; ++row)
        for (int column = 11; column <= 29; ++column)
            ++counts[image.pixels[static_cast<size_t>(row) * image.width + column]];
    std::string expected = "80\r\n";
    for (size_t i = 0; i < 256; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, " %4d %4d %4d %5ld\r\n", image.palette[3 * i] >> 2 << 2,
                      image.palette[3 * i + 1] >> 2 << 2, image.palette[3 * i + 2] >> 2 << 2, counts[i]);
        expected += line;
    }
    EXPECT_EQ(read("tavro.pro"), expected);
}

TEST_F(HandOff, BeforeAnyFragmentTheWholeImagePacketCountsGoOverEveryTime)
{
    categoriser(ANSWER);
    const RunResult r = run("", "map.pcx 0 0 1 P", START + "key F5\n" + PAUSE + "key F5\n" + PAUSE + END);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(calls(), 2);
    // One count per packet of the encoded rows, a run of 63 as one.
    const std::vector<uint8_t> file = image_bytes();
    std::vector<long> packets(256, 0);
    size_t at = 128;
    for (int row = 0; row < 200; ++row)
        for (int decoded = 0; decoded < 250;) {
            const uint8_t b = file[at++];
            if ((b & 0xC0) == 0xC0) {
                ++packets[file[at++]];
                decoded += b & 0x3F;
            } else {
                ++packets[b];
                ++decoded;
            }
        }
    EXPECT_EQ(counts_in(read("given.pro")), packets);
}

TEST_F(HandOff, SecondHandOffNeedsANewFragment)
{
    categoriser(ANSWER);
    const RunResult r = run("", "map.pcx 0 0 1 P", START + MARK + "key F5\n" + PAUSE + "key F5\n" + settled("text again.txt") + END);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(calls(), 1);
    EXPECT_NE(read("again.txt").find("\nНадо выбрать фрагмент !!!\n"), std::string::npos) << read("again.txt");
}

TEST_F(HandOff, ModeLettersSwitchTheOutsideStepsOff)
{
    struct Case {
        const char* mode;
        bool writes_and_runs;
    };
    for (const Case& c : {Case{"C", false}, Case{"D", false}, Case{"P", true}, Case{"p", true}}) {
        std::filesystem::remove(folder / "tavro.pro");
        std::filesystem::remove(folder / "calls.txt");
        categoriser(ANSWER);
        // The answer of an earlier run, which C opens the editor on.
        std::string earlier = "1\r\n10 20 30\r\n";
        for (int i = 0; i < 256; ++i)
            earlier += "1\r\n";
        write("tavro.pr1", earlier);
        // Where the editor opens (C, and a lower-case letter), Esc leaves it.
        const std::string mode = c.mode;
        const std::string editor_exit = mode == "C" || mode == "p" ? "key Esc\n" : "";
        const RunResult r = run("", std::string("map.pcx 0 0 1 ") + c.mode,
                                START + MARK + "key F5\n" + PAUSE + editor_exit + PAUSE + "key F5\n" + settled("text second.txt") + END);
        EXPECT_EQ(r.status, 0) << c.mode << r.err;
        EXPECT_EQ(std::filesystem::exists(folder / "tavro.pro"), c.writes_and_runs) << c.mode;
        EXPECT_EQ(calls(), c.writes_and_runs ? 1 : 0) << c.mode;
        // Every mode resets the fragment count: the second F5 is refused.
        EXPECT_NE(read("second.txt").find("Надо выбрать фрагмент !!!"), std::string::npos) << c.mode;
    }
}

TEST_F(HandOff, WithoutTheCategoriserAMissingEmptyOrCutShortAnswerIsNotOpened)
{
    // The editor would show the configured count of black categories, or the
    // categories a cut-short answer lacks black and every index it lacks in
    // the first, and F10 would write that into the image.
    struct Case {
        const char* what;
        std::optional<std::string> answer;  // tavro.pr1 left by an earlier run, if any
    };
    const Case cases[] = {
        {"three categories promised, one colour line given", "3\r\n10 20 30\r\n"},
        {"no tavro.pr1 at all", std::nullopt},
        {"an empty tavro.pr1", ""},
    };
    const std::string image = read("map.pcx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("map.pcx", image);
        std::filesystem::remove(folder / "tavronew.etl");
        std::filesystem::remove(folder / "tavro.pr1");
        if (c.answer)
            write("tavro.pr1", *c.answer);
        const RunResult r = run("", "map.pcx 0 0 1 C", START + MARK + "key F5\n" + PAUSE + "key F10\n" +
                                                         settled("text refused.txt") + END);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(read("refused.txt").find("\nКлассификатор не записал tavro.pr1\n" + LEGEND_TEXT + "\n"),
                  std::string::npos)
            << read("refused.txt");
        EXPECT_TRUE(read("map.pcx") == image);
        EXPECT_FALSE(std::filesystem::exists(folder / "tavronew.etl"));
    }
}

// The command line of the desktop entry, as a file manager runs it on an
// image given by its full name: the Exec key with %f replaced.
std::string desktop_command(const std::string& image)
{
    std::ifstream entry(TAVRO_DESKTOP_ENTRY);
    std::string line;
    while (std::getline(entry, line)) {
        if (line.rfind("Exec=", 0) != 0)
            continue;
        std::string command = line.substr(5);
        const size_t file = command.find("%f");
        if (file != std::string::npos)
            command.replace(file, 2, "'" + image + "'");
        if (command.rfind("tavro ", 0) == 0)
            command.replace(0, 5, "'" TAVRO_PROGRAM "'");
        return command;
    }
    return "";
}

TEST_F(HandOff, OpenedThroughTheDesktopEntryItWorksInTheImagesFolder)
{
    // The file manager's folder holds a tavro.cfg of its own, which must not
    // be read; the image's folder holds the one that is, and the categoriser
    // that F5 runs from the working folder.
    std::filesystem::create_directory(folder / "maps");
    std::filesystem::rename(folder / "map.pcx", folder / "maps" / "map.pcx");
    write("tavro.cfg", utf8_to_cp866("[Начальное колич. классов]\r\n7\r\n"));
    write("maps/tavro.cfg", utf8_to_cp866("[Начальное колич. классов]\r\n5\r\n"));
    write("maps/tavro.exe", "#!/bin/sh\n" + ANSWER + "\n");
    chmod((folder / "maps" / "tavro.exe").c_str(), 0755);
    const std::string command = desktop_command((folder / "maps" / "map.pcx").string());
    ASSERT_NE(command, "") << "no Exec line in " << TAVRO_DESKTOP_ENTRY;

    write("input.txt", START + MARK + "key F5\n" + PAUSE + "key Esc\n" + PAUSE + END);
    const RunResult r = execute("env -u DISPLAY -u WAYLAND_DISPLAY TAVRO_INPUT=input.txt " + command);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    EXPECT_EQ(read("maps/tavro.pro").substr(0, 3), "5\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "maps" / "tavro.pr1"));
    for (const char* name : {"tavro.pro", "tavro.pr1", "tavronew.etl"})
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
}

TEST_F(HandOff, FailingCategoriserIsReportedAndTheFragmentKept)
{
    struct Case {
        const char* what;
        std::string ending;
        std::string message;
    };
    const Case cases[] = {
        {"non-zero status", "exit 4", "Классификатор не сработал: код 4"},
        {"killed", "kill -9 $$", "Классификатор не сработал: код 137"},
        {"success without an answer", "exit 0", "Классификатор не записал tavro.pr1"},
        {"success leaving the last answer as it was", "exit 0", "Классификатор не записал tavro.pr1"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder / "calls.txt");
        std::filesystem::remove(folder / "tavro.pr1");
        if (std::string(c.what).find("last answer") != std::string::npos)
            write("tavro.pr1", "1\r\n1 2 3\r\n");
        categoriser(c.ending);
        const RunResult r = run("", "map.pcx", START + MARK + "key F5\n" + settled("text failed.txt") + "key F5\n" + PAUSE + END);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        const std::string text = read("failed.txt");
        EXPECT_NE(text.find("\n" + c.message + "\n" + LEGEND_TEXT + "\n"), std::string::npos) << c.what << text;
        EXPECT_EQ(text.find("Готово !"), std::string::npos) << c.what;
        EXPECT_EQ(calls(), 2) << c.what;  // the same fragment could be handed over again
    }
}

TEST_F(HandOff, CategoriserThatCannotStartOrAFileThatCannotBeWritten)
{
    write("tavro.exe", "not a program");  // a file, but nothing that runs
    RunResult r = run("", "map.pcx", START + MARK + "key F5\n" + settled("text failed.txt") + END);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read("failed.txt").find("\nКлассификатор не запускается\n" + LEGEND_TEXT), std::string::npos)
        << read("failed.txt");

    categoriser("exit 0");
    std::filesystem::remove(folder / "tavro.pro");
    std::filesystem::create_directory(folder / "tavro.pro");  // cannot be created as a file
    r = run("", "map.pcx", START + MARK + "key F5\n" + settled("text failed.txt") + END);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read("failed.txt").find("\nНе записан файл tavro.pro\n" + LEGEND_TEXT), std::string::npos)
        << read("failed.txt");
    EXPECT_EQ(calls(), 0);
}

TEST_F(HandOff, TenthAndEleventhFragments)
{
    std::string marks;
    for (int i = 0; i < 10; ++i)
        marks += MARK;
    const RunResult r = run("", "map.pcx", START + marks + settled("text tenth.txt") + MARK + settled("text eleventh.txt") + END);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read("tenth.txt").find("номер:10\nГотово.\n"), std::string::npos) << read("tenth.txt");
    EXPECT_NE(read("eleventh.txt").find("номер:11\nБольше, чем 10 не помещается\n"), std::string::npos)
        << read("eleventh.txt");
}

TEST_F(HandOff, ImageThatCannotBeReopenedEndsTheRunInOrder)
{
    categoriser("rm map.pcx");  // the image is gone when the hand-off returns
    const RunResult r = run("", "map.pcx 0 0 1 P", START + MARK + "key F5\n" + settled("text gone.txt") + "key Enter\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(read("gone.txt").find("\nНе открывается map.pcx\nЗакончить любой клавишей ...\n"), std::string::npos)
        << read("gone.txt");
}
