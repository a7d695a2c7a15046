#include "series_run.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "child_pool.h"
#include "file_replace.h"
#include "progress_bar.h"

namespace fs = std::filesystem;

namespace {

// Written last into a sheet's folder: the sheet is complete while it is there, newer than
// its inputs and holding the same two commands as this run would give.
const char* const MARKER = "tavro-series.done";

enum class Outcome { waiting, importing, exporting, done, skipped, failed };

struct Sheet {
    std::string path;   // as given
    std::string pcx;    // DIR/NAME.pcx
    std::string folder; // DIR/NAME-categories
    std::string stem;   // DIR/NAME: the importer's sidecars are DIR/NAME.something
    std::vector<std::string> import_command;
    std::vector<std::string> export_command;
    Outcome outcome = Outcome::waiting;
    std::string errors;  // what its children said, whole
    std::string reason;  // the end of its failure line
    bool folder_existed = false;
    std::set<std::string> beside_before;  // DIR's entries of its stem before it started
};

std::atomic<int> caught_signal{0};
ChildPool* signalled_pool = nullptr;

extern "C" void forward_signal(int number)
{
    int none = 0;
    caught_signal.compare_exchange_strong(none, number);
    if (signalled_pool)
        signalled_pool->signal_all(number);
}

void catch_signals()
{
    struct sigaction action {};
    action.sa_handler = forward_signal;  // no SA_RESTART: the wait returns to look
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

// The program beside this one when it is there (an installed or a built set stays
// together), otherwise its name for a PATH look-up.
std::string program_path(const std::string& name)
{
    std::error_code code;
    const fs::path self = fs::read_symlink("/proc/self/exe", code);
    if (!code) {
        const fs::path beside = self.parent_path() / name;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return name;
}

bool newer(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string marker_text(const Sheet& sheet)
{
    return joined(sheet.import_command) + "\n" + joined(sheet.export_command) + "\n";
}

std::string file_text(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "";
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// DIR's entries that are the sheet's by name: NAME.pcx, NAME.pcx.*, and NAME.EXT with one
// extension (a world file, a projection), never another sheet's NAME.MORE.pcx.
std::set<std::string> beside(const Sheet& sheet)
{
    std::set<std::string> found;
    const fs::path stem(sheet.stem);
    const std::string prefix = stem.filename().string() + ".";
    const std::string pcx_name = fs::path(sheet.pcx).filename().string();
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(stem.parent_path().empty() ? "." : stem.parent_path(), code)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        if (name == pcx_name || name.starts_with(pcx_name + ".") ||
            name.find('.', prefix.size()) == std::string::npos)
            found.insert(entry.path().string());
    }
    return found;
}

class Series {
public:
    explicit Series(const SeriesOptions& options)
        : options_(options), pool_(options.jobs > 0 ? options.jobs : static_cast<int>(usable_cores())),
          bar_(!options.quiet && ::isatty(STDERR_FILENO) == 1, stderr)
    {
    }
    int run();

private:
    int check_inputs();
    void plan_sheets();
    int check_sheet_outputs();
    bool complete(const Sheet& sheet) const;
    void start_next();
    void start_child(Sheet& sheet, int job, const std::vector<std::string>& command, const std::string& program);
    void child_ended(const ChildEnd& end);
    void fail(Sheet& sheet, const std::string& reason);
    void remove_files(const Sheet& sheet);
    void finish_sheet(Sheet& sheet);
    void print_in_order();
    int summary();
    void say(const std::string& line)
    {
        bar_.interrupt();
        std::fprintf(stderr, "tavro-series: %s\n", line.c_str());
        bar_.resume();
    }

    const SeriesOptions& options_;
    ChildPool pool_;
    ProgressBar bar_;
    std::string importer_ = program_path("tavro-import");
    std::string exporter_ = program_path("tavro-export");
    std::vector<Sheet> sheets_;
    size_t next_ = 0;
    size_t next_to_print_ = 0;
    // The halt policy: a sheet's failure stops no other, but a program that refuses its
    // command line (status 1) would refuse it for every sheet, so no further sheet is
    // started; those running are finished.
    bool halted_ = false;
};

int Series::check_inputs()
{
    for (const std::string* path : {&options_.palette, &options_.result, &options_.colours_from}) {
        struct stat status {};
        if (path->empty() || ::stat(path->c_str(), &status) == 0)
            continue;
        say(*path + ": " + (errno == ENOENT ? std::string("нет такого файла") : std::strerror(errno)));
        return TOOL_BAD_INPUT;
    }
    std::error_code code;
    fs::create_directories(options_.out_dir, code);
    if (!fs::is_directory(options_.out_dir)) {
        say("не создаётся папка " + options_.out_dir + ": " + output_problem(code ? code.value() : ENOTDIR));
        return TOOL_BAD_OUTPUT;
    }
    return TOOL_DONE;
}

void Series::plan_sheets()
{
    for (const std::string& path : options_.sheets) {
        Sheet& sheet = sheets_.emplace_back();
        const std::string name = sheet_name(path);
        sheet.path = path;
        sheet.stem = (fs::path(options_.out_dir) / name).string();
        sheet.pcx = sheet.stem + ".pcx";
        sheet.folder = sheet.stem + "-categories";
        sheet.import_command = {"tavro-import", "--quiet", "--palette", options_.palette};
        if (options_.descreen)
            sheet.import_command.push_back("--descreen");
        sheet.import_command.insert(sheet.import_command.end(), {"--", path, sheet.pcx});
        sheet.export_command = {"tavro-export", "--quiet", "--result", options_.result};
        if (!options_.colours_from.empty())
            sheet.export_command.insert(sheet.export_command.end(), {"--colours-from", options_.colours_from});
        for (const auto& [given, option] : {std::pair{options_.clean, "--clean"}, {options_.tiff, "--tiff"},
                                            {options_.svg, "--svg"}, {options_.gpkg, "--gpkg"}})
            if (given)
                sheet.export_command.push_back(option);
        sheet.export_command.insert(sheet.export_command.end(), {"--out", sheet.folder, "--", sheet.pcx});
    }
}

// A sheet's PCX written over the reference would lose it: the reference after F10 holds
// the colours the user gave, and every later sheet would take the wrong palette.
int Series::check_sheet_outputs()
{
    for (const Sheet& sheet : sheets_) {
        struct stat output {};
        if (::stat(sheet.pcx.c_str(), &output) != 0)
            continue;
        for (const std::string* input : {&options_.palette, &options_.result, &options_.colours_from}) {
            struct stat status {};
            if (!input->empty() && ::stat(input->c_str(), &status) == 0 && status.st_dev == output.st_dev &&
                status.st_ino == output.st_ino) {
                say(sheet.path + ": лист записал бы " + sheet.pcx + " поверх " + *input + ": нужна другая папка --out");
                return TOOL_BAD_COMMAND_LINE;
            }
        }
    }
    return TOOL_DONE;
}

bool Series::complete(const Sheet& sheet) const
{
    struct stat marker {};
    const std::string marker_path = sheet.folder + "/" + MARKER;
    if (::stat(marker_path.c_str(), &marker) != 0 || ::access(sheet.pcx.c_str(), F_OK) != 0)
        return false;
    for (const std::string* input : {&sheet.path, &options_.palette, &options_.result, &options_.colours_from}) {
        struct stat status {};
        if (!input->empty() && (::stat(input->c_str(), &status) != 0 || !newer(marker, status)))
            return false;
    }
    return file_text(marker_path) == marker_text(sheet);
}

void Series::start_child(Sheet& sheet, int job, const std::vector<std::string>& command, const std::string& program)
{
    // The jobs are the cores the series keeps busy. While sheets wait, each program
    // runs on one thread: a worker to a core, none crowding another's threads, as many
    // sheets an hour as the cores give. The last sheets, which none will follow onto
    // the cores the others leave, share them: the final one alone takes them all.
    const size_t still_to_start = sheets_.size() - next_ + 1;
    const size_t jobs = static_cast<size_t>(pool_.limit());
    const size_t threads = jobs / std::min(jobs, still_to_start);
    int error_number = 0;
    if (!pool_.start(job, program, command, error_number, {std::string(THREADS_VARIABLE) + "=" + std::to_string(threads)})) {
        fail(sheet, "не запускается " + command[0] + ": " + std::strerror(error_number));
        finish_sheet(sheet);
        return;
    }
    // A signal between the fork and the child's listing reached the others only.
    if (const int number = caught_signal.load())
        pool_.signal_all(number);
}

void Series::start_next()
{
    while (!pool_.full() && next_ < sheets_.size() && caught_signal.load() == 0 && !halted_) {
        Sheet& sheet = sheets_[next_];
        const int job = static_cast<int>(next_++);
        if (!options_.force && complete(sheet)) {
            sheet.outcome = Outcome::skipped;
            finish_sheet(sheet);
            continue;
        }
        // A sheet redone is incomplete until its marker is written again.
        ::unlink((sheet.folder + "/" + MARKER).c_str());
        sheet.folder_existed = fs::exists(sheet.folder);
        sheet.beside_before = beside(sheet);
        sheet.outcome = Outcome::importing;
        start_child(sheet, job, sheet.import_command, importer_);
    }
}

void Series::child_ended(const ChildEnd& end)
{
    Sheet& sheet = sheets_[static_cast<size_t>(end.job)];
    sheet.errors += end.errors;
    const std::string& program = sheet.outcome == Outcome::importing ? sheet.import_command[0]
                                                                      : sheet.export_command[0];
    if (end.exec_error != 0) {
        fail(sheet, "не запускается " + program + ": " + std::strerror(end.exec_error));
    } else if (end.signal_number != 0) {
        fail(sheet, program + " прерван сигналом " + std::to_string(end.signal_number) + " (" +
                        sigabbrev_np(end.signal_number) + ")");
    } else if (end.exit_status != 0) {
        fail(sheet, program + " закончил с кодом " + std::to_string(end.exit_status));
        halted_ = halted_ || end.exit_status == TOOL_BAD_COMMAND_LINE;
    } else if (sheet.outcome == Outcome::importing && caught_signal.load() != 0) {
        fail(sheet, "прерван");
    } else if (sheet.outcome == Outcome::importing) {
        sheet.outcome = Outcome::exporting;
        start_child(sheet, end.job, sheet.export_command, exporter_);
        return;
    } else {
        // The failed step's own errno: the clean-up after it may have set errno again.
        FileReplacement marker;
        if (marker.begin(sheet.folder + "/" + MARKER) && marker.write(marker_text(sheet)) && marker.commit())
            sheet.outcome = Outcome::done;
        else
            fail(sheet, "не записать " + sheet.folder + "/" + MARKER + ": " + output_problem(marker.error_number()));
    }
    finish_sheet(sheet);
}

void Series::fail(Sheet& sheet, const std::string& reason)
{
    sheet.outcome = Outcome::failed;
    sheet.reason = reason;
    remove_files(sheet);
}

// What this run made of a failed sheet; what was there before it started stays.
void Series::remove_files(const Sheet& sheet)
{
    std::error_code code;
    if (!sheet.folder_existed)
        fs::remove_all(sheet.folder, code);
    for (const std::string& path : beside(sheet))
        if (sheet.beside_before.count(path) == 0)
            fs::remove(path, code);
}

void Series::finish_sheet(Sheet&)
{
    bar_.advance(1);
    print_in_order();
}

// Each sheet's children's lines, whole and in the sheets' order, each with its sheet.
void Series::print_in_order()
{
    while (next_to_print_ < sheets_.size()) {
        Sheet& sheet = sheets_[next_to_print_];
        if (sheet.outcome != Outcome::done && sheet.outcome != Outcome::skipped && sheet.outcome != Outcome::failed)
            return;
        size_t at = 0;
        while (at < sheet.errors.size()) {
            size_t end = sheet.errors.find('\n', at);
            if (end == std::string::npos)
                end = sheet.errors.size();
            say(sheet.path + ": " + sheet.errors.substr(at, end - at));
            at = end + 1;
        }
        ++next_to_print_;
    }
}

int Series::summary()
{
    bar_.finish();
    int done = 0, skipped = 0, failed = 0, not_started = 0;
    for (const Sheet& sheet : sheets_) {
        done += sheet.outcome == Outcome::done;
        skipped += sheet.outcome == Outcome::skipped;
        failed += sheet.outcome == Outcome::failed;
        not_started += sheet.outcome == Outcome::waiting;
    }
    for (const Sheet& sheet : sheets_)
        if (sheet.outcome == Outcome::failed)
            say(sheet.path + ": лист не сделан: " + sheet.reason);
    if (not_started > 0)
        say("остальные листы не начаты: программа не приняла командную строку");
    if (!options_.quiet || failed > 0)
        say("листов " + std::to_string(sheets_.size()) + ": сделано " + std::to_string(done) + ", пропущено " +
            std::to_string(skipped) + ", не удалось " + std::to_string(failed) +
            (not_started > 0 ? ", не начато " + std::to_string(not_started) : std::string()));
    return failed > 0 ? TOOL_BAD_INPUT : TOOL_DONE;
}

int Series::run()
{
    if (const int status = check_inputs(); status != TOOL_DONE)
        return status;
    plan_sheets();
    if (const int status = check_sheet_outputs(); status != TOOL_DONE)
        return status;
    signalled_pool = &pool_;
    catch_signals();
    bar_.start("Листы", static_cast<int64_t>(sheets_.size()), 0);
    start_next();
    while (!pool_.empty()) {
        ChildEnd end;
        if (pool_.wait(end)) {
            child_ended(end);
            start_next();
        }
    }
    signalled_pool = nullptr;
    if (const int number = caught_signal.load()) {
        // The children have removed their own temporary files; what the run made of the
        // sheets they were doing goes too.
        for (Sheet& sheet : sheets_)
            if (sheet.outcome == Outcome::failed || sheet.outcome == Outcome::importing ||
                sheet.outcome == Outcome::exporting)
                remove_files(sheet);
        bar_.interrupt();
        end_by_signal(number);
    }
    return summary();
}

}  // namespace

int run_series(const SeriesOptions& options) { return Series(options).run(); }
