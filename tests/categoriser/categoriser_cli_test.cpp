/*
 * Tests the categoriser's result format, its command-line behaviour and the program itself, down
 * to the exact bytes and exit status. Tests that touch files build a histogram with the palette
 * helpers, write it into a scratch folder of their own and compare what is left there afterwards.
 * The command-line tests call the entry function in this process through run_cli and see its
 * status and error text. The program tests start the executable through a shell or fork and exec,
 * so they judge a raw wait status that must be decoded first.
 */
#include "broken_histograms.h"
#include "categoriser_cli.h"
#include "result_file.h"
#include "sample_images.h"
#include "test_palettes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

// Returns bare file names in sorted order, since directory iteration has no fixed order. Comparing
// the whole list with the expected names also exposes a leftover temporary file, which a check for
// single files would miss.
static std::vector<std::string> folder_listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct CliRun {
    int status = 0;
    std::string messages;
};

// The arguments hold only what follows the program name. The error stream is a string here, so a
// test can compare the messages without redirecting the process's own standard error.
static CliRun run_cli(const std::vector<std::string>& args)
{
    std::ostringstream err;
    CliRun run;
    run.status = run_categoriser(args, err);
    run.messages = err.str();
    return run;
}

static std::string repeated(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

TEST(ResultFile, LayoutIsTheCountTheColoursAndTheCategoriesWithCrLf)
{
    Categorisation result;
    result.count = 3;
    // The third colour exercises rounding to six decimals: 1e-7 becomes 0.000000 and 254.9999996
    // becomes 255.000000.
    result.colour = {{255, 0, 0}, {0.5, 127.25, 3}, {1e-7, 254.9999996, 100}};
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        // Cycles 1, 2, 3 over 256 entries: 85 full rounds cover indices 0..254, and index 255
        // gives 255 % 3 + 1 = 1, hence the single "1" that ends the expected text.
        result.category[i] = static_cast<int>(i % 3) + 1;
    }
    const std::string expected = "3\r\n"
                                 "255.000000 0.000000 0.000000\r\n"
                                 "0.500000 127.250000 3.000000\r\n"
                                 "0.000000 255.000000 100.000000\r\n" +
                                 repeated("1\r\n2\r\n3\r\n", 85) + "1\r\n";
    EXPECT_EQ(format_result_file(result), expected);
}

TEST(CategoriserCommandLine, WritesTheResultFileByteForByte)
{
    // Red three times as often as blue; the rest of the palette is blue with count 0.
    ScratchFolder folder;
    // The limit of 80 is far above the two distinct colours, so the expected count is 2. Index 0
    // is red and gets category 1; index 1 and the 254 filler entries are the same blue, which
    // makes 255 lines of "2".
    const HistogramInput input = palette_of({{252, 0, 0, 3}, {0, 0, 252, 1}}, 80, {0, 0, 252, 0});
    write_bytes(folder.path / "tavro.pro", histogram_text(input));
    const CliRun run = run_cli({(folder.path / "tavro.pro").string(), (folder.path / "tavro.pr1").string()});
    EXPECT_EQ(run.status, CATEGORISER_OK);
    EXPECT_EQ(run.messages, "");
    const std::string expected = "2\r\n"
                                 "252.000000 0.000000 0.000000\r\n"
                                 "0.000000 0.000000 252.000000\r\n"
                                 "1\r\n" +
                                 repeated("2\r\n", 255);
    EXPECT_EQ(read_bytes(folder.path / "tavro.pr1"), expected);
    // Only the input and the result may remain, so a temporary file left by a successful run fails
    // here.
    EXPECT_EQ(folder_listing(folder.path), (std::vector<std::string>{"tavro.pr1", "tavro.pro"}));
}

