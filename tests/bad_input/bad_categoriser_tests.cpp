// The categoriser F5 runs: tavro.exe of the current folder first, else the
// one beside the program; missing, failing, crashing, or ending well without
// an answer. Stand-ins are small shell scripts in the scratch folder.
//
// Also tested elsewhere: HandOff.FailingCategoriserIsReportedAndTheFragmentKept and
// HandOff.CategoriserThatCannotStartOrAFileThatCannotBeWritten (tests/analysis).
#include <gtest/gtest.h>

#include "bad_input_run.h"

namespace {

// A result of three categories: index i in category i % 3 + 1.
const std::string THREE_CATEGORIES = [] {
    std::string text = "3\r\n40 80 120\r\n200 100 4\r\n12 250 64\r\n";
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i % 3 + 1) + "\r\n";
    return text;
}();

// The editor's legend; the swatch panels cover its end.
const std::string EDITOR_LEGEND = "Редактировать цвета";

enum class Setup {
    script,          // ./tavro.exe is a shell script ending with `ending`
    not_executable,  // ./tavro.exe is a file that cannot be run
    folder,          // ./tavro.exe is a folder: passed over
    none,            // nothing here: the one beside the program runs
    none_anywhere,   // nothing here, and the program is a copy alone in its folder
};

struct CategoriserCase {
    const char* name;
    Setup setup;
    std::string ending;
    std::string message;  // row 24 after F5; empty: the editor opens instead
    bool old_answer = false;  // a tavro.pr1 of an earlier hand-off is there
    std::string configuration = {};  // tavro.cfg, when not empty
    std::string handed = "80";       // line 1 of tavro.pro
};

// tavro.cfg asking for a category count the categoriser cannot give.
std::string asking_for(const char* count) { return cp866("[Начальное колич. классов]\r\n") + count + "\r\n"; }

void PrintTo(const CategoriserCase& c, std::ostream* out) { *out << c.name; }

// The scripts that fail write a whole result first: a result left by a
// failed run is not opened.
const CategoriserCase CASES[] = {
    {"TakenFromTheCurrentFolderFirst", Setup::script, "cp result.pr1 tavro.pr1", ""},
    {"NoneHereTheOneBesideTheProgramRuns", Setup::none, "", ""},
    {"AFolderOfThatNameIsPassedOver", Setup::folder, "", ""},
    // tavro.pro's line 1 says 32767 or -32768; the categoriser keeps to 1..80.
    {"AskedForFarTooManyCategories", Setup::none, "", "", false, asking_for("100000"), "32767"},
    {"AskedForANegativeNumberOfCategories", Setup::none, "", "", false, asking_for("-100000"), "-32768"},
    {"MissingEverywhere", Setup::none_anywhere, "", "Классификатор не запускается"},
    {"NotAProgram", Setup::not_executable, "", "Классификатор не запускается"},
    {"ExitsWithOne", Setup::script, "cp result.pr1 tavro.pr1\nexit 1", "Классификатор не сработал: код 1"},
    {"ExitsWith255", Setup::script, "cp result.pr1 tavro.pr1\nexit 255", "Классификатор не сработал: код 255"},
    {"KillsItselfWithSigsegv", Setup::script, "cp result.pr1 tavro.pr1\nkill -SEGV $$",
     "Классификатор не сработал: код 139"},
    {"KillsItselfWithAbort", Setup::script, "cp result.pr1 tavro.pr1\nkill -ABRT $$",
     "Классификатор не сработал: код 134"},
    {"KilledOutright", Setup::script, "cp result.pr1 tavro.pr1\nkill -KILL $$", "Классификатор не сработал: код 137"},
    // Status 0 without a new tavro.pr1: the editor would open on an old
    // answer, or on none.
    {"EndsWellWithoutAnAnswer", Setup::script, "exit 0", "Классификатор не записал tavro.pr1"},
    {"EndsWellLeavingTheOldAnswer", Setup::script, "exit 0", "Классификатор не записал tavro.pr1", true},
    {"EndsWellWithAnEmptyAnswer", Setup::script, ": > tavro.pr1\nexit 0", "Классификатор не записал tavro.pr1"},
    // An answer that ends before the N colour lines and 256 category lines
    // its count promises is no answer either: the editor would open on
    // black categories, or on indices all in the first one.
    {"EndsWellWithAnAnswerCutShortAmongTheColours", Setup::script, "head -n 2 result.pr1 > tavro.pr1",
     "Классификатор не записал tavro.pr1"},
    {"EndsWellWithAnAnswerCutShortAmongTheCategories", Setup::script, "head -n 100 result.pr1 > tavro.pr1",
     "Классификатор не записал tavro.pr1"},
    {"EndsWellWithAnAnswerOneLineShort", Setup::script, "head -n 259 result.pr1 > tavro.pr1",
     "Классификатор не записал tavro.pr1"},
    {"EndsWellWithACountAndNoLineEnds", Setup::script, "printf '3 40 80 120 200 100 4' > tavro.pr1",
     "Классификатор не записал tavro.pr1"},
    // Line 1 says 100000: 32767 colour lines (the count held to 16 bits)
    // would have to come before the category lines.
    {"EndsWellWithACountFarBeyondItsLines", Setup::script, "sed 1s/3/100000/ result.pr1 > tavro.pr1",
     "Классификатор не записал tavro.pr1"},
};

