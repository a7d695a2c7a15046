// tavro-series against the importer and exporter run by hand: the same files byte for
// byte, whatever the number of jobs; a broken sheet costs only itself; a second run skips
// what is complete; a signal leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <thread>

#include "case_name.h"
#include "program_runner.h"
#include "scan_fixtures.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A printed sheet: cyan, then magenta dots on paper, a halftone screen of period 4 at 45°
// (each pixel's ink share from 4 x 4 samples), which --descreen takes out and whose dots
// --clean joins; `seed` moves the screen and the border between the inks.
ScanPicture printed(int width, int height, int seed)
{
    ScanPicture picture;
    picture.width = width;
    picture.height = height;
    const double turn = std::numbers::sqrt2 / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int inked = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + seed + (sx + 0.5) / 4;
                    const double py = y + (sy + 0.5) / 4;
                    const double u = (px + py) * turn / 4;
                    const double v = (py - px) * turn / 4;
                    const double du = u - std::round(u);
                    const double dv = v - std::round(v);
                    inked += du * du + dv * dv < 0.35 / std::numbers::pi;
                }
            const bool cyan = x < width / 2 + seed;
            const std::array<int, 3> ink = cyan ? std::array{0, 160, 230} : std::array{220, 30, 130};
            const std::array<int, 3> paper = {250, 248, 240};
            Rgba colour{0, 0, 0, 255};
            for (size_t c = 0; c < 3; ++c)
                colour[c] = static_cast<uint8_t>((paper[c] * (16 - inked) + ink[c] * inked + 8) / 16);
            picture.index.push_back(static_cast<int>(picture.colours.size()));
            picture.colours.push_back(colour);
        }
    return picture;
}

// A result of four categories, palette index i in category i % 4 + 1, as tavro.exe writes it.
std::string four_categories()
{
    std::string text = "4\r\n";
    for (const char* colour : {"10.000000 20.000000 30.000000", "200.000000 0.000000 0.000000",
                               "0.000000 200.000000 0.000000", "0.000000 0.000000 200.000000"})
        text += std::string(colour) + "\r\n";
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i % 4 + 1) + "\r\n";
    return text;
}

const char* const MARKER = "tavro-series.done";

// "sK.png", appended piece by piece: GCC 12 takes "s" + to_string() for an overlapping copy.
std::string sheet_png(int k)
{
    std::string name = "s";
    name += std::to_string(k);
    name += ".png";
    return name;
}

class Series : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_TRUE(write_png_scan(path("ref.png"), sweep(64, 48, 0), {}));
        ASSERT_EQ(execute("'" TAVRO_IMPORT "' --quiet ref.png ref.pcx").status, 0);
        write("tavro.pr1", four_categories());
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(write_png_scan(path(sheet_png(k)), sweep(40 + 8 * k, 30, 5 * k), {}));
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    RunResult series(const std::string& arguments) const
    {
        return execute("'" TAVRO_SERIES "' --palette ref.pcx --result tavro.pr1 " + arguments);
    }

    // Every file under `dir` by its path there, with its bytes; the marker aside.
    std::map<std::string, std::string> tree(const std::string& dir) const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder / dir))
            if (entry.is_regular_file() && entry.path().filename() != MARKER)
                files[fs::relative(entry.path(), folder / dir).string()] = slurp(entry.path());
        return files;
    }

    // Each file's modification time, to the nanosecond.
    std::map<std::string, std::pair<long, long>> times(const std::string& dir) const
    {
        std::map<std::string, std::pair<long, long>> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder / dir)) {
            struct stat status {};
            ::stat(entry.path().c_str(), &status);
            found[fs::relative(entry.path(), folder / dir).string()] = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
        }
        return found;
    }
};

