// The real game killed with SIGKILL in the middle of its saves, at several
// points of each (strace stops it on the Nth system call of a kind): the
// "@config" save at quit, a demo recording and the editor's track save.
// Afterwards every file the player made is whole: the old one or the new
// one, never a mix, and what is left loads.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "e2e_trace.h"

namespace {

const double limit = 90;
const int killed = 128 + SIGKILL;

class CrashSafety : public e2e_windowed_test {
protected:
    void SetUp() override
    {
        e2e_windowed_test::SetUp();
        if (!IsSkipped() && !e2e_trace_available())
            GTEST_SKIP() << "strace cannot trace here";
    }
    std::string user(const std::string &name) { return e2e_user_file(&r, name.c_str()); }
    // A fresh run with this "@config".
    void fresh(const std::string &config)
    {
        e2e_finish(&r);
        e2e_prepare(&r, 1);
        e2e_write_file(user("config"), config);
    }
    // Attaches strace: a SIGKILL on the when-th call of the syscalls, counted
    // only on paths when given.
    pid_t kill_at(const char *syscalls, int when, const std::vector<std::string> &paths = {})
    {
        std::vector<std::string> args;
        for (const std::string &p : paths)
            args.insert(args.end(), {"-P", p});
        args.insert(args.end(), {"-e", std::string("trace=") + syscalls, "-e",
                                 std::string("inject=") + syscalls +
                                     ":signal=KILL:when=" + std::to_string(when)});
        return e2e_trace_attach(&r, args, r.home + ".trace");
    }
};

// "@config" is written to "config.tmp", synced and renamed at quit: killed
// while writing, before the sync or before the rename, the old file stays.
TEST_F(CrashSafety, ConfigSaveAtQuit)
{
    const std::string old_config = "video_mode=Windowed\nname=Old Rider\nnumber=42\n";
    struct {
        const char *calls;
        int when;
    } points[] = {{"write", 1}, {"fsync", 1}, {"rename", 1}};
    for (auto p : points) {
        fresh(old_config);
        ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"}, "GL_VERSION"),
                  0u)
            << e2e_log(&r);
        pid_t t = kill_at(p.calls, p.when, {user("config.tmp")});
        ASSERT_GT(t, 0);
        EXPECT_EQ(e2e_stop(&r, SIGTERM), killed) << p.calls;
        e2e_trace_end(t);
        EXPECT_EQ(ts_read_file(user("config")), old_config) << p.calls;
    }
    // Not killed, the new file is whole and keeps the settings.
    fresh(old_config);
    ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"}, "GL_VERSION"), 0u);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string saved = ts_read_file(user("config"));
    EXPECT_NE(saved.find("name=Old Rider\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("number=42\n"), std::string::npos) << saved;
}

// Header lines and whole frames of a demo file: 1 when it reads as one.
int demo_whole(const std::string &bytes, int *frames)
{
    size_t at = 0;
    auto line = [&](std::string *out) {
        size_t e = bytes.find('\n', at);
        if (e == std::string::npos)
            return false;
        *out = bytes.substr(at, e - at);
        at = e + 1;
        return true;
    };
    std::string head, track, a, b;
    int v = 0, riders = -1;
    if (!line(&head) || sscanf(head.c_str(), "QZ%d %d", &v, &riders) != 2 || v != 5 || riders < 1 ||
        !line(&track))
        return 0;
    for (int i = 0; i < riders; i++)
        if (!line(&a) || !line(&b))
            return 0;
    *frames = (int)((bytes.size() - at) / (size_t)(39 * riders));
    return 1;
}

// A race from the main menu records into "unfinished.qzdemo"; the previous
// "default.qzdemo" stays whole until the new recording is: killed mid-race,
// before the recording is synced or before its rename, the old demo is
// untouched and the cut recording plays under its own name.
TEST_F(CrashSafety, DemoRecording)
{
    std::string old_demo =
        "QZ05 1 0 1 1792\ntinytrack\nkx125||||\n9\n" + std::string(39 * 200, '\x40');
    const std::string unfinished = "demos/unfinished.qzdemo";
    struct {
        const char *calls;
        int when;
    } points[] = {{"", 0}, {"fsync", 1}, {"rename", 1}};
    for (auto p : points) {
        fresh("video_mode=Windowed\nrecord=Yes\ntrack=tinytrack\n");
        e2e_write_file(user("demos/default.qzdemo"), old_demo);
        ASSERT_NE(e2e_launch(&r,
                             {"--width", "320", "--height", "240", "--nosound", "--lock-fps", "64"},
                             "GL_VERSION"),
                  0u)
            << e2e_log(&r);
        EXPECT_TRUE(e2e_keys(&r, {"Return", "Down", "Return"})); // New Race, then Start
        EXPECT_TRUE(e2e_wait_log(&r, "MB texture memory used", limit));
        ASSERT_TRUE(e2e_file_exists(user(unfinished))) << e2e_log(&r);
        int frames = 0;
        for (int i = 0;
             i < 300 && !(demo_whole(ts_read_file(user(unfinished)), &frames) && frames > 100); i++)
            e2e_wait(&r, 0.1);
        ASSERT_GT(frames, 100);
        if (!p.calls[0]) {
            EXPECT_EQ(e2e_stop(&r, SIGKILL), killed);
        } else {
            pid_t t = kill_at(p.calls, p.when, {user(unfinished)});
            ASSERT_GT(t, 0);
            EXPECT_EQ(e2e_stop(&r, SIGTERM), killed) << p.calls;
            e2e_trace_end(t);
        }
        EXPECT_EQ(ts_read_file(user("demos/default.qzdemo")), old_demo) << p.calls;
        EXPECT_TRUE(demo_whole(ts_read_file(user(unfinished)), &frames)) << p.calls;
    }
    // The cut recording of the last run plays as a demo file.
    std::string cut = r.home + ".cut.qzdemo";
    e2e_write_file(cut, ts_read_file(user(unfinished)));
    fresh("video_mode=Windowed\n");
    ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound", cut},
                         "MB texture memory used"),
              0u)
        << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_EQ(e2e_log(&r).find("Demo refused"), std::string::npos);
    unlink(cut.c_str());
}

