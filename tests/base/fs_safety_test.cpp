// What a shared file cannot make the file layer do: open a name outside the
// data folders, block on a FIFO or read a device; and what a save promises:
// a saved file or a staged folder lands whole, a failed save leaves no
// temporary file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "base/fs.h"
#include "fs_fixture.h"

using fsfix::read_file;
using fsfix::slurp;

namespace {

class FsSafety : public testing::Test {
protected:
    fsfix::folders dirs;
    void SetUp() override { dirs.create(); }
    void TearDown() override { dirs.destroy(); }
    void put(const std::string &path, const std::string &bytes) { fsfix::write_file(path, bytes); }
};

TEST_F(FsSafety, DataNamesStayInsideTheDataFolders)
{
    struct {
        const char *name;
        int ok;
    } rows[] = {
        {"@a.png", 1},      {"@skins/a-b.png", 1}, {"@a/..b/c", 1}, {"a.png", 0},
        {"/etc/passwd", 0}, {"@/etc/passwd", 0},   {"@../x", 0},    {"@a/../../x", 0},
        {"@a//b", 0},       {"@a\\b", 0},          {"@", 0},        {"", 0},
        {"!@a.png", 0},     {"@a/..", 0},
    };
    for (auto &r : rows)
        EXPECT_EQ(fs_data_name_ok(r.name), r.ok) << r.name;
    EXPECT_EQ(fs_data_name_ok(nullptr), 0);
    EXPECT_EQ(fs_data_name_check("/etc/passwd", "test"), 0);
}

// Every kind of file that is not a regular file is refused at once: the
// test would hang on the FIFO otherwise.
TEST_F(FsSafety, OnlyRegularFilesOpenAndNothingBlocks)
{
    std::string fifo = dirs.data + "pipe.qzdemo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string sock = dirs.data + "sock";
    int sd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(sd, (sockaddr *)&addr, sizeof addr), 0);
    mkdir((dirs.data + "folder").c_str(), 0777);
    const char *names[] = {"@pipe.qzdemo", "@sock", "@folder", "/dev/zero", "/dev/null"};
    for (const char *name : names)
        EXPECT_EQ(slurp(name), "<null>") << name;
    for (std::string path : {fifo, sock, dirs.data + "folder", std::string("/dev/null")})
        EXPECT_EQ(fs_open(path.c_str(), "wb"), nullptr) << path;
    EXPECT_EQ(fs_open(fifo.c_str(), "ab"), nullptr);
    close(sd);
    struct stat st;
    EXPECT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // refused, not replaced
    put(dirs.data + "plain", "plain");
    EXPECT_EQ(slurp("@plain"), "plain");
}