// The options tavro-series passes through, and the runs by hand they stand for.
struct PassedThrough {
    const char* name;
    const char* series;    // tavro-series' own options
    const char* import;    // tavro-import's, by hand (after --palette ref.pcx)
    const char* exporter;  // tavro-export's, by hand (after --result tavro.pr1)
    size_t files;          // a sheet's files: its PCX and those in its folder
    bool printed;          // halftone sheets (and their reference imported with --descreen)
};

void PrintTo(const PassedThrough& c, std::ostream* out) { *out << c.name; }

class SeriesPassingThrough : public Series, public testing::WithParamInterface<PassedThrough> {
protected:
    // The sheet imported and exported by hand into `dir`, as tavro-series is meant to do it.
    void by_hand(const std::string& dir, const std::string& sheet, const std::string& import,
                 const std::string& exporter) const
    {
        fs::create_directories(folder / dir);
        RunResult r = execute("'" TAVRO_IMPORT "' --quiet --palette ref.pcx " + import + " " + sheet + ".png " + dir + "/" +
                              sheet + ".pcx");
        ASSERT_EQ(r.status, 0) << r.err;
        r = execute("'" TAVRO_EXPORT "' --quiet --result tavro.pr1 " + exporter + " --out " + dir + "/" + sheet +
                    "-categories " + dir + "/" + sheet + ".pcx");
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_P(SeriesPassingThrough, GivesTheFilesOfRunsByHandWhateverTheNumberOfJobs)
{
    const PassedThrough& row = GetParam();
    if (row.printed) {
        ASSERT_TRUE(write_png_scan(path("ref.png"), printed(128, 96, 0), {}));
        ASSERT_EQ(execute("'" TAVRO_IMPORT "' --quiet --descreen ref.png ref.pcx").status, 0);
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(write_png_scan(path(sheet_png(k)), printed(80 + 8 * k, 72, k), {}));
    }
    for (const std::string sheet : {"s1", "s2", "s3"})
        by_hand("hand", sheet, row.import, row.exporter);
    const auto hand = tree("hand");
    ASSERT_EQ(hand.size(), 3u * row.files);
    // Each option passed through changes these sheets' files, so that one left out shows.
    if (*row.import) {
        by_hand("bare", "s1", "", row.exporter);
        EXPECT_TRUE(tree("bare").at("s1.pcx") != hand.at("s1.pcx")) << row.import << " changes nothing here";
    }
    if (*row.exporter) {
        fs::create_directories(folder / "bare-export");
        ASSERT_EQ(execute("'" TAVRO_EXPORT "' --quiet --result tavro.pr1 --out bare-export hand/s1.pcx").status, 0);
        std::map<std::string, std::string> exported;
        for (const auto& [name, bytes] : hand)
            if (name.starts_with("s1-categories/"))
                exported[name.substr(14)] = bytes;
        EXPECT_FALSE(tree("bare-export") == exported) << row.exporter << " changes nothing here";
    }
    for (const std::string jobs : {"1", "3"}) {
        const RunResult r = series(std::string(row.series) + " --jobs " + jobs + " --out out" + jobs + " s1.png s2.png s3.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "tavro-series: листов 3: сделано 3, пропущено 0, не удалось 0\n");
        EXPECT_TRUE(tree("out" + jobs) == hand) << jobs << " jobs";
        for (const std::string sheet : {"s1", "s2", "s3"})
            EXPECT_TRUE(fs::exists(folder / ("out" + jobs) / (sheet + "-categories") / MARKER)) << sheet;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SeriesPassingThrough, testing::ValuesIn(std::vector<PassedThrough>{
    // a PCX and 11 files (4 categories) a sheet
    {"ColoursFromAndTiff", "--colours-from ref.pcx --tiff", "", "--colours-from ref.pcx --tiff", 12, false},
    {"DescreenAndClean", "--descreen --clean", "--descreen", "--clean", 8, true},
}), case_name<PassedThrough>);

TEST_F(Series, BrokenSheetLeavesNoneOfItsFilesAndStopsNoOther)
{
    write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'));
    const RunResult r = series("--quiet --jobs 2 --out out s1.png broken.png s2.png s3.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavro-series: broken.png: tavro-import: broken.png: PNG обрезан или повреждён (файл обрывается)\n"
                     "tavro-series: broken.png: лист не сделан: tavro-import закончил с кодом 2\n"
                     "tavro-series: листов 4: сделано 3, пропущено 0, не удалось 1\n");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"s1.pcx", "s1-categories", "s2.pcx", "s2-categories", "s3.pcx",
                                            "s3-categories"}));
    // A sheet the exporter refuses (its PCX made, then no folder): nothing of it stays either.
    write("tavro.pr1", "0\r\n");
    const RunResult refused = series("--quiet --out other s1.png");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("tavro-series: s1.png: tavro-export: "), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::is_empty(folder / "other"));
}

