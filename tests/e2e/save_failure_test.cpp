// Failed saves and recordings are said at once, on the console and in the
// log, with the file and the system's reason, in the real game: a read-only
// per-user folder (no log, no recording) and a full disk under a race and
// under the editor's save. The per-user folder lies on a small tmpfs of the
// test's own (mounting one needs root, as the test machines run); the log
// goes outside it where the folder cannot hold one.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_demo.h"
#include "e2e_fixture.h"

namespace {

const double limit = 120;

// Writes a file on the disk at dir until it is full, then gives back leave
// bytes; 1 when the disk filled.
int fill_disk(const std::string &dir, long leave)
{
    std::string path = dir + "/filler";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0;
    static char block[65536];
    long size = 0;
    ssize_t n;
    while ((n = write(fd, block, sizeof block)) > 0)
        size += n;
    int full = n < 0 && errno == ENOSPC;
    if (full && size > leave && ftruncate(fd, size - leave) != 0)
        full = 0;
    close(fd);
    return full;
}

class SaveFailure : public e2e_windowed_test {
protected:
    void SetUp() override
    {
        e2e_windowed_test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        root = ts_temp_dir("e2e_disk");
        disk = root + "/disk";
        mkdir(disk.c_str(), 0755);
        mounted = mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") == 0;
        TS_NEED(mounted, std::string("a tmpfs mount for the test disk (root): ") + strerror(errno));
        r.home = disk + "/home";
        e2e_write_file(r.home + "/Trelvane/config", "video_mode=Windowed\n");
        log = root + "/log.txt";
    }
    void TearDown() override
    {
        e2e_finish(&r);
        if (mounted)
            umount2(disk.c_str(), MNT_DETACH);
        e2e_windowed_test::TearDown();
    }
    std::string user(const char *name) { return e2e_user_file(&r, name); }
    // Starts the game with its log outside the disk.
    unsigned long start(const std::vector<std::string> &args)
    {
        return e2e_launch(&r, args, "GL_VERSION", {"WENK_LOGFILE=" + log});
    }
    void race() { EXPECT_TRUE(e2e_keys(&r, {"Return", "Down", "Return"})); } // New Race, Start
    std::string root, disk, log;
    int mounted = 0;
};

// A read-only per-user folder (and data folder): the game starts without a
// log and says so on standard error; with the log elsewhere, a race with
// "Record Demo" says that it records nothing, and the quit that its
// settings could not be saved.
TEST_F(SaveFailure, AReadOnlyFolderSaysItHasNoLogAndRecordsNothing)
{
    r.data = disk + "/data";
    e2e_copy_tree(TRELVANE_DATA_DIR, r.data);
    const std::string config = e2e_robot_race_config("tinytrack", 17, 3);
    e2e_write_file(user("config"), config);
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    nullptr),
              0)
        << strerror(errno);
    // In real time: the race runs on (a warped one would finish, and each
    // new race is a new recording said again).
    std::vector<std::string> args = {"--width", "64", "--height", "48", "--nosound"};
    EXPECT_NE(e2e_launch(&r, args, nullptr), 0u) << e2e_stderr(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_NE(e2e_stderr(&r).find("Can't open the log file '" + user("lastlog.txt") +
                                  "': Read-only file system"),
              std::string::npos)
        << e2e_stderr(&r);

    unsigned long w = start(args);
    ASSERT_NE(w, 0u) << ts_read_file(log);
    race();
    const char *said = "Can't record the demo 'demos/unfinished.qzdemo': Read-only file system";
    EXPECT_TRUE(e2e_wait_log(&r, said, limit)) << ts_read_file(log);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string text = ts_read_file(log);
    EXPECT_EQ(e2e_count(text, said), 1) << text;
    EXPECT_EQ(e2e_count(text, "Can't open 'config': Read-only file system"), 1) << text;
    EXPECT_EQ(ts_read_file(user("config")), config);
}

// The disk fills during a recorded race: the recording's failed write is
// said while the race runs, once; the quit's settings save fails whole and
// says why, the old file stays. With room again the next start saves.
TEST_F(SaveFailure, AFullDiskIsSaidWhenItHappensAndLosesNothing)
{
    r.data = root + "/data";
    e2e_copy_tree(TRELVANE_DATA_DIR, r.data);
    const std::string config = e2e_robot_race_config("tinytrack", 17, 3);
    e2e_write_file(user("config"), config);
    mkdir(user("demos").c_str(), 0755);
    ASSERT_TRUE(fill_disk(disk, 40 * 1024));
    unsigned long w = start({"--width", "64", "--height", "48", "--nosound", "--warp"});
    ASSERT_NE(w, 0u) << ts_read_file(log);
    race();
    const char *said = "Can't write 'demos/unfinished.qzdemo': No space left on device";
    EXPECT_TRUE(e2e_wait_log(&r, said, limit)) << ts_read_file(log);
    EXPECT_EQ(r.pid > 0, 1) << "said while the race runs";
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string text = ts_read_file(log);
    EXPECT_EQ(e2e_count(text, said), 1) << text;
    EXPECT_EQ(e2e_count(text, "Can't write 'config': No space left on device"), 1) << text;
    EXPECT_EQ(ts_read_file(user("config")), config);

    ASSERT_EQ(unlink((disk + "/filler").c_str()), 0);
    log = root + "/log2.txt";
    ASSERT_NE(start({"--width", "64", "--height", "48", "--nosound"}), 0u);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string saved = ts_read_file(user("config"));
    EXPECT_EQ(saved.rfind("xres=", 0), 0u) << saved;
    EXPECT_NE(saved.find("\nrecord=Yes\n"), std::string::npos) << saved;
    EXPECT_EQ(ts_read_file(log).find("Can't"), std::string::npos) << ts_read_file(log);
}

// The editor's save on a full disk says which file could not be written and
// why (it could open it), saves nothing, and saves whole once there is room.
TEST_F(SaveFailure, TheEditorSaysWhichFileItCouldNotWrite)
{
    ASSERT_TRUE(fill_disk(disk, 0));
    unsigned long w = start(
        {"--width", "320", "--height", "240", "--nosound", "--editor", "--track", "tinytrack"});
    ASSERT_NE(w, 0u) << ts_read_file(log);
    ASSERT_TRUE(e2e_keys(&r, {"Escape"})); // the main menu is open at start
    e2e_editor_save_until(&r, w,
                          [&] { return e2e_log(&r).find("Track not saved") != std::string::npos; });
    std::string text = ts_read_file(log);
    ASSERT_NE(text.find("Track not saved"), std::string::npos) << text;
    EXPECT_EQ(e2e_count(text, "Can't write 'billboards': No space left on device"), 1) << text;
    EXPECT_EQ(text.find("Can't open '"), std::string::npos) << text;
    EXPECT_FALSE(e2e_file_exists(user("tinytrack/billboards")));

    ASSERT_EQ(unlink((disk + "/filler").c_str()), 0);
    ASSERT_TRUE(e2e_keys(&r, {"s"}));
    for (int i = 0; i < 50 && !e2e_file_exists(user("tinytrack/edinfo")); i++)
        e2e_wait(&r, 0.1);
    EXPECT_TRUE(e2e_file_exists(user("tinytrack/terrain.png")));
    EXPECT_TRUE(e2e_file_exists(user("tinytrack/edinfo")));
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);
}

} // namespace