TEST(CategoriserCommandLine, RepeatedRunsGiveIdenticalBytesInTheReadersLayout)
{
    // Whole-picture counts of a sample map, as F5 before any fragment would hand them over.
    const IndexedImage map = make_map_image(320, 240, 9);
    HistogramInput input;
    input.category_limit = 80;
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        // Clearing the low two bits gives multiples of 4, as in random_palette: 255 becomes 252.
        // Counts start at 0 and stay there for indices that no pixel uses.
        input.entries[i] = {map.palette[i * 3] & 0xFC, map.palette[i * 3 + 1] & 0xFC, map.palette[i * 3 + 2] & 0xFC, 0};
    }
    for (const uint8_t index : map.pixels) {
        ++input.entries[index].count;
    }
    ScratchFolder folder;
    write_bytes(folder.path / "tavro.pro", histogram_text(input));
    const std::string pro = (folder.path / "tavro.pro").string();
    // Both runs must succeed before their files are compared: read_bytes returns an empty string
    // for a file it cannot open, so two missing results would count as identical.
    ASSERT_EQ(run_cli({pro, (folder.path / "first.pr1").string()}).status, CATEGORISER_OK);
    ASSERT_EQ(run_cli({pro, (folder.path / "second.pr1").string()}).status, CATEGORISER_OK);
    const std::string first = read_bytes(folder.path / "first.pr1");
    EXPECT_EQ(first, read_bytes(folder.path / "second.pr1"));

    // N, N colour lines of three numbers 0..255, 256 category numbers 1..N, each line
    // ended by CR LF and short enough for the reader's 78-character lines.
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits strictly on CR LF. A last line without its ending finds no further match and fails
    // the assertion, instead of being accepted as a shorter line.
    while (at < first.size()) {
        const size_t end = first.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(first.substr(at, end - at));
        ASSERT_LE(lines.back().size(), 78u);
        at = end + 2;
    }
    const int n = std::stoi(lines.at(0));
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 80);
    // One count line, n colour lines and 256 category lines make n + 257, for example 337 when n
    // is 80. This must hold before the loops below index into the lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 257);
    for (int k = 1; k <= n; ++k) {
        std::istringstream line(lines[static_cast<size_t>(k)]);
        double r = -1;
        double g = -1;
        double b = -1;
        ASSERT_TRUE(line >> r >> g >> b) << lines[static_cast<size_t>(k)];
        for (const double v : {r, g, b}) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 255.0);
        }
    }
    for (size_t i = 0; i < PALETTE_SIZE; ++i) {
        // The category of index i follows the count line and the n colour lines, so it stands at
        // position n + 1 + i.
        const int category = std::stoi(lines[static_cast<size_t>(n) + 1 + i]);
        EXPECT_GE(category, 1);
        EXPECT_LE(category, n);
    }
}

TEST(CategoriserCommandLine, EveryUnusableInputLeavesTheResultFileAsItWas)
{
    std::vector<BrokenHistogram> cases = broken_histograms();
    // A complete histogram followed by as many newlines as the size limit allows is over the limit
    // whatever its value, while the text at its start is still well formed.
    cases.push_back({"larger than any histogram file", histogram_text(random_palette(1, 80)) +
                                                           std::string(MAX_HISTOGRAM_FILE_SIZE, '\n'),
                     "larger than"});
    // This text could not come from the categoriser, so rewriting the result file in any way shows
    // up as a difference.
    const std::string old_result = "3\r\nsomething from an earlier run\r\n";
    for (const BrokenHistogram& c : cases) {
        ScratchFolder folder;
        write_bytes(folder.path / "tavro.pro", c.text);
        write_bytes(folder.path / "tavro.pr1", old_result);
        const CliRun run = run_cli({(folder.path / "tavro.pro").string(), (folder.path / "tavro.pr1").string()});
        EXPECT_EQ(run.status, CATEGORISER_BAD_INPUT) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(run.messages.rfind("tavro.exe: ", 0), 0u) << c.what << ": " << run.messages;
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.what << ": " << run.messages;
        EXPECT_EQ(read_bytes(folder.path / "tavro.pr1"), old_result) << c.what;
        EXPECT_EQ(folder_listing(folder.path), (std::vector<std::string>{"tavro.pr1", "tavro.pro"})) << c.what;
    }

    // No input file at all, and a folder in its place.
    for (const bool as_folder : {false, true}) {
        ScratchFolder folder;
        if (as_folder) {
            fs::create_directory(folder.path / "tavro.pro");
        }
        write_bytes(folder.path / "tavro.pr1", old_result);
        const CliRun run = run_cli({(folder.path / "tavro.pro").string(), (folder.path / "tavro.pr1").string()});
        EXPECT_EQ(run.status, CATEGORISER_BAD_INPUT) << as_folder;
        EXPECT_EQ(run.messages.rfind("tavro.exe: ", 0), 0u) << run.messages;
        EXPECT_NE(run.messages.find("tavro.pro"), std::string::npos) << run.messages;
        EXPECT_EQ(read_bytes(folder.path / "tavro.pr1"), old_result);
    }
}