TEST_F(Series, SecondRunSkipsCompleteSheetsAndRedoesWhatIsNewerOrForced)
{
    ASSERT_EQ(series("--quiet --out out s1.png s2.png s3.png").status, 0);
    const auto first = times("out");
    RunResult r = series("--out out s1.png s2.png s3.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tavro-series: листов 3: сделано 0, пропущено 3, не удалось 0\n");
    EXPECT_EQ(times("out"), first);

    // s2's scan changed after its run; s3's folder lost its marker (a run cut short).
    const struct timespec later[2] = {{0, UTIME_OMIT}, {first.at("s2.pcx").first + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("s2.png").c_str(), later, 0), 0);
    fs::remove(folder / "out/s3-categories" / MARKER);
    r = series("--out out s1.png s2.png s3.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tavro-series: листов 3: сделано 2, пропущено 1, не удалось 0\n");
    const auto second = times("out");
    EXPECT_EQ(second.at("s1.pcx"), first.at("s1.pcx"));
    EXPECT_NE(second.at("s2.pcx"), first.at("s2.pcx"));
    EXPECT_NE(second.at("s3.pcx"), first.at("s3.pcx"));

    // Other options than the run that made them: not the same outputs.
    r = series("--svg --out out s1.png");
    EXPECT_EQ(r.err, "tavro-series: листов 1: сделано 1, пропущено 0, не удалось 0\n");
    r = series("--svg --force --out out s1.png");
    EXPECT_EQ(r.err, "tavro-series: листов 1: сделано 1, пропущено 0, не удалось 0\n");
}

TEST_F(Series, SignalEndsEveryChildAndLeavesNoTemporaryFile)
{
    // Sheets large enough that the run lasts while the test looks.
    std::vector<std::string> arguments = {TAVRO_SERIES, "--quiet", "--jobs", "2", "--palette", "ref.pcx",
                                          "--result", "tavro.pr1", "--out", "out"};
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "big" + std::to_string(k) + ".png";
        ASSERT_TRUE(write_png_scan(path(name), sweep(1800, 1200, k), {}));
        arguments.push_back(name);
    }
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (chdir(folder.c_str()) == 0)
            execv(TAVRO_SERIES, argv.data());
        _exit(127);
    }
    // Once a temporary PCX is there, the children are at work.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    bool working = false;
    while (!working && std::chrono::steady_clock::now() < give_up) {
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(folder / "out", code))
            working = working || entry.path().filename().string().starts_with("big1.pcx.");
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(working);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    // Only complete sheets remain, and nothing else at all.
    std::string left;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) {
        const std::string name = fs::relative(entry.path(), folder / "out").string();
        const std::string sheet = name.substr(0, 4);
        if (!fs::exists(folder / "out" / (sheet + "-categories") / MARKER) || name.find(".png.") != std::string::npos ||
            name.find(".pcx.") != std::string::npos)
            left += name + "\n";
    }
    EXPECT_EQ(left, "");
}