class Categorisers : public BadInputRun {
protected:
    void SetUp() override
    {
        BadInputRun::SetUp();
        IndexedImage image = picture(200, 150, [](int x, int y) { return static_cast<uint8_t>((x * 3 + y) % 256); });
        for (size_t i = 0; i < 768; ++i)
            image.palette[i] = static_cast<uint8_t>(i * 7 % 256);
        ASSERT_TRUE(write_pcx_file((folder / "map.pcx").string(), image));
        write("result.pr1", THREE_CATEGORIES);
        write("tavro.etl", cp866("[Число классов]\r\n 2\r\n\r\n[RGB-координаты]\r\n100, 20, 252\r\n252, 252, 0\r\n"));
    }
};

class CategoriserRuns : public Categorisers, public testing::WithParamInterface<CategoriserCase> {};

TEST_P(CategoriserRuns, OpenTheEditorOnlyWhenTheyEndWell)
{
    const CategoriserCase& c = GetParam();
    std::string program = TAVRO_PROGRAM;
    if (c.old_answer)
        write("tavro.pr1", THREE_CATEGORIES);
    if (!c.configuration.empty())
        write("tavro.cfg", c.configuration);
    switch (c.setup) {
    case Setup::script:
        categoriser(c.ending);
        break;
    case Setup::not_executable:
        write("tavro.exe", "#!/bin/sh\nexit 0\n");
        chmod((folder / "tavro.exe").c_str(), 0644);
        break;
    case Setup::folder:
        std::filesystem::create_directory(folder / "tavro.exe");
        break;
    case Setup::none:
        break;
    case Setup::none_anywhere:
        std::filesystem::create_directory(folder / "alone");
        std::filesystem::copy_file(TAVRO_PROGRAM, folder / "alone" / "tavro");
        program = (folder / "alone" / "tavro").string();
        ASSERT_FALSE(std::filesystem::exists(folder / "alone" / "tavro.exe"));
        break;
    }
    const bool opens = c.message.empty();
    // F5; Esc in the editor if it opened; F5 again: refused after a hand-off,
    // the same fragment handed over again after a failure. Where the editor
    // must not open, F10 would have it write the palette into the image.
    const std::string editor_exit = "key " + std::string(opens ? "Esc" : "F10") + "\n" + SYNC;
    const std::string script = START + MARK + "key F5\n" + SYNC + "text first.txt\n" + editor_exit +
                               "text after.txt\nkey F5\n" + SYNC + "text again.txt\n" + END;
    const std::string image_before = read("map.pcx");
    const RunResult r = run("", "map.pcx", script, program);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string handed = read("tavro.pro");
    EXPECT_EQ(handed.substr(0, handed.find("\r\n")), c.handed);

    if (opens) {
        EXPECT_EQ(dump_line("first.txt", 24).rfind(EDITOR_LEGEND, 0), 0u) << dump_line("first.txt", 24);
        EXPECT_EQ(dump_line("after.txt", 23), "");
        EXPECT_EQ(dump_line("after.txt", 24), LEGEND_TEXT);
        EXPECT_EQ(dump_line("again.txt", 24), "Надо выбрать фрагмент !!!");
        // The answer the editor opened on: 1..80 categories.
        const std::string result = read("tavro.pr1");
        const int count = std::atoi(result.c_str());
        EXPECT_TRUE(count >= 1 && count <= 80) << result.substr(0, 20);
    } else {
        for (const char* dump : {"first.txt", "after.txt", "again.txt"}) {
            EXPECT_EQ(dump_line(dump, 23), c.message) << dump;
            EXPECT_EQ(dump_line(dump, 24), LEGEND_TEXT) << dump;
        }
        // Nothing written: the image as it was, no etalon file.
        EXPECT_TRUE(read("map.pcx") == image_before);
        EXPECT_FALSE(std::filesystem::exists(folder / "tavronew.etl"));
    }
    if (c.setup == Setup::script) {
        EXPECT_EQ(calls(), opens ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CategoriserRuns, testing::ValuesIn(CASES), case_name<CategoriserCase>);

}  // namespace