TEST(CategoriserCommandLine, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothingBehind)
{
    ScratchFolder folder;
    // The input is a valid one, so the failures below can come only from the output side.
    write_bytes(folder.path / "tavro.pro", histogram_text(random_palette(2, 8)));
    const std::string pro = (folder.path / "tavro.pro").string();

    // A folder where the result file should be: the temporary file is written, the rename
    // fails, and the temporary file is removed again.
    fs::create_directory(folder.path / "tavro.pr1");
    const CliRun onto_folder = run_cli({pro, (folder.path / "tavro.pr1").string()});
    EXPECT_EQ(onto_folder.status, CATEGORISER_WRITE_FAILED);
    EXPECT_EQ(onto_folder.messages.rfind("tavro.exe: ", 0), 0u) << onto_folder.messages;
    EXPECT_TRUE(fs::is_directory(folder.path / "tavro.pr1"));
    EXPECT_EQ(folder_listing(folder.path), (std::vector<std::string>{"tavro.pr1", "tavro.pro"}));

    // Here the parent folder does not exist, so the run fails at creating a file, earlier than the
    // rename that fails above.
    const CliRun no_folder = run_cli({pro, (folder.path / "missing" / "tavro.pr1").string()});
    EXPECT_EQ(no_folder.status, CATEGORISER_WRITE_FAILED);
    EXPECT_NE(no_folder.messages.find("cannot create"), std::string::npos) << no_folder.messages;
}

TEST(CategoriserCommandLine, WrongArgumentCountsGetTheUsage)
{
    // The first element spells out its type because the braced lists after it give the compiler
    // nothing to deduce one from. The cases are none, one and three arguments, on both sides of
    // the two that are required.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"tavro.pro"}, {"tavro.pro", "tavro.pr1", "extra"}}) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.status, CATEGORISER_BAD_ARGUMENTS);
        EXPECT_EQ(run.messages.rfind("tavro.exe: usage:", 0), 0u) << run.messages;
    }
}

TEST(CategoriserCommandLine, InputPutRightIsNotedOnStandardErrorAndStillAnswered)
{
    ScratchFolder folder;
    // The limit must have two digits, because the replacement below cuts exactly two characters.
    // With a limit of 8 it would also remove the CR.
    HistogramInput input = random_palette(4, 80);
    // "80" on line 1 becomes "0": one category
    write_bytes(folder.path / "tavro.pro", std::string("0") + histogram_text(input).substr(2));
    const CliRun run = run_cli({(folder.path / "tavro.pro").string(), (folder.path / "tavro.pr1").string()});
    EXPECT_EQ(run.status, CATEGORISER_OK);
    EXPECT_EQ(run.messages.rfind("tavro.exe: ", 0), 0u) << run.messages;
    EXPECT_NE(run.messages.find("using 1"), std::string::npos) << run.messages;
    EXPECT_EQ(read_bytes(folder.path / "tavro.pr1").substr(0, 3), "1\r\n");
}

TEST(CategoriserProgram, RunsAsTheMainProgramStartsItAndReportsFailureInItsStatus)
{
    ScratchFolder folder;
    write_bytes(folder.path / "tavro.pro", histogram_text(random_palette(6, 16)));
    // Changing into the folder first lets the program be given bare file names. The single quotes
    // keep spaces in either path from splitting the command.
    const std::string command = "cd '" + folder.path.string() + "' && '" + TAVRO_EXE_PATH + "' tavro.pro tavro.pr1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CATEGORISER_OK);
    EXPECT_TRUE(fs::exists(folder.path / "tavro.pr1"));

    // Only one of the 256 palette entries is present, so the program has to refuse the file.
    write_bytes(folder.path / "tavro.pro", "16\r\n 1 2 3\r\n");
    const int refused = std::system((command + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), CATEGORISER_BAD_INPUT);
}