TEST_F(Series, OnATerminalOneBarCountsTheSheets)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, STDERR_FILENO);
        if (chdir(folder.c_str()) == 0)
            execl(TAVRO_SERIES, TAVRO_SERIES, "--jobs", "1", "--palette", "ref.pcx", "--result", "tavro.pr1", "--out",
                  "out", "s1.png", "s2.png", nullptr);
        _exit(127);
    }
    close(slave);
    std::string shown;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        char bytes[4096];
        ssize_t got = 0;
        if (poll(&ready, 1, 20000) <= 0 || (got = ::read(master, bytes, sizeof bytes)) <= 0)
            break;  // EIO once the run has closed its side
        shown.append(bytes, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.rfind("\rЛисты [", 0), 0u) << shown;
    EXPECT_NE(shown.find("] 100 %  2 из 2\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("tavro-series: листов 2: сделано 2, пропущено 0, не удалось 0\r\n"), std::string::npos)
        << shown;
}

// tavro-series copied beside stand-ins for the programs it runs, which it takes before
// those in PATH; each stand-in notes its arguments and ends as told.
class SeriesWithStandIns : public Series {
protected:
    void stand_in(const std::string& name, const std::string& body) const
    {
        fs::create_directories(folder / "bin");
        write("bin/" + name, "#!/bin/sh\necho \"$*\" >> '" + path("calls.txt") + "'\n" + body + "\n");
        fs::permissions(folder / "bin" / name, fs::perms::owner_all);
    }
    RunResult copied_series(const std::string& arguments) const
    {
        fs::copy_file(TAVRO_SERIES, folder / "bin/tavro-series", fs::copy_options::overwrite_existing);
        return execute("bin/tavro-series --palette ref.pcx --result tavro.pr1 " + arguments);
    }
};

TEST_F(SeriesWithStandIns, ProgramThatRefusesItsCommandLineStartsNoFurtherSheet)
{
    stand_in("tavro-import", "echo 'tavro-import: неизвестный ключ --descreen' >&2; exit 1");
    stand_in("tavro-export", "exit 0");
    const RunResult r = copied_series("--jobs 1 --descreen --out out s1.png s2.png s3.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavro-series: s1.png: tavro-import: неизвестный ключ --descreen\n"
                     "tavro-series: s1.png: лист не сделан: tavro-import закончил с кодом 1\n"
                     "tavro-series: остальные листы не начаты: программа не приняла командную строку\n"
                     "tavro-series: листов 3: сделано 0, пропущено 0, не удалось 1, не начато 2\n");
    EXPECT_EQ(read("calls.txt"), "--quiet --palette ref.pcx --descreen -- s1.png out/s1.pcx\n");
}

TEST_F(SeriesWithStandIns, ChildEndedBySignalFailsItsSheetOnly)
{
    stand_in("tavro-import", "case \"$*\" in *s2.png*) kill -KILL $$ ;; esac; : > \"$6\"");
    stand_in("tavro-export", "mkdir -p \"$7\"");
    const RunResult r = copied_series("--quiet --jobs 2 --clean --gpkg --out out s1.png s2.png s3.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavro-series: s2.png: лист не сделан: tavro-import прерван сигналом 9 (KILL)\n"
                     "tavro-series: листов 3: сделано 2, пропущено 0, не удалось 1\n");
    EXPECT_TRUE(fs::exists(folder / "out/s1-categories" / MARKER));
    EXPECT_FALSE(fs::exists(folder / "out/s2.pcx"));
    // The exporter's options in the order it is given them.
    EXPECT_NE(read("calls.txt").find("--quiet --result tavro.pr1 --clean --gpkg --out out/s1-categories -- out/s1.pcx\n"),
              std::string::npos) << read("calls.txt");
}

// The jobs are cores: while sheets wait, each program runs on one thread; the last
// sheets, which nothing follows, share every core (TAVRO_THREADS, which the programs'
// passes keep to). The shares that do not depend on which child ends first.
TEST_F(SeriesWithStandIns, GivesEachProgramItsShareOfTheCores)
{
    stand_in("tavro-import", "echo \"import $5 $TAVRO_THREADS\" >> threads.txt; : > \"$6\"");
    stand_in("tavro-export", "echo \"export $7 $TAVRO_THREADS\" >> threads.txt; mkdir -p \"$5\"");
    for (const char* extra : {"s4.png", "s5.png"})
        fs::copy_file(folder / "s1.png", folder / extra);
    struct Case {
        const char* arguments;
        std::vector<std::string> expected; // lines of threads.txt that must be there
        size_t lines;
    };
    const Case cases[] = {
        {"--jobs 1 s1.png s2.png s3.png",
         {"import s1.png 1", "import s2.png 1", "import s3.png 1", "export out/s1.pcx 1", "export out/s3.pcx 1"}, 6},
        // Three sheets on six cores start at once: 6 / 3, 6 / 2, 6 / 1; nothing waits
        // when they export.
        {"--jobs 6 s1.png s2.png s3.png",
         {"import s1.png 2", "import s2.png 3", "import s3.png 6", "export out/s1.pcx 6", "export out/s2.pcx 6",
          "export out/s3.pcx 6"}, 6},
        // Five on four: one thread each while a sheet waits, then 4 / 2 and the last alone.
        {"--jobs 4 s1.png s2.png s3.png s4.png s5.png",
         {"import s1.png 1", "import s2.png 1", "import s3.png 1", "import s4.png 2", "import s5.png 4",
          "export out/s5.pcx 4"}, 10},
    };
    for (const Case& c : cases) {
        fs::remove(folder / "threads.txt");
        fs::remove_all(folder / "out");
        const RunResult r = copied_series(std::string("--quiet --out out ") + c.arguments);
        ASSERT_EQ(r.status, 0) << c.arguments << ": " << r.err;
        const std::string threads = read("threads.txt");
        EXPECT_EQ(static_cast<size_t>(std::count(threads.begin(), threads.end(), '\n')), c.lines) << threads;
        for (const std::string& line : c.expected)
            EXPECT_NE(threads.find(line + "\n"), std::string::npos) << c.arguments << ": no line «" << line << "» in\n"
                                                                   << threads;
    }
}

struct WrongLine {
    const char* name;
    const char* arguments;
    const char* message;
};

void PrintTo(const WrongLine& c, std::ostream* out) { *out << c.name; }

class WrongSeriesLines : public Series, public testing::WithParamInterface<WrongLine> {};

TEST_P(WrongSeriesLines, SayOneLineAndEndWithStatusOne)
{
    const RunResult r = execute(std::string("'" TAVRO_SERIES "' ") + GetParam().arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("tavro-series: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, WrongSeriesLines, testing::ValuesIn(std::vector<WrongLine>{
    {"NoPalette", "--result tavro.pr1 s1.png", "не задан образец палитры --palette (см. tavro-series --help)"},
    {"NoResult", "--palette ref.pcx s1.png", "не задан результат классификации --result (см. tavro-series --help)"},
    {"NoSheets", "--palette ref.pcx --result tavro.pr1", "не заданы листы (см. tavro-series --help)"},
    {"JobsZero", "--jobs 0 --palette ref.pcx --result tavro.pr1 s1.png", "--jobs 0: нужно целое число от 1 до 1024"},
    {"SameNames", "--palette ref.pcx --result tavro.pr1 s1.png sub/s1.tif",
     "два листа с одним именем s1: их файлы совпали бы (см. tavro-series --help)"},
    {"EmptySheetName", "--palette ref.pcx --result tavro.pr1 s1.png ''", "пустое имя листа (см. tavro-series --help)"},
    {"SheetOverTheReference", "--palette ref.pcx --result tavro.pr1 --colours-from ref.pcx s1.png ref.png",
     "ref.png: лист записал бы ./ref.pcx поверх ref.pcx: нужна другая папка --out"},
}), case_name<WrongLine>);

}  // namespace