TEST_F(FsSafety, HiddenNamesAreNotIndexed)
{
    put(dirs.data + ".track.saving/terrain.hf", "x");
    put(dirs.data + "track/.hidden", "x");
    put(dirs.data + "track/terrain.hf", "x");
    int seen = 0;
    for (const char *const *n = fs_list(); *n; n++) {
        EXPECT_EQ(strstr(*n, "/."), nullptr) << *n;
        EXPECT_NE((*n)[0], '.') << *n;
        seen += strcmp(*n, "track/terrain.hf") == 0;
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(FsSafety, FailedSavesLeaveNoTemporaryFile)
{
    put(dirs.user + "keep", "old");
    stream *s = fs_open("@keep.tmp", "wb");
    ASSERT_NE(s, nullptr);
    fs_puts(s, "half");
    EXPECT_EQ(fs_discard(s, "@keep.tmp"), 0);
    EXPECT_EQ(read_file(dirs.user + "keep.tmp"), "<missing>");
    EXPECT_EQ(read_file(dirs.user + "keep"), "old");
    s = fs_open("@keep.tmp", "wb");
    fs_puts(s, "new");
    EXPECT_EQ(fs_commit(s, "@keep.tmp", "@keep"), 1);
    EXPECT_EQ(read_file(dirs.user + "keep"), "new");
    EXPECT_EQ(read_file(dirs.user + "keep.tmp"), "<missing>");
}

int write_text(stream *s, void *text) { return fs_puts(s, (const char *)text); }
int write_half_then_fail(stream *s, void *)
{
    fs_puts(s, "half");
    return 0;
}

// The saver: a save puts the whole new file in place; a writer that fails, a
// temporary name that cannot be opened or a second file that fails leaves
// every old file as it was and no temporary file behind.
TEST_F(FsSafety, SaverReplacesWholeOrNotAtAll)
{
    put(dirs.user + "a", "old a");
    put(dirs.user + "b", "old b");
    EXPECT_EQ(fs_save("@a", write_text, (void *)"new a"), 1);
    EXPECT_EQ(read_file(dirs.user + "a"), "new a");
    EXPECT_EQ(fs_save("@a", write_half_then_fail, nullptr), 0);
    EXPECT_EQ(read_file(dirs.user + "a"), "new a");
    mkdir((dirs.user + "b.tmp").c_str(), 0755); // in the way of the temporary file
    EXPECT_EQ(fs_save("@b", write_text, (void *)"new b"), 0);
    EXPECT_EQ(read_file(dirs.user + "b"), "old b");
    rmdir((dirs.user + "b.tmp").c_str());

    fs_save_job both[2] = {{"@a", write_text, (void *)"newer a", nullptr},
                           {"@b", write_half_then_fail, nullptr, nullptr}};
    int failed = -2;
    EXPECT_EQ(fs_save_all(both, 2, &failed), 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(read_file(dirs.user + "a"), "new a");
    EXPECT_EQ(read_file(dirs.user + "b"), "old b");
    both[1] = {"@b", write_text, (void *)"newer b", nullptr};
    EXPECT_EQ(fs_save_all(both, 2, &failed), 1);
    EXPECT_EQ(read_file(dirs.user + "a"), "newer a");
    EXPECT_EQ(read_file(dirs.user + "b"), "newer b");

    EXPECT_EQ(fs_copy_file("@missing", "@a"), 0);
    EXPECT_EQ(read_file(dirs.user + "a"), "newer a");
    EXPECT_EQ(fs_copy_file("@b", "@a"), 1);
    EXPECT_EQ(read_file(dirs.user + "a"), "newer b");
    for (const char *tmp : {"a.tmp", "b.tmp"})
        EXPECT_EQ(read_file(dirs.user + tmp), "<missing>") << tmp;
}

// A staged save: files the save does not write come along, the swap
// replaces the whole folder, an abandoned stage changes nothing, and a
// stale stage from a killed save is cleared by the next one.
TEST_F(FsSafety, StagedFolderLandsWhole)
{
    put(dirs.user + "tk/heights", "old heights");
    put(dirs.user + "tk/shading", "old shading");
    put(dirs.user + "tk/lines/expert", "learned");
    put(dirs.user + ".tk.saving/heights", "stale");
    char target[FS_PATH_MAX + 1], stage[FS_PATH_MAX + 1];
    ASSERT_EQ(fs_stage_begin("@tk", target, stage, sizeof target), 1);
    EXPECT_EQ(std::string(target), dirs.user + "tk");
    EXPECT_EQ(std::string(stage), dirs.user + ".tk.saving");
    EXPECT_EQ(read_file(std::string(stage) + "/heights"), "old heights");
    put(std::string(stage) + "/new", "x");
    fs_stage_abandon(stage);
    EXPECT_EQ(read_file(std::string(stage) + "/heights"), "<missing>");
    EXPECT_EQ(read_file(dirs.user + "tk/new"), "<missing>");

    ASSERT_EQ(fs_stage_begin("@tk", target, stage, sizeof target), 1);
    // Written as a save does: a new file put in place of the link.
    put(std::string(stage) + "/heights.tmp", "new heights");
    ASSERT_EQ(rename((std::string(stage) + "/heights.tmp").c_str(),
                     (std::string(stage) + "/heights").c_str()),
              0);
    EXPECT_EQ(read_file(dirs.user + "tk/heights"), "old heights"); // not yet
    ASSERT_EQ(fs_stage_commit(target, stage), 1);
    EXPECT_EQ(read_file(dirs.user + "tk/heights"), "new heights");
    EXPECT_EQ(read_file(dirs.user + "tk/shading"), "old shading");
    EXPECT_EQ(read_file(dirs.user + "tk/lines/expert"), "learned");
    struct stat st;
    EXPECT_NE(stat(stage, &st), 0);

    // A first save of a track that has no per-user folder yet.
    ASSERT_EQ(fs_stage_begin("@fresh", target, stage, sizeof target), 1);
    put(std::string(stage) + "/heights", "h");
    ASSERT_EQ(fs_stage_commit(target, stage), 1);
    EXPECT_EQ(read_file(dirs.user + "fresh/heights"), "h");
    EXPECT_EQ(fs_stage_begin("@../x", target, stage, sizeof target), 0);
}

} // namespace

// Links planted in the folders never aim a write elsewhere: a save's
// temporary created anew where a link stood, no write through a link at the
// file itself; a file or folder that links outside the search folders is
// refused like a name that leads outside, one that stays inside opens.
TEST_F(FsSafety, LinksAreNeverWrittenThroughNorFollowedOutside)
{
    std::string target = dirs.root + "/target", outside = dirs.root + "/outside/";
    put(target, "keep");
    put(outside + "file", "outside");
    put(dirs.data + "real/file", "inside");
    struct {
        std::string link, to;
    } links[] = {
        {dirs.user + "a.tmp", target},
        {dirs.user + "b", target},
        {dirs.data + "c", outside + "file"},
        {dirs.user + "track", dirs.root + "/outside"},
        {dirs.data + "d", dirs.data + "real/file"},
    };
    for (auto &l : links)
        ASSERT_EQ(symlink(l.to.c_str(), l.link.c_str()), 0) << l.link;
    EXPECT_EQ(fs_save("@a", write_text, (void *)"new a"), 1);
    EXPECT_EQ(read_file(dirs.user + "a"), "new a");
    // A write of "@b" that the link refuses goes on to the data folder.
    stream *s = fs_open("@b", "wb");
    ASSERT_NE(s, nullptr);
    fs_puts(s, "new b");
    EXPECT_EQ(fs_close(s), 1);
    EXPECT_EQ(read_file(dirs.data + "b"), "new b");
    EXPECT_EQ(fs_open((dirs.user + "b").c_str(), "ab"), nullptr);
    EXPECT_EQ(read_file(target), "keep");
    struct stat st;
    ASSERT_EQ(lstat((dirs.user + "a.tmp").c_str(), &st), -1); // the planted link is gone
    EXPECT_EQ(slurp("@c"), "<null>");
    EXPECT_EQ(slurp("@track/file"), "<null>");
    EXPECT_EQ(slurp("@d"), "inside");
    EXPECT_EQ(fs_open("@track/new", "wb"), nullptr); // its folder leads outside
    EXPECT_EQ(read_file(outside + "new"), "<missing>");
}
