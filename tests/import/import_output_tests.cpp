// What the importer's output promises beyond the format table: the same bytes from
// every run, palettes on the 6-bit grid whatever the number of colours, no dithering
// unless asked for, the widest image tavro takes, and a file that is either whole or
// absent: written beside its name and renamed, removed when a signal ends the run.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "import_runner.h"
#include "progress_bar.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A picture of many colours: a smooth sweep in 8 x 8 blocks of one colour each, with
// far more colours than a palette holds.
ScanPicture many_colours(int width = 160, int height = 96)
{
    ScanPicture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            picture.index.push_back(static_cast<int>(picture.colours.size()));
            const int bx = x / 8;
            const int by = y / 8;
            picture.colours.push_back({static_cast<uint8_t>(bx * 12 % 256), static_cast<uint8_t>(by * 21 % 256),
                                       static_cast<uint8_t>((bx * by * 7 + 40) % 256), 255});
        }
    return picture;
}

TEST_F(ImportRun, RepeatedRunsWriteTheSameBytes)
{
    ASSERT_TRUE(write_png_scan(path("scan.png"), many_colours(), {}));
    for (const std::string options : {"", "--dither ", "--colours 16 "}) {
        ASSERT_EQ(import(options + "scan.png first.pcx").status, 0);
        ASSERT_EQ(import(options + "scan.png second.pcx").status, 0);
        EXPECT_EQ(read_bytes(path("first.pcx")), read_bytes(path("second.pcx"))) << options;
    }
}

TEST_F(ImportRun, PalettesStayOnTheGridWithinTheColoursAsked)
{
    ASSERT_TRUE(write_png_scan(path("scan.png"), many_colours(), {}));
    for (const int colours : {2, 3, 16, 255, 256}) {
        ASSERT_EQ(import("--colours " + std::to_string(colours) + " scan.png out.pcx").status, 0);
        const PlainPcx file = pcx("out.pcx");
        ASSERT_TRUE(file.ok);
        std::set<std::array<uint8_t, 3>> used;
        for (const uint8_t index : file.pixels) {
            EXPECT_LT(index, colours);
            used.insert({file.palette[3u * index], file.palette[3u * index + 1], file.palette[3u * index + 2]});
        }
        std::set<uint8_t> used_indices(file.pixels.begin(), file.pixels.end());
        EXPECT_EQ(used.size(), used_indices.size()) << "used entries share a colour, " << colours;
        for (size_t i = 0; i < 768; ++i) {
            EXPECT_EQ(file.palette[i] % 4, 0) << "byte " << i;
            if (i >= static_cast<size_t>(colours) * 3) {
                EXPECT_EQ(file.palette[i], 0) << "byte " << i << " past " << colours << " colours";
            }
        }
    }
}

TEST_F(ImportRun, WithoutDitheringEachColourTakesOneEntry)
{
    // Far more colours than entries: every pixel of one source colour still gets the
    // one entry nearest to it, so each 8 x 8 block stays one index.
    const ScanPicture picture = many_colours();
    ASSERT_TRUE(write_png_scan(path("scan.png"), picture, {}));
    ASSERT_EQ(import("--colours 8 scan.png out.pcx").status, 0);
    const PlainPcx file = pcx("out.pcx");
    ASSERT_TRUE(file.ok);
    size_t split_blocks = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            split_blocks += file.pixels[static_cast<size_t>(y) * picture.width + x] !=
                            file.pixels[static_cast<size_t>(y / 8 * 8) * picture.width + x / 8 * 8];
    EXPECT_EQ(split_blocks, 0u);
}

TEST_F(ImportRun, TheWidestImageKeepsItsOddLineLengthAndOpensInTavro)
{
    // 32767 is the widest tavro takes; its even 32768 would not fit the signed field.
    ASSERT_TRUE(write_png_scan(path("scan.png"), known_picture(grid_colours(16), 32767, 2), {PNG_COLOR_TYPE_PALETTE, 4}));
    ASSERT_EQ(import("scan.png wide.pcx").status, 0);
    const std::vector<uint8_t> bytes = read_bytes(path("wide.pcx"));
    EXPECT_EQ(plain_word(bytes, 66), 32767);
    const PlainPcx file = plain_decode(bytes);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.width, 32767);
    const RunResult shown = run("", "wide.pcx", TAVRO_START + TAVRO_END);
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_EQ(shown.out.find("Что-то"), std::string::npos);
}

