// ChildPool: a child's end as it was (status, signal, an exec that failed) and its
// standard error whole, never more children than the bound.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "child_pool.h"

namespace {

TEST(ChildPool, ReportsEachChildsEndAndItsErrorsWholeWithinTheBound)
{
    ChildPool pool(3);
    int error_number = 0;
    ASSERT_TRUE(pool.start(0, "sh", {"sh", "-c", "echo one >&2; echo two >&2; exit 3"}, error_number));
    ASSERT_TRUE(pool.start(1, "sh", {"sh", "-c", "kill -TERM $$"}, error_number));
    ASSERT_TRUE(pool.start(2, "/nonexistent/program", {"program"}, error_number));
    EXPECT_TRUE(pool.full());
    std::map<int, ChildEnd> ends;
    while (!pool.empty()) {
        ChildEnd end;
        if (pool.wait(end))
            ends[end.job] = end;
    }
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].exit_status, 3);
    EXPECT_EQ(ends[0].errors, "one\ntwo\n");
    EXPECT_EQ(ends[1].signal_number, SIGTERM);
    EXPECT_EQ(ends[2].exec_error, ENOENT);
    EXPECT_EQ(ends[2].errors, "");
    EXPECT_FALSE(pool.full());
}

TEST(ChildPool, KeepsMoreErrorsThanAPipeHolds)
{
    ChildPool pool(1);
    int error_number = 0;
    ASSERT_TRUE(pool.start(7, "sh", {"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' x >&2"}, error_number));
    ChildEnd end;
    while (!pool.wait(end)) {
    }
    EXPECT_EQ(end.job, 7);
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_EQ(end.errors, std::string(200000, 'x'));
}

// The child's environment is the parent's with the given entries put in: added where
// new, in place of the parent's where it has the name (and only where the whole name
// matches), the rest as it was; a program looked up in PATH finds it there.
TEST(ChildPool, GivesTheChildTheEnvironmentWithTheEntriesPutIn)
{
    ::setenv("TAVRO_POOL_KEPT", "kept", 1);
    ::setenv("TAVRO_POOL_PUT", "parent's", 1);
    ::setenv("TAVRO_POOL_PUTX", "longer name", 1);
    ChildPool pool(1);
    int error_number = 0;
    ASSERT_TRUE(pool.start(0, "sh",
                           {"sh", "-c", "echo \"$TAVRO_POOL_KEPT/$TAVRO_POOL_PUT/$TAVRO_POOL_PUTX/$TAVRO_POOL_NEW\" >&2"},
                           error_number, {"TAVRO_POOL_PUT=child's", "TAVRO_POOL_NEW=new"}));
    ChildEnd end;
    while (!pool.wait(end)) {
    }
    EXPECT_EQ(end.errors, "kept/child's/longer name/new\n");
    for (const char* name : {"TAVRO_POOL_KEPT", "TAVRO_POOL_PUT", "TAVRO_POOL_PUTX"})
        ::unsetenv(name);
}

}  // namespace
