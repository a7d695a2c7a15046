// The load test: ten thousand random keys and mouse events, split over runs
// of the program in one folder on a copy of the sample map, with its
// configuration, etalons and the categoriser beside it, so that every run
// starts from the files the runs before it left. Each run must end as the
// manual says a scripted run ends (docs/manual/settings.md), and every file must stay readable by the
// program's own readers and agree with a plain reading of its layout.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "colour_files.h"
#include "event_mix.h"
#include "file_truths.h"
#include "histogram_file.h"
#include "image_file.h"
#include "pcx_kit.h"
#include "plain_pcx_decode.h"
#include "timed_run.h"
#include "walkthrough_run.h"

namespace {

constexpr uint64_t DEFAULT_SEED = 20251222;
constexpr int TOTAL_EVENTS = 10000;
// A run takes a fraction of a second, many times that under the sanitizers.
constexpr std::chrono::seconds RUN_TIMEOUT{120};

// Set on the watched files before each run: any other time afterwards
// means the run wrote the file (whatever the clock's granularity).
constexpr time_t UNTOUCHED_TIME = 1000000000;
const std::vector<std::string> WATCHED = {"map.pcx", "tavro.pro", "tavro.pr1", "tavronew.etl"};

uint64_t load_seed()
{
    const char* text = std::getenv("TAVRO_LOAD_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : DEFAULT_SEED;
}

void mark_untouched(const std::filesystem::path& path)
{
    const timespec times[2] = {{UNTOUCHED_TIME, 0}, {UNTOUCHED_TIME, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool written(const std::filesystem::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 &&
           (status.st_mtim.tv_sec != UNTOUCHED_TIME || status.st_mtim.tv_nsec != 0);
}

std::string two_digits(size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string last_lines(const std::string& text, size_t count)
{
    size_t at = text.size();
    for (size_t seen = 0; at > 0 && seen <= count; --at)
        if (text[at - 1] == '\n' && ++seen > count)
            break;
    return text.substr(at);
}

// Why a run's end is not one the manual allows, or empty.
std::string fault_of(const TimedRun& run, const std::string& err)
{
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
        if (err.find(report) != std::string::npos)
            return std::string("a sanitizer report (") + report + ") on standard error, " + describe(run);
    if (!run.exited)
        return describe(run);
    if (run.status == 0)
        return {};
    if (run.status == 3 &&
        (err.find("input script ended") != std::string::npos || err.find("input script stuck") != std::string::npos))
        return {};
    return describe(run) + ", which no scripted run should end with";
}

std::array<uint8_t, 768> palette_block(const std::string& image)
{
    std::array<uint8_t, 768> block{};
    std::copy(image.end() - 768, image.end(), block.begin());
    return block;
}

int distinct_colours(const std::array<uint8_t, 768>& block)
{
    std::set<std::array<uint8_t, 3>> colours;
    for (size_t i = 0; i < 768; i += 3)
        colours.insert({block[i], block[i + 1], block[i + 2]});
    return static_cast<int>(colours.size());
}

// F10 may change the palette block only: everything before it, the
// header, the scan lines and the marker byte, stays byte for byte.
testing::AssertionResult only_palette_changed(const std::string& original, const std::string& now)
{
    if (now.size() != original.size())
        return testing::AssertionFailure() << "the image is " << now.size() << " bytes, was " << original.size();
    const size_t kept = original.size() - 768;
    const auto differ = std::mismatch(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(kept), now.begin());
    if (differ.first != original.begin() + static_cast<std::ptrdiff_t>(kept))
        return testing::AssertionFailure() << "the image changed at offset " << (differ.first - original.begin())
                                           << ", before its palette block";
    return testing::AssertionSuccess();
}

// tavro.pro of a hand-off: a category count to start from and, for every
// palette index, the image's palette as the run read it at its start
// (6-bit units times 4). The count is tavro.cfg's at a run's first
// hand-off; the editor takes the count of tavro.pr1 as the one to start
// from, so a later hand-off of the same run starts from the categories the
// one before it found, never more than tavro.cfg asks for.
testing::AssertionResult histogram_file_fits(const std::string& text, const std::string& image_at_start,
                                             int categories)
{
    const HistogramParse parse = parse_histogram_text(text);
    if (!parse.ok)
        return testing::AssertionFailure() << "tavro.pro refused by the categoriser's reader: " << parse.error;
    const int limit = parse.input.category_limit;
    if (limit < 1 || limit > categories || text.rfind(std::to_string(limit) + "\r\n", 0) != 0)
        return testing::AssertionFailure() << "tavro.pro starts from " << limit << " categories, tavro.cfg says "
                                           << categories;
    const auto block = palette_block(image_at_start);
    for (size_t i = 0; i < 256; ++i) {
        const PaletteCount& entry = parse.input.entries[i];
        const int expected[3] = {block[3 * i] >> 2 << 2, block[3 * i + 1] >> 2 << 2, block[3 * i + 2] >> 2 << 2};
        if (entry.red != expected[0] || entry.green != expected[1] || entry.blue != expected[2])
            return testing::AssertionFailure() << "tavro.pro index " << i << " is " << entry.red << " "
                                               << entry.green << " " << entry.blue << ", the image's palette "
                                               << expected[0] << " " << expected[1] << " " << expected[2];
    }
    return testing::AssertionSuccess();
}

// F10 gives every palette index the colour of its category: indices that
// tavro.pr1 puts in one category share one colour. Without a tavro.pr1 (an
// editor opened without the categoriser before any ran) every index is in
// the first category.
testing::AssertionResult palette_follows_categories(const std::array<uint8_t, 768>& block, const std::string& result)
{
    PlainResult plain;
    if (result.empty())
        plain.category.fill(1);
    else
        plain = read_plain_result(result);
    if (!result.empty() && !plain.ok)
        return testing::AssertionFailure() << "tavro.pr1 " << plain.error;
    std::array<int, 81> first_index;
    first_index.fill(-1);
    for (size_t i = 0; i < 256; ++i) {
        int& first = first_index[static_cast<size_t>(plain.category[i])];
        if (first < 0) {
            first = static_cast<int>(i);
            continue;
        }
        const auto f = static_cast<size_t>(first);
        if (!std::equal(block.begin() + 3 * i, block.begin() + 3 * i + 3, block.begin() + 3 * f))
            return testing::AssertionFailure() << "palette indices " << f << " and " << i << " of category "
                                               << plain.category[i] << " got different colours";
    }
    return testing::AssertionSuccess();
}

// tavro.pr1 through the editor's reader and a plain reading of its lines.
testing::AssertionResult result_file_fits(const std::filesystem::path& path, int categories)
{
    const PlainResult plain = read_plain_result(slurp(path));
    if (!plain.ok)
        return testing::AssertionFailure() << "tavro.pr1 " << plain.error;
    CategorySet set;
    read_categoriser_result(path.string(), set);
    if (static_cast<size_t>(set.count) != plain.colours.size() || set.count > categories)
        return testing::AssertionFailure() << "tavro.pr1: the reader has " << set.count << " categories, the file "
                                           << plain.colours.size() << ", tavro.cfg allows " << categories;
    for (size_t k = 0; k < plain.colours.size(); ++k) {
        const RgbColour& c = set.colours[k];
        if (c.r != plain.colours[k][0] || c.g != plain.colours[k][1] || c.b != plain.colours[k][2])
            return testing::AssertionFailure() << "tavro.pr1 category " << k + 1 << " read differently";
    }
    for (size_t i = 0; i < 256; ++i)
        if (set.category[i] != plain.category[i] - 1)
            return testing::AssertionFailure() << "tavro.pr1 index " << i << " read as category "
                                               << set.category[i] + 1 << ", the file says " << plain.category[i];
    return testing::AssertionSuccess();
}

// tavronew.etl through the editor's reader and a plain reading of its
// lines. Its colours are the etalons of tavro.etl moved by R, G, B, I in
// steps of 4 and 16 within 0..255: whole numbers whose remainder by 4 is
// the start's, or that of 0 or 255 where a step was cut at an end.
testing::AssertionResult etalon_file_fits(const std::filesystem::path& path, const SampleTruth& truth)
{
    const PlainEtalons plain = read_plain_etalons(slurp(path));
    if (!plain.ok)
        return testing::AssertionFailure() << "tavronew.etl " << plain.error;
    EtalonColours colours{};
    const int16_t count = read_etalon_file(path.string(), colours);
    const size_t expected_most = static_cast<size_t>(std::min(truth.etalons, truth.categories));
    if (static_cast<size_t>(count) != plain.colours.size() || count < 1 || static_cast<size_t>(count) > expected_most)
        return testing::AssertionFailure() << "tavronew.etl: the reader has " << count << " etalons, the file "
                                           << plain.colours.size() << ", at most " << expected_most << " expected";
    for (size_t k = 0; k < plain.colours.size(); ++k) {
        const float read[3] = {colours[k].r, colours[k].g, colours[k].b};
        for (size_t c = 0; c < 3; ++c) {
            const float value = plain.colours[k][c];
            const int start = static_cast<int>(truth.etalon_colours.at(k)[c]);
            const int whole = static_cast<int>(value);
            if (read[c] != value)
                return testing::AssertionFailure() << "tavronew.etl etalon " << k + 1 << " read differently";
            if (static_cast<float>(whole) != value || whole < 0 || whole > 255 ||
                (whole % 4 != start % 4 && whole % 4 != 0 && whole % 4 != 3))
                return testing::AssertionFailure() << "tavronew.etl etalon " << k + 1 << " component " << value
                                                   << " cannot come from " << start << " by the colour keys";
        }
    }
    return testing::AssertionSuccess();
}

// Nothing but the files the program and the test make: a temporary file
// left beside tavro.pro, tavro.pr1 or tavronew.etl means a write that was
// not finished or not cleaned up.
testing::AssertionResult no_stray_files(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool known = std::find(WATCHED.begin(), WATCHED.end(), name) != WATCHED.end() ||
                           name == "tavro.cfg" || name == "tavro.etl" || name == "tavro.exe" ||
                           name.rfind("input-", 0) == 0 || name.rfind("out-", 0) == 0 || name.rfind("err-", 0) == 0;
        if (!known)
            return testing::AssertionFailure() << "a stray file " << name;
    }
    return testing::AssertionSuccess();
}

// The image through the program's own readers, held against a plain
// decode: the header, the palette, the row index; and its pixels are still
// those of the original.
void expect_image_opens(const std::filesystem::path& file, const std::string& original)
{
    const std::string path = file.string();
    const std::string image = slurp(file);
    const PlainPcx plain = plain_decode(std::vector<uint8_t>(image.begin(), image.end()));
    ASSERT_TRUE(plain.ok && plain.has_palette) << "the image no longer decodes plainly";
    PcxHeader header;
    ASSERT_EQ(read_image_header(path.c_str(), header.bytes.data()), 0);
    EXPECT_EQ(check_header_decodable(header), 0);
    EXPECT_EQ(header.width(), plain.width);
    EXPECT_EQ(header.height(), plain.height);
    std::array<uint8_t, 768> six_bit{};
    ASSERT_EQ(read_image_palette(DISPLAY_VGA_320x200x256, path.c_str(), six_bit.data()), 0);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(six_bit[i], plain.palette[i] >> 2) << "palette byte " << i;
    ImageStream stream = open_image(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(image_file.image_width, plain.width);
    EXPECT_EQ(image_file.image_height, plain.height);
    EXPECT_EQ(image_file.data_end, static_cast<int32_t>(image.size()));
    ASSERT_EQ(image_file.row_offsets.size(), static_cast<size_t>(plain.height));
    EXPECT_EQ(image_file.row_offsets.front(), PCX_DATA_START);
    EXPECT_TRUE(std::is_sorted(image_file.row_offsets.begin(), image_file.row_offsets.end()));
    EXPECT_LT(image_file.row_offsets.back(), static_cast<int32_t>(image.size() - 769));
    close_image(stream);
    EXPECT_EQ(plain.pixels, plain_decode(std::vector<uint8_t>(original.begin(), original.end())).pixels);
}

struct Outcomes {
    int ended_by_esc = 0;
    int ended_by_script = 0;
    int hand_offs = 0;      // runs that wrote tavro.pro
    int categorised = 0;    // runs that wrote tavro.pr1: the editor opened after it
    int editor = 0;         // runs whose editor was seen at work (tavro.pr1, tavronew.etl or the image written)
    int etalons_saved = 0;  // F or F10
    int f_only = 0;         // tavronew.etl written, the image not: F without F10
    int palette_saved = 0;  // F10
    RunForecast forecasts;  // the model's, summed over the runs
    std::vector<std::string> categoriser_messages;
    double slowest = 0;

    void add(const RunForecast& f)
    {
        forecasts.hand_offs += f.hand_offs;
        forecasts.editor_entries += f.editor_entries;
        forecasts.f_in_editor += f.f_in_editor;
        forecasts.f10_in_editor += f.f10_in_editor;
        forecasts.fragments_counted += f.fragments_counted;
    }
};

void print_summary(std::ostream& out, uint64_t seed, const EventCounts& mix, size_t runs, double seconds,
                   const Outcomes& seen)
{
    const RunForecast& f = seen.forecasts;
    out << "load test, seed " << seed << ": " << mix.total << " events in " << runs << " runs, " << seconds
        << " s (slowest run " << seen.slowest << " s)\n"
        << "  runs ended by Esc " << seen.ended_by_esc << ", by the script's end " << seen.ended_by_script
        << "\n  runs that handed over (tavro.pro) " << seen.hand_offs << ", categorised (tavro.pr1) "
        << seen.categorised << ", with the editor at work " << seen.editor << "\n  runs that saved the etalons "
        << seen.etalons_saved << " (F alone " << seen.f_only << "), the palette (F10) " << seen.palette_saved
        << "\n  in all " << f.fragments_counted << " fragments counted, " << f.hand_offs << " hand-offs, "
        << f.editor_entries << " editor entries, " << f.f_in_editor << " F and " << f.f10_in_editor
        << " F10 acted on\n  events (main screen + editor):";
    for (size_t k = 0; k < EVENT_KINDS; ++k)
        out << (k % 6 == 0 ? "\n   " : "") << " " << event_kind_name(static_cast<EventKind>(k)) << " "
            << mix.by_screen[0][k] << "+" << mix.by_screen[1][k] << ";";
    out << "\n  presses inside the view " << mix.presses_inside_view << ", outside " << mix.presses_outside_view
        << "\n";
    for (const std::string& message : seen.categoriser_messages)
        out << "  " << message << "\n";
}

class LoadRun : public ProgramRun {
protected:
    // The state a failing run started from, beside its script, so that
    // the run can be repeated on its own.
    void keep_start_of(const std::string& number, const std::string& image, const std::string& result) const
    {
        const auto kept = folder / ("before-run-" + number);
        std::filesystem::create_directories(kept);
        std::ofstream(kept / "map.pcx", std::ios::binary) << image;
        if (!result.empty())
            std::ofstream(kept / "tavro.pr1", std::ios::binary) << result;
    }
};

}  // namespace

TEST_F(LoadRun, TenThousandRandomEventsOnBothScreensLeaveEveryFileReadable)
{
    const uint64_t seed = load_seed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TAVRO_LOAD_SEED=" + std::to_string(seed) +
                 " repeats it), folder " + folder.string());
    const auto started = std::chrono::steady_clock::now();

    copy_sample(folder);
    std::filesystem::copy_file(TAVRO_CATEGORISER, folder / "tavro.exe");
    const std::string original = read("map.pcx");
    const SampleTruth truth = read_sample_truth(slurp(std::string(TAVRO_SOURCE) + "/samples/tavro.cfg.txt"),
                                                slurp(std::string(TAVRO_SOURCE) + "/samples/tavro.etl.txt"));
    ASSERT_GT(truth.categories, 0);
    ASSERT_EQ(static_cast<size_t>(truth.etalons), truth.etalon_colours.size());
    ASSERT_GT(distinct_colours(palette_block(original)), truth.categories)
        << "the sample's palette would not show F10's rewrite";

    const std::vector<RunPlan> plans = plan_load_runs(seed, TOTAL_EVENTS);
    EventCounts mix;
    for (const RunPlan& plan : plans)
        mix.add(plan.counts);
    ASSERT_EQ(mix.total, TOTAL_EVENTS);

    const std::vector<std::string> environment =
        environment_with({"DISPLAY=", "WAYLAND_DISPLAY=", "TAVRO_"}, {});
    Outcomes seen;
    for (size_t i = 0; i < plans.size(); ++i) {
        const RunPlan& plan = plans[i];
        const std::string number = two_digits(i + 1);
        const std::string script_name = "input-" + number + ".txt";
        SCOPED_TRACE("run " + number + " of " + std::to_string(plans.size()) + ", script " + script_name);

        const std::string image_at_start = read("map.pcx");
        const std::string result_at_start = read("tavro.pr1");
        for (const std::string& name : WATCHED)
            mark_untouched(folder / name);
        write(script_name, plan.script);

        std::vector<std::string> arguments = {TAVRO_PROGRAM, "map.pcx"};
        arguments.insert(arguments.end(), plan.arguments.begin(), plan.arguments.end());
        std::vector<std::string> run_environment = environment;
        run_environment.push_back("TAVRO_INPUT=" + script_name);
        const TimedRun run = run_with_timeout(folder, arguments, run_environment, "out-" + number + ".txt",
                                              "err-" + number + ".txt", RUN_TIMEOUT);
        const std::string err = read("err-" + number + ".txt");
        seen.slowest = std::max(seen.slowest, run.seconds);
        const std::string fault = fault_of(run, err);
        if (!fault.empty()) {
            keep_start_of(number, image_at_start, result_at_start);
            std::string command = "tavro map.pcx";
            for (const std::string& a : plan.arguments)
                command += " " + a;
            FAIL() << "run " << number << " (" << command << "): " << fault << "\nstandard error:\n"
                   << err << "\nthe last lines of " << script_name << ":\n"
                   << last_lines(plan.script, 20) << "the folder keeps every script and before-run-" << number
                   << "/ (the image and tavro.pr1 this run started from)";
        }
        ++(run.status == 0 ? seen.ended_by_esc : seen.ended_by_script);
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("tavro.exe:", 0) == 0 && seen.categoriser_messages.size() < 5)
                seen.categoriser_messages.push_back("run " + number + ": " + line);

        const std::string image = read("map.pcx");
        ASSERT_TRUE(only_palette_changed(original, image));
        ASSERT_TRUE(no_stray_files(folder));
        const bool wrote_histogram = written(folder / "tavro.pro"), wrote_result = written(folder / "tavro.pr1"),
                   wrote_etalons = written(folder / "tavronew.etl"), wrote_palette = written(folder / "map.pcx");
        if (!wrote_palette) {
            EXPECT_EQ(palette_block(image), palette_block(image_at_start)) << "the palette changed without F10";
        }
        // The program reads its palette once, at the start: each hand-off
        // of the run passes on the colours the run began with, those the
        // runs before it left in the image.
        if (wrote_histogram) {
            EXPECT_TRUE(histogram_file_fits(read("tavro.pro"), image_at_start, truth.categories));
        }
        if (wrote_result) {
            EXPECT_TRUE(result_file_fits(folder / "tavro.pr1", truth.categories));
            // The categoriser gives the same bytes for the same tavro.pro.
            const TimedRun again = run_with_timeout(folder, {(folder / "tavro.exe").string(), "tavro.pro", "again.pr1"},
                                                    environment, "again-out.txt", "again-err.txt", RUN_TIMEOUT);
            EXPECT_TRUE(again.exited && again.status == 0) << "tavro.exe on the run's tavro.pro: " << describe(again);
            EXPECT_EQ(read("again.pr1"), read("tavro.pr1")) << "tavro.pr1 is not the categoriser's answer to tavro.pro";
            for (const char* name : {"again.pr1", "again-out.txt", "again-err.txt"})
                std::filesystem::remove(folder / name);
        }
        if (wrote_etalons) {
            EXPECT_TRUE(etalon_file_fits(folder / "tavronew.etl", truth));
        }
        // F10 gives every palette index the colour of its category, and the
        // categoriser finds no more categories than tavro.cfg asks for. The
        // categories are those of the run's tavro.pr1 when the run's editor
        // had only that one: after a single hand-off, or all along without
        // the categoriser.
        const RunForecast& f = plan.forecast;
        if (wrote_palette) {
            EXPECT_LE(distinct_colours(palette_block(image)), truth.categories)
                << "F10 wrote colours that are not the categories'";
            if (f.hand_offs == 1 || plan.without_categoriser) {
                EXPECT_TRUE(palette_follows_categories(palette_block(image), read("tavro.pr1")));
            }
        }

        seen.hand_offs += wrote_histogram;
        seen.categorised += wrote_result;
        seen.editor += wrote_result || wrote_etalons || wrote_palette;
        seen.etalons_saved += wrote_etalons;
        seen.f_only += wrote_etalons && !wrote_palette;
        seen.palette_saved += wrote_palette;
        // The script's model follows the program poll by poll: what it
        // expects of F5, F, F10 and Esc is what the files and the status
        // show. A difference is a key the program did not act on as the
        // manual says, or a file it did not write.
        const bool expected_result = !plan.without_categoriser && f.hand_offs > 0;
        EXPECT_TRUE(expected_result == wrote_result && (f.f_in_editor + f.f10_in_editor > 0) == wrote_etalons &&
                    (f.f10_in_editor > 0) == wrote_palette && f.ends_by_esc == (run.status == 0))
            << "the script's model expected " << f.hand_offs << " hand-offs" << (plan.without_categoriser ? " (MODE C)" : "")
            << ", " << f.f_in_editor << " F, " << f.f10_in_editor << " F10 and status " << (f.ends_by_esc ? 0 : 3)
            << "; the run wrote tavro.pr1 " << wrote_result << ", tavronew.etl " << wrote_etalons << ", the image "
            << wrote_palette << " and ended with status " << run.status;
        seen.add(f);
    }

    // At the end the image is still one the program opens, as at the start.
    expect_image_opens(folder / "map.pcx", original);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    print_summary(std::cout, seed, mix, plans.size(), seconds, seen);

    // Without these the weights miss the roads the test is for.
    const int runs = static_cast<int>(plans.size());
    EXPECT_GE(seen.editor, std::max(3, runs / 2)) << "the colour editor was reached in too few runs";
    EXPECT_GE(seen.forecasts.editor_entries, 2 * runs) << "the colour editor was entered too seldom";
    EXPECT_GE(seen.forecasts.f_in_editor, 10) << "F was reached too seldom";
    EXPECT_GE(seen.palette_saved, 3) << "F10 was reached in too few runs";
    EXPECT_GE(seen.forecasts.fragments_counted, runs) << "F4 counted too few fragments";
    EXPECT_GE(seen.ended_by_esc, 1) << "Esc on the main screen never ended a run";
    EXPECT_GE(seen.ended_by_script, 1);
}
