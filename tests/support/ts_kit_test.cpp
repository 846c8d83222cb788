// The test support kit: temporary folders go when their test, suite or
// program ends, also after a failure, never in a forked child's exit, and
// never through a link; the data folder set-up points the file layer's
// environment at fresh folders.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_need.h"
#include "tests/support/ts_temp.h"

namespace {

// The tests drive the folder, file and data helpers and look at the disk through exists, whose
// lstat sees a link itself, so a dangling link still counts as there. A test can't watch its own
// scope end, so FoldersGoWhenTheirScopeEnds runs this same binary again with the disabled suites
// switched on. The two runs talk through a notes file named by TS_KIT_CHILD_LIST: the child
// appends "what path" lines with note, and the parent reads them with notes once the child has
// exited. The child's tests depend on running in their declared order.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void put(const std::string &path, const std::string &text)
{
    EXPECT_TRUE(ts_write_file(path, text)) << path;
}

// Appending lets the set-up and both child tests add to one file. The stream is a temporary,
// closed at the end of the statement, so the line can be read by the next notes call.
// TS_KIT_CHILD_LIST must be set, as the parent's command line does.
void note(const char *what, const std::string &path)
{
    std::ofstream(getenv("TS_KIT_CHILD_LIST"), std::ios::app) << what << " " << path << "\n";
}

// The "what path" lines the child run noted.
std::vector<std::pair<std::string, std::string>> notes(const std::string &list)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(list);
    std::string what, path;
    // Splits at white space, so it relies on paths without blanks; a last word without its partner
    // is dropped.
    while (in >> what >> path)
        out.push_back({what, path});
    return out;
}

} // namespace

// The child run of FoldersGoWhenTheirScopeEnds: a suite whose set-up makes a
// folder, a test that makes folders and fails, and a test that looks at what
// the failed one left.
class DISABLED_TsKitChildSuite : public ::testing::Test {
protected:
    // No test is running yet, so the folder gets level 1 and outlives Runs.
    static void SetUpTestSuite() { note("suite", ts_temp_dir("kit")); }
};

TEST_F(DISABLED_TsKitChildSuite, Runs) {}

TEST(DISABLED_TsKitChild, MakesFoldersThenFails)
{
    std::string dir = ts_temp_dir("kit");
    mkdir((dir + "/closed").c_str(), 0755);
    put(dir + "/closed/file", "x");
    // Mode 0500 denies an ordinary user the right to delete the file inside, so removal works only
    // if the folder is opened up first.
    chmod((dir + "/closed").c_str(), 0500);
    note("test", dir);
    note("kept", ts_temp_dir_kept("kit"));
    ADD_FAILURE() << "failing on purpose: its folders must go all the same";
}

TEST(DISABLED_TsKitChild, FindsTheEarlierFoldersGone)
{
    // notes has read the whole file before the loop starts, so the lines appended here are not
    // visited.
    for (auto &n : notes(getenv("TS_KIT_CHILD_LIST")))
        if (n.first == "test" || n.first == "suite")
            note(exists(n.second) ? "left" : "gone", n.second);
        else if (n.first == "kept")
            note(exists(n.second) ? "alive" : "lost", n.second);
}

TEST(TsKit, FoldersGoWhenTheirScopeEnds)
{
    std::string dir = ts_temp_dir("kit");
    std::string list = dir + "/notes";
    char self[PATH_MAX];
    // readlink writes no ending zero; the spare byte leaves room for the one set below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // The filter matches both child suites but not this test, so the child doesn't start a child
    // of its own.
    std::string cmd = "TS_KIT_CHILD_LIST='" + list + "' '" + self +
                      "' --gtest_also_run_disabled_tests --gtest_filter='DISABLED_TsKitChild*' >'" +
                      dir + "/log' 2>&1";
    EXPECT_NE(system(cmd.c_str()), 0) << "the child run has a failing test";
    int gone = 0, alive = 0;
    for (auto &m : notes(list)) {
        EXPECT_NE(m.first, "left") << m.second;
        EXPECT_NE(m.first, "lost") << m.second;
        gone += m.first == "gone";
        alive += m.first == "alive";
        // system has waited for the child, so its exit handler has already run.
        if (m.first == "kept") {
            EXPECT_FALSE(exists(m.second)) << "a kept folder goes when its program exits";
        }
        // Equal positions mean the folder's own name is the last path component and starts with
        // the tag; a missing prefix gives npos, which differs.
        EXPECT_EQ(m.second.find("/trelvane_kit_"), m.second.rfind('/')) << m.second;
    }
    EXPECT_EQ(gone, 2) << "the failed test's folder and the suite's";
    EXPECT_EQ(alive, 1);
}

