/*
 * Runs real child processes to check how their status comes back, and holds the clock and memory
 * figures to loose bounds because they vary by machine.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "os_services.h"
#include "test_support.h"

TEST(OsServices, RunsTheProgramAtThePathGivenAndReturnsItsStatus)
{
    const auto folder = scratch_folder("spawn");
    const auto script = folder / "child.sh";
    // Status 7 needs both names in place, which shows that the list's first item is the program's
    // own name and not $1. The temporary stream closes here, before the script is run.
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = tavro.pro ] && [ \"$2\" = tavro.pr1 ] && exit 7\nexit 1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    EXPECT_EQ(run_program_and_wait(script.string(), {"child", "tavro.pro", "tavro.pr1"}), 7);
    EXPECT_EQ(run_program_and_wait("/bin/true", {"true"}), 0);
    // No search along PATH: a bare name is a file of the current folder.
    EXPECT_EQ(run_program_and_wait("true", {"true"}), CHILD_FAILED_TO_START);
    EXPECT_EQ(run_program_and_wait((folder / "none").string(), {"none"}), CHILD_FAILED_TO_START);
}

TEST(OsServices, ClockAndMemoryFiguresAreSane)
{
    const LocalDateTime now = current_date_time();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LE(now.hour, 23);
    EXPECT_GT(free_memory_kb(), 0);
}