TEST(CategoriserProgram, HelpAndVersionAnswerOnStandardOutputWithStatusZero)
{
    ScratchFolder folder;
    // Both output streams go to one file, so stray error text would break the exact comparison
    // below. The order matters: 2>&1 has to follow the redirection to the file. The shell empties
    // the file on each call, so answers do not run together. ASSERT macros cannot be used here, as
    // they need a function returning void.
    const auto answer = [&](const std::string& option) {
        const fs::path out = folder.path / "out.txt";
        // Appended piece by piece: GCC 12 at -O3 takes "'" + std::string(...) for an
        // overlapping copy (-Wrestrict) and stops a Release build.
        std::string command = "'";
        command += TAVRO_EXE_PATH;
        command += "' " + option + " >'" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
        return read_bytes(out);
    };
    EXPECT_EQ(answer("--version"), "tavro.exe " TAVRO_VERSION "\n"
                                   "Copyright (C) 2026 Tavro\n"
                                   "Лицензия GPLv3+: GNU GPL версии 3 или новее <https://gnu.org/licenses/gpl.html>.\n"
                                   "Это свободная программа: её можно изменять и распространять.\n"
                                   "Нет никаких гарантий в пределах, допускаемых законом.\n");
    const std::string help = answer("--help");
    EXPECT_NE(help.find("usage: tavro.exe INPUT OUTPUT"), std::string::npos) << help;
    // Only as the one word of a command line: a histogram file of that name is still read.
    EXPECT_EQ(run_cli({"--version", "tavro.pr1"}).status, CATEGORISER_BAD_INPUT);
}

TEST(CategoriserProgram, KilledPartWayLeavesTheOldResultOrTheWholeNewOne)
{
    // Killed at any moment of its work, the categoriser leaves tavro.pr1 as
    // it was or as a complete answer, never part of one: the answer goes to
    // a temporary file that is renamed over the old one when complete.
    ScratchFolder folder;
    write_bytes(folder.path / "tavro.pro", histogram_text(random_palette(11, 80)));
    const std::string old_result = "3\r\nnot a result of this input\r\n";
    // Puts the old result back, starts the program as a child and returns its raw wait status. A
    // negative delay means that the child is left to finish.
    const auto run_killed_after = [&](std::chrono::microseconds delay) {
        write_bytes(folder.path / "tavro.pr1", old_result);
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder.path.c_str()) == 0)
                execl(TAVRO_EXE_PATH, "tavro.exe", "tavro.pro", "tavro.pr1", static_cast<char*>(nullptr));
            // Reached only if changing folder or starting the program failed. _exit skips
            // destructors and buffered output, so the child cannot remove the parent's scratch
            // folder or print the test's output twice.
            _exit(127);
        }
        if (delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        // Waiting here means that the folder is examined, and the next run started, only once this
        // child is gone.
        waitpid(child, &status, 0);
        return status;
    };

    const auto started = std::chrono::steady_clock::now();
    // The undisturbed run supplies both the time scale for the kills and the complete answer they
    // are compared with. A wait status of 0 means a normal exit with status 0.
    ASSERT_EQ(run_killed_after(std::chrono::microseconds(-1)), 0);
    const auto whole_run =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    const std::string answer = read_bytes(folder.path / "tavro.pr1");
    // If the two texts were equal, the loop below could not tell an untouched file from a replaced
    // one.
    ASSERT_NE(answer, old_result);

    // Kills spread over one and a half times a whole run, dense at its start,
    // so that the machine's speed does not decide how many land in the work.
    int killed = 0;
    constexpr int STEPS = 40;
    for (int step = 0; step <= STEPS; ++step) {
        // The delay grows with the square of the step. For a whole run of 8000 us, step 1 waits 7
        // us, step 20 waits 3000 and step 40 waits 12000. Steps 0 to 32 fall within the measured
        // time, 33 of 41. The multiplications must come first: dividing step * step by 1600 in
        // integers would give 0 for every step but the last.
        const auto delay = std::chrono::microseconds(whole_run * 3 / 2 * step * step / (STEPS * STEPS));
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
        const int status = run_killed_after(delay);
        // A child that finished before the signal has exited normally and is not counted.
        killed += WIFSIGNALED(status) ? 1 : 0;
        const std::string left = read_bytes(folder.path / "tavro.pr1");
        EXPECT_TRUE(left == old_result || left == answer) << left.substr(0, 200);
        // A kill that no handler can see may leave the temporary file of an
        // answer being written; it never takes the result's name.
        for (const std::string& name : folder_listing(folder.path))
            if (name != "tavro.pro" && name != "tavro.pr1") {
                EXPECT_EQ(name.rfind("tavro.pr1.", 0), 0u) << name;
                // Cleared after each step, so that a leftover found later belongs to the run just
                // killed. The loop walks a list of names taken beforehand, so removing files does
                // not disturb it.
                fs::remove(folder.path / name);
            }
    }
    // Most runs were really cut short, not finished before the kill.
    EXPECT_GT(killed, STEPS / 2);
}