TEST(TsKit, AForkedChildsExitLeavesTheParentsFolders)
{
    std::string dir = ts_temp_dir("kit");
    // Output still buffered would be printed twice, as the child's exit flushes its own copy.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        exit(0); // runs the exit handlers, the kit's among them
    ASSERT_GT(pid, 0);
    // Without the wait, the check could run before the child's exit handlers had.
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(exists(dir));
}

TEST(TsKit, RemovingNeverFollowsALink)
{
    std::string outside = ts_temp_dir("kit"), dir = ts_temp_dir("kit");
    put(outside + "/keep", "x");
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/link").c_str()), 0);
    EXPECT_EQ(ts_remove_tree(dir.c_str()), 1);
    EXPECT_FALSE(exists(dir));
    EXPECT_TRUE(exists(outside + "/keep"));
    EXPECT_EQ(ts_remove_tree((dir + "/none").c_str()), 1) << "nothing there is nothing left";
}

// A file written replaces the old one byte for byte, zero bytes included;
// a file that cannot be made is a failure.
TEST(TsKit, WrittenFilesHoldExactlyTheirBytes)
{
    std::string dir = ts_temp_dir("kit");
    // The explicit length keeps the text after the zero byte, which a plain literal would lose.
    const std::string bytes("a\0b\r\n", 5);
    ASSERT_EQ(ts_write_file(dir + "/f", "an older and longer text"), 1);
    ASSERT_EQ(ts_write_file(dir + "/f", bytes), 1);
    EXPECT_EQ(ts_read_file(dir + "/f"), bytes);
    EXPECT_EQ(ts_write_file(dir + "/none/f", "x"), 0) << "no folder";
    EXPECT_EQ(ts_write_file(dir, "x"), 0) << "a folder in the way";
}

TEST(TsKit, FoldersLieUnderTmpdirWhenItIsAbsolute)
{
    std::string root = ts_temp_dir("kit");
    const char *old = getenv("TMPDIR");
    // Copied because the later setenv calls may invalidate the pointer from getenv; old then
    // serves only as a null test.
    std::string saved = old ? old : "";
    setenv("TMPDIR", root.c_str(), 1);
    // This folder lies inside root, so removing root takes it along, and its own removal then
    // finds nothing and succeeds.
    std::string inside = ts_temp_dir("kit");
    setenv("TMPDIR", "relative", 1);
    std::string fallback = ts_temp_dir("kit");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // rfind limited to position 0 is a starts-with test.
    EXPECT_EQ(inside.rfind(root + "/trelvane_kit_", 0), 0u) << inside;
    EXPECT_EQ(fallback.rfind("/tmp/trelvane_kit_", 0), 0u) << fallback;
}

TEST(TsKit, FoldersOpenPointsTheFileLayerAtFreshFolders)
{
    ts_folders f;
    ASSERT_EQ(ts_folders_open(&f, "kit", nullptr), 1);
    EXPECT_EQ(std::string(getenv("XDG_DATA_HOME")), f.home);
    EXPECT_EQ(std::string(getenv("QZ_HOME")), f.data);
    EXPECT_EQ(f.data, f.home + "/data");
    EXPECT_EQ(f.user, f.home + "/Trelvane");
    EXPECT_TRUE(exists(f.data));
    EXPECT_FALSE(exists(f.user)) << "the file layer makes the per-user folder itself";
    ts_folders g;
    ASSERT_EQ(ts_folders_open(&g, "kit", "/given/data"), 1);
    EXPECT_EQ(std::string(getenv("QZ_HOME")), "/given/data");
    EXPECT_NE(g.home, f.home);
}

TEST(TsKit, GameDataIsTheBuildersOutput)
{
    std::string data = ts_game_data();
    TS_NEED(!data.empty(), "the built game data");
    EXPECT_TRUE(exists(data + "/zzzz.vok"));
    ts_folders f;
    ASSERT_EQ(ts_folders_open_game(&f, "kit"), 1);
    EXPECT_EQ(f.data, data);
}
