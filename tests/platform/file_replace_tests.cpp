// Files written whole or not at all: tavro.pro, tavro.pr1 and tavronew.etl
// hold their old contents or all of the new ones, whatever goes wrong.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "file_replace.h"
#include "test_support.h"

namespace {

std::string contents_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t entries_in(const std::filesystem::path& folder)
{
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// replace_file_contents in a child process whose files may not grow past
// `limit` bytes: the write fails part way, as on a full disk.
bool replace_with_file_size_limit(const std::string& path, const std::string& bytes, rlim_t limit)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        _exit(replace_file_contents(path, bytes) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(FileReplace, HoldsTheOldOrTheWholeNewContents)
{
    const auto folder = scratch_folder("replace");
    const auto path = folder / "tavronew.etl";
    const std::string old_text(300, 'o');
    std::ofstream(path, std::ios::binary) << old_text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);

    // The disk fills up half way: the old file stays byte for byte, and the
    // half-written new one goes.
    EXPECT_FALSE(replace_with_file_size_limit(path.string(), std::string(5000, 'n'), 1000));
    EXPECT_EQ(contents_of(path), old_text);
    EXPECT_EQ(entries_in(folder), 1u);

    // A write that fits replaces the file whole and keeps its permissions.
    const std::string new_text(900, 'n');
    EXPECT_TRUE(replace_with_file_size_limit(path.string(), new_text, 1000));
    EXPECT_EQ(contents_of(path), new_text);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(entries_in(folder), 1u);

    // Nowhere to put the new file beside it.
    EXPECT_FALSE(replace_file_contents((folder / "no-such-folder" / "tavro.pro").string(), "x"));
    std::filesystem::remove_all(folder);
}

TEST(FileReplace, WritesThroughLinksAndNeverReplacesWhatIsNoPlainFile)
{
    namespace fs = std::filesystem;
    const auto folder = scratch_folder("replace-kinds");
    std::ofstream(folder / "etalons.txt", std::ios::binary) << "old";
    fs::create_symlink("etalons.txt", folder / "tavronew.etl");
    ASSERT_TRUE(replace_file_contents((folder / "tavronew.etl").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(folder / "tavronew.etl"));
    EXPECT_EQ(contents_of(folder / "etalons.txt"), "new");

    // A pipe and a folder under the name stay what they are.
    ASSERT_EQ(::mkfifo((folder / "tavro.pro").c_str(), 0600), 0);
    fs::create_directory(folder / "tavro.pr1");
    fs::create_symlink("nowhere", folder / "dangling");
    for (const char* name : {"tavro.pro", "tavro.pr1", "dangling"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(replace_file_contents((folder / name).string(), "x", &error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    EXPECT_EQ(fs::status(folder / "tavro.pro").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder / "tavro.pr1"));
    EXPECT_EQ(entries_in(folder), 5u);
    fs::remove_all(folder);
}

TEST(FileReplace, TakesAFileWrittenByNameAfterItsDescriptorIsClosed)
{
    const auto folder = scratch_folder("replace-by-name");
    const auto path = folder / "layer.png";
    std::ofstream(path, std::ios::binary) << "old";
    FileReplacement replacement;
    ASSERT_TRUE(replacement.begin(path.string()));
    ASSERT_TRUE(replacement.close_descriptor());
    std::ofstream(replacement.temporary_path(), std::ios::binary) << "written by another writer";
    EXPECT_EQ(contents_of(path), "old");
    EXPECT_FALSE(replacement.write("more")) << "nothing to write through";
    EXPECT_EQ(contents_of(path), "old");
    EXPECT_EQ(entries_in(folder), 1u) << "the failed write removed the temporary file";

    ASSERT_TRUE(replacement.begin(path.string()));
    ASSERT_TRUE(replacement.close_descriptor());
    std::ofstream(replacement.temporary_path(), std::ios::binary) << "new";
    std::string error;
    ASSERT_TRUE(replacement.commit(&error)) << error;
    EXPECT_EQ(contents_of(path), "new");
    EXPECT_EQ(entries_in(folder), 1u);
    std::filesystem::remove_all(folder);
}

TEST(FileReplace, PutsBytesInPlaceAndKeepsAppendingAfterTheLast)
{
    const auto folder = scratch_folder("replace-in-place");
    const auto path = folder / "scan.pcx";
    FileReplacement replacement;
    ASSERT_TRUE(replacement.begin(path.string()));
    ASSERT_TRUE(replacement.write("header:????;rows"));
    ASSERT_TRUE(replacement.write_at(7, "done"));
    ASSERT_TRUE(replacement.write(";palette"));
    ASSERT_TRUE(replacement.commit());
    EXPECT_EQ(contents_of(path), "header:done;rows;palette");
    std::filesystem::remove_all(folder);
}
