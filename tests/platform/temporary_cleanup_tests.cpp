// Temporary files removed when a signal ends the program, and how it ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <fstream>
#include <set>

#include "temporary_cleanup.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The unnamed stream closes at the end of the statement, so the file is complete on disk before
// anything looks for it.
void make_file(const fs::path& path) { std::ofstream(path) << "part"; }

// A child that takes the signal clean-up with `ending`, runs `prepare` (false ends it
// with status 2), tells the parent it is ready and waits; the parent sends it
// `signal_number` and answers its waitpid status, or -1 when that went wrong.
int signalled_child(SignalEnding ending, int signal_number, const std::function<bool()>& prepare)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        remove_temporaries_on_signals(ending);
        if (!prepare())
            _exit(2);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(3);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (child > 0)
        kill(child, started ? signal_number : SIGKILL);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !started)
        return -1;
    return status;
}

struct Ending {
    SignalEnding ending;
    int signal_number;
};

class SignalledWriter : public testing::TestWithParam<Ending> {};

// A child lists two of its three files, strikes one off again, tells the
// parent it is ready and waits for the signal.
TEST_P(SignalledWriter, RemovesTheListedFilesAndEndsAsAsked)
{
    const auto [ending, signal_number] = GetParam();
    const auto folder = scratch_folder("cleanup-" + std::to_string(signal_number));
    const fs::path listed = folder / "listed.tmp", struck = folder / "struck.tmp", other = folder / "other.tmp";
    const int status = signalled_child(ending, signal_number, [&] {
        for (const fs::path& path : {listed, struck, other})
            make_file(path);
        if (!guard_temporary_file(listed.string()) || !guard_temporary_file(struck.string()))
            return false;
        unguard_temporary_file(struck.string());
        return true;
    });
    ASSERT_NE(status, -1);
    if (ending == SignalEnding::exit_status) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    EXPECT_FALSE(fs::exists(listed));
    EXPECT_TRUE(fs::exists(struck));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Endings, SignalledWriter,
                         testing::Values(Ending{SignalEnding::exit_status, SIGINT},
                                         Ending{SignalEnding::exit_status, SIGTERM},
                                         Ending{SignalEnding::exit_status, SIGHUP},
                                         Ending{SignalEnding::same_signal, SIGINT},
                                         Ending{SignalEnding::same_signal, SIGTERM},
                                         Ending{SignalEnding::same_signal, SIGHUP}),
                         [](const testing::TestParamInfo<Ending>& param_info) {
                             // Builds names such as ExitINT and RaiseTERM; each must be unique
                             // within the suite and free of punctuation.
                             return std::string(param_info.param.ending == SignalEnding::exit_status ? "Exit" : "Raise") +
                                    sigabbrev_np(param_info.param.signal_number);
                         });

TEST(TemporaryCleanup, AfterItStopsASignalActsAsEverAndRemovesNothing)
{
    const auto folder = scratch_folder("cleanup-stopped");
    const fs::path listed = folder / "listed.tmp";
    make_file(listed);
    const pid_t child = fork();
    if (child == 0) {
        remove_temporaries_on_signals(SignalEnding::exit_status);
        guard_temporary_file(listed.string());
        stop_removing_temporaries();
        // Death by SIGTERM proves that the default action is back; had the signal been swallowed,
        // the child would reach _exit(0) and fail WIFSIGNALED.
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(fs::exists(listed));
    fs::remove_all(folder);
}

TEST(TemporaryCleanup, RefusesANameWhenTheListIsFullAndTakesOnesAgainOnceStruckOff)
{
    std::vector<std::string> names;
    bool refused = false;
    // Runs in the test process itself, with names only and no files. The bound ends the loop if
    // the list never refuses.
    for (int i = 0; i < 10000 && !refused; ++i) {
        names.push_back("/no/such/folder/file-" + std::to_string(i) + ".tmp");
        refused = !guard_temporary_file(names.back());
    }
    ASSERT_TRUE(refused) << "the fixed storage never filled";
    // The last name pushed is the one refused, so it is dropped and the rest are exactly those
    // accepted.
    names.pop_back();
    EXPECT_GE(names.size(), 164u) << "room for every file of the largest export";
    // A name too long for what is left, however many entries are free.
    for (const std::string& name : names)
        unguard_temporary_file(name);
    EXPECT_FALSE(guard_temporary_file(std::string(size_t{2} << 20, 'x')));
    EXPECT_FALSE(guard_temporary_file(""));
    for (const std::string& name : names)
        EXPECT_TRUE(guard_temporary_file(name)) << name;
    // The list holds all the names again here, so the next line shows that stopping makes room;
    // the second stop leaves nothing listed for later tests.
    stop_removing_temporaries();
    EXPECT_TRUE(guard_temporary_file(names.front()));
    stop_removing_temporaries();
}

// A writer that creates its file itself gets a free name, and whatever it
// leaves there, its journal too, goes with the replacement: renamed whole
// on commit, removed when abandoned or when a signal comes.
TEST(NameOnlyReplacement, LeavesTheWritersFileAndJournalToTheReplacement)
{
    const auto folder = scratch_folder("name-only");
    const fs::path target = folder / "layer.gpkg";
    std::string temporary;
    {
        GuardedReplacement abandoned;
        ASSERT_TRUE(abandoned.begin_name(target.string(), {"-journal"}));
        temporary = abandoned.file().temporary_path();
        EXPECT_FALSE(fs::exists(temporary)) << "the name only";
        make_file(temporary);
        make_file(temporary + "-journal");
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(temporary + "-journal"));

    GuardedReplacement committed;
    ASSERT_TRUE(committed.begin_name(target.string(), {"-journal"}));
    temporary = committed.file().temporary_path();
    make_file(temporary);
    make_file(temporary + "-journal");
    ASSERT_TRUE(committed.commit());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(temporary + "-journal"));

    // Made in the child's copy of this frame and never destroyed there: only the signal's
    // clean-up removes its files.
    GuardedReplacement signalled;
    const int status = signalled_child(SignalEnding::exit_status, SIGTERM, [&] {
        if (!signalled.begin_name(target.string(), {"-journal"}))
            return false;
        make_file(signalled.file().temporary_path());
        make_file(signalled.file().temporary_path() + "-journal");
        return true;
    });
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"layer.gpkg"});
    fs::remove_all(folder);
}

}  // namespace