const char *const saved_files[] = {"billboards",  "timing_gates", "terrain.hf",
                                   "terrain.png", "shading.ppm",  "shadingx2.ppm",
                                   "tilemap",     "statues",      "edinfo"};

// The editor's save, killed at points from the first staged file to the
// clean-up after the swap. Before each, the folder holds an older set:
// every saved file with a marker appended (a line or trailing bytes that the
// load ignores), plus a file the editor does not write. Afterwards every
// file is of one set, the other file is kept, no temporary file is left in
// the folder, and the track loads. The nine saved files take one rename each,
// so the tenth is the swap itself.
TEST_F(CrashSafety, EditorSave)
{
    struct {
        const char *calls;
        int when;
        int old_set;
    } points[] = {
        {"link", 2, 1},  {"rename,renameat,renameat2", 1, 1},  {"rename,renameat,renameat2", 6, 1},
        {"fsync", 4, 1}, {"rename,renameat,renameat2", 10, 1}, {"unlink", 1, 0},
    };
    const std::string marker = "\n# older set\n";
    for (auto p : points) {
        fresh("video_mode=Windowed\n");
        unsigned long w = e2e_launch(
            &r,
            {"--width", "320", "--height", "240", "--nosound", "--editor", "--track", "tinytrack"},
            "MB texture memory used");
        ASSERT_NE(w, 0u) << e2e_log(&r);
        ASSERT_TRUE(e2e_keys(&r, {"Escape"})); // the main menu is open at start
        // The first save: afterwards the camera is the editor's.
        ASSERT_TRUE(e2e_editor_save(&r, w, user("tinytrack/edinfo"))) << e2e_log(&r);
        e2e_wait(&r, 0.5);
        std::vector<std::string> fresh_set;
        for (const char *f : saved_files) {
            fresh_set.push_back(ts_read_file(user(std::string("tinytrack/") + f)));
            e2e_write_file(user(std::string("tinytrack/") + f), fresh_set.back() + marker);
        }
        e2e_write_file(user("tinytrack/notes"), "the player's own file");
        pid_t t = kill_at(p.calls, p.when);
        ASSERT_GT(t, 0);
        ASSERT_TRUE(e2e_keys(&r, {"s"}));
        EXPECT_TRUE(e2e_wait(&r, limit)) << p.calls << " " << p.when;
        EXPECT_EQ(r.status, killed) << p.calls << " " << p.when;
        e2e_trace_end(t);
        int olds = 0, news = 0;
        for (size_t i = 0; i < sizeof saved_files / sizeof *saved_files; i++) {
            std::string now = ts_read_file(user(std::string("tinytrack/") + saved_files[i]));
            olds += now == fresh_set[i] + marker;
            news += now == fresh_set[i];
        }
        int n = (int)(sizeof saved_files / sizeof *saved_files);
        EXPECT_EQ(p.old_set ? olds : news, n)
            << p.calls << " " << p.when << ": old " << olds << " new " << news;
        EXPECT_EQ(ts_read_file(user("tinytrack/notes")), "the player's own file");
        for (const std::string &f : e2e_list_tree(user("tinytrack")))
            EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    }
    // The folder the last kill left behind loads.
    std::string kept_home = r.home;
    r.home = ts_temp_dir("e2e_home");
    e2e_write_file(user("config"), "video_mode=Windowed\n");
    for (const std::string &f : e2e_list_tree(kept_home + "/Trelvane/tinytrack"))
        e2e_write_file(user("tinytrack/" + f),
                       ts_read_file(kept_home + "/Trelvane/tinytrack/" + f));
    ASSERT_NE(e2e_launch(&r,
                         {"--width", "64", "--height", "48", "--nosound", "--track", "tinytrack"},
                         "MB texture memory used"),
              0u)
        << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_EQ(e2e_log(&r).find("Can't open"), std::string::npos) << e2e_log(&r);
}

} // namespace