TEST_F(ImportRun, AnOldOutputIsReplacedWholeAndKeepsItsPermissions)
{
    ASSERT_TRUE(write_png_scan(path("scan.png"), known_picture(grid_colours(8)), {}));
    write("old.pcx", "old");
    fs::permissions(folder / "old.pcx", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write("target.pcx", "old");
    fs::create_symlink("target.pcx", folder / "link.pcx");

    ASSERT_EQ(import("scan.png old.pcx").status, 0);
    EXPECT_TRUE(pcx("old.pcx").ok);
    EXPECT_EQ(fs::status(folder / "old.pcx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A name that is a link has the file it points to replaced.
    ASSERT_EQ(import("scan.png link.pcx").status, 0);
    EXPECT_TRUE(fs::is_symlink(folder / "link.pcx"));
    EXPECT_TRUE(pcx("target.pcx").ok);
    EXPECT_EQ(names(), (std::set<std::string>{"scan.png", "old.pcx", "target.pcx", "link.pcx"}));
}

// The importer started by hand, so that the test can watch its folder and signal it.
pid_t start_import(const fs::path& folder, const std::vector<std::string>& arguments, int error_fd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(error_fd >= 0 ? error_fd : null, 2);
        std::vector<char*> argv = {const_cast<char*>("tavro-import")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TAVRO_IMPORT, argv.data());
        _exit(127);
    }
    return pid;
}

// The temporary file of an output named `name`, once it is there.
std::string temporary_of(const fs::path& folder, const std::string& name)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string found = entry.path().filename().string();
        if (found.starts_with(name + ".") && found.size() == name.size() + 7)
            return found;
    }
    return "";
}

class SignalledImports : public ImportRun, public testing::WithParamInterface<int> {};

TEST_P(SignalledImports, EndByTheSignalAndLeaveNoTemporaryFile)
{
    const int signal_number = GetParam();
    // Large enough that the run lasts while the test looks.
    ASSERT_TRUE(write_tiff_scan(path("scan.tif"), many_colours(3000, 2000), {}));
    const pid_t pid = start_import(folder, {"--quiet", "scan.tif", "out.pcx"});
    std::string temporary;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while ((temporary = temporary_of(folder, "out.pcx")).empty() && std::chrono::steady_clock::now() < give_up &&
           waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(temporary.empty()) << "no temporary file beside the output";
    // Until the rename the output's own name is not there.
    EXPECT_FALSE(fs::exists(folder / "out.pcx"));
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status) << " before the signal";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(names(), std::set<std::string>{"scan.tif"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledImports, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

// The output of a run with standard error on a terminal of its own.
std::string on_a_terminal(const fs::path& folder, const std::vector<std::string>& arguments, int& status)
{
    int master = -1;
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = start_import(folder, arguments, slave);
    close(slave);
    std::string output;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0)
            break;
        char bytes[4096];
        const ssize_t got = read(master, bytes, sizeof bytes);
        if (got <= 0)
            break; // EIO once the importer has closed its side
        output.append(bytes, static_cast<size_t>(got));
    }
    waitpid(pid, &status, 0);
    close(master);
    return output;
}

TEST_F(ImportRun, OnATerminalEachPassShowsItsProgressUnlessQuiet)
{
    ASSERT_TRUE(write_png_scan(path("scan.png"), many_colours(400, 300), {}));
    int status = -1;
    const std::string shown = on_a_terminal(folder, {"scan.png", "out.pcx"}, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    const size_t colours = shown.find("цвета  [");
    const size_t writing = shown.find("запись [");
    ASSERT_NE(colours, std::string::npos) << shown;
    ASSERT_NE(writing, std::string::npos) << shown;
    EXPECT_LT(colours, writing);
    EXPECT_NE(shown.find("[##############################] 100 %", colours), std::string::npos) << shown;
    EXPECT_NE(shown.find("Мпикс/с"), std::string::npos) << shown;
    EXPECT_TRUE(pcx("out.pcx").ok);

    EXPECT_EQ(on_a_terminal(folder, {"--quiet", "scan.png", "quiet.pcx"}, status), "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Errors are never quiet.
    const std::string error = on_a_terminal(folder, {"--quiet", "missing.png", "quiet.pcx"}, status);
    EXPECT_NE(error.find("tavro-import: missing.png: нет такого файла"), std::string::npos) << error;
}

TEST(ProgressBar, RedrawsAtMostTenTimesASecond)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressBar bar(true, out);
    bar.start("цвета ", int64_t{1} << 40, 100);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 350ms)
        bar.advance(1);
    bar.finish();
    std::rewind(out);
    int redraws = 0;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        redraws += c == '\r';
    std::fclose(out);
    // The first drawing, about three in 350 ms, and the last at 100 %.
    EXPECT_GE(redraws, 3);
    EXPECT_LE(redraws, 7);
}

TEST(ProgressBar, CountsThingsAndDrawsItselfAgainUnderALineBetween)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressBar bar(true, out);
    bar.start("Листы", 4, 0);
    bar.advance(1);
    bar.interrupt();
    std::fputs("a sheet's line\n", out);
    bar.resume();
    bar.advance(3);
    bar.finish();
    bar.resume();  // a finished bar stays finished
    std::rewind(out);
    std::string shown;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out))
        shown += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(shown, "\rЛисты [..............................]   0 %  0 из 4\n"
                     "a sheet's line\n"
                     "\rЛисты [#######.......................]  25 %  1 из 4"
                     "\rЛисты [##############################] 100 %  4 из 4\n");
}

TEST(ProgressBar, DisabledDrawsNothing)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressBar bar(false, out);
    bar.start("цвета ", 10, 10);
    bar.advance(5);
    bar.interrupt();
    bar.finish();
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

}  // namespace
