// The per-user folder cannot be turned against the real game: a FIFO or a
// link as the log, links planted where saves write their temporary files or
// inside a track, image headers that claim gigabytes, a damaged track and a
// broken font. Each is planted in a fresh per-user folder, the game started
// and quit (SIGTERM), and what it did checked from outside: the planted
// targets, the files, the log and the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_fixture.h"

namespace {

const double limit = 120;

// Peak resident memory of a running process in KiB (VmHWM), 0 when unknown.
long peak_kib(pid_t pid)
{
    std::string status = ts_read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : atol(status.c_str() + at + 6);
}

class UserFolder : public e2e_windowed_test {
protected:
    void SetUp() override
    {
        e2e_windowed_test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        outside = ts_temp_dir("e2e_outside");
        user = r.home + "/Trelvane/";
    }
    // A copy of the builder's tinytrack in the per-user folder as folder.
    void copy_track(const std::string &folder)
    {
        e2e_copy_tree(r.data + "/tinytrack", user + folder);
    }
    // Starts a race on track and waits until it is set up; 1 when it is.
    int race(const std::string &track, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"--width",   "64",      "--height", "48",
                                         "--nosound", "--track", track};
        args.insert(args.end(), extra.begin(), extra.end());
        return e2e_launch(&r, args, "MB texture memory used") != 0;
    }
    std::string outside; // files the game must leave alone
    std::string user;    // the per-user folder, "/" at the end
};

// A FIFO where the log goes would freeze the start-up for good (SIGTERM
// included), a link there would truncate its target: the game starts
// without a log instead, says why on standard error and ends on SIGTERM.
TEST_F(UserFolder, AFifoOrALinkAsTheLogNeitherFreezesTheGameNorWritesThrough)
{
    const std::string log = user + "lastlog.txt", target = outside + "/target";
    e2e_write_file(target, "keep me\n");
    struct {
        const char *what;
        int (*plant)(const std::string &log, const std::string &target);
    } plants[] = {
        {"fifo", [](const std::string &l, const std::string &) { return mkfifo(l.c_str(), 0666); }},
        {"link",
         [](const std::string &l, const std::string &t) { return symlink(t.c_str(), l.c_str()); }},
    };
    for (auto &p : plants) {
        SCOPED_TRACE(p.what);
        ASSERT_EQ(p.plant(log, target), 0);
        // No e2e_log here: reading a FIFO would wait for a writer.
        EXPECT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"}, nullptr), 0u)
            << e2e_stderr(&r);
        EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
        EXPECT_NE(e2e_stderr(&r).find("Can't open the log file '" + log + "'"), std::string::npos)
            << e2e_stderr(&r);
        EXPECT_EQ(ts_read_file(target), "keep me\n");
        ASSERT_EQ(unlink(log.c_str()), 0);
    }
    // With them gone the next start has its log again.
    EXPECT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"}, "GL_VERSION"), 0u)
        << e2e_stderr(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_NE(e2e_log(&r).find("WENK 0.31\n"), std::string::npos);
}

// Links planted at the temporary files of the settings and of the learned
// lines are never written through: the saves create their temporaries anew,
// the targets stay, and "config" is a file of its own again. A track file
// that is a link leading outside the data folders is refused and not read.
TEST_F(UserFolder, PlantedLinksAreNeverWrittenThroughNorReadOutside)
{
    copy_track("linked");
    e2e_write_file(outside + "/lighting",
                   ts_read_file(r.data + "/tinytrack/lighting") + "outside_marker 1\n");
    ASSERT_EQ(unlink((user + "linked/lighting").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/lighting").c_str(), (user + "linked/lighting").c_str()), 0);
    e2e_write_file(outside + "/config-target", "keep config\n");
    e2e_write_file(outside + "/lines-target", "keep lines\n");
    ASSERT_EQ(symlink((outside + "/config-target").c_str(), (user + "config.tmp").c_str()), 0);
    ASSERT_EQ(
        symlink((outside + "/lines-target").c_str(), (user + "linked/lines_novice.tmp").c_str()),
        0);
    ASSERT_TRUE(race("linked", {"--learn"})) << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_EQ(ts_read_file(outside + "/config-target"), "keep config\n");
    EXPECT_EQ(ts_read_file(outside + "/lines-target"), "keep lines\n");
    struct stat st;
    ASSERT_EQ(lstat((user + "config").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(ts_read_file(user + "config").find("video_mode=Windowed\n"), std::string::npos);
    ASSERT_EQ(lstat((user + "linked/lines_novice").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ts_read_file(user + "linked/lines_novice"),
              ts_read_file(r.data + "/tinytrack/lines_novice"));
    std::string log = e2e_log(&r);
    EXPECT_NE(log.find("refused file name '@linked/lighting' (a link leads outside the data "
                       "folders)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("outside_marker"), std::string::npos) << log;
}

// Ground textures whose few header bytes claim 8192 x 8192 pixels are
// refused before anything is allocated for them, each logged once: the race
// loads with no more memory than a clean one needs.
TEST_F(UserFolder, TinyImageHeadersClaimingHugeSizesAreRefusedAndCostNothing)
{
    ASSERT_TRUE(race("tinytrack")) << e2e_log(&r);
    long clean = peak_kib(r.pid);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    ASSERT_GT(clean, 0);
    e2e_write_file(user + "grass.png", "R7 8192 8192\n");
    e2e_write_file(user + "dirt.png", "P3 8192 8192 255\n");
    e2e_write_file(user + "dirt-alt1.png", "P3 2510 2510 1\n" + std::string(30, '1'));
    ASSERT_TRUE(race("tinytrack")) << e2e_log(&r);
    long planted = peak_kib(r.pid);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    EXPECT_LT(planted, clean + 64 * 1024) << "KiB at the peak, a clean run " << clean;
    std::string log = e2e_log(&r);
    for (const char *name : {"grass.png", "dirt.png", "dirt-alt1.png"})
        EXPECT_EQ(e2e_count(log, std::string("Warning: image '") + name +
                                     "' refused: the file ends before its pixels"),
                  1)
            << name << "\n"
            << log;
}

// A damaged track: its first starting gate at 1e38 ft and every friction and
// rolling resistance at 1e38. The rows are refused at load (the gates from
// the damaged one on, the curve points), the race runs on what is left, and
// SIGTERM ends the game as always.
TEST_F(UserFolder, ADamagedTrackIsRefusedAtLoadAndTheGameStillEnds)
{
    copy_track("damaged");
    std::string gates = ts_read_file(user + "damaged/timing_gates");
    size_t row = gates.find('[');
    ASSERT_NE(row, std::string::npos);
    gates.replace(row + 1, gates.find(' ', row + 1) - row - 1, "1e38");
    e2e_write_file(user + "damaged/timing_gates", gates);
    std::string tiles = ts_read_file(user + "damaged/tileinfo"), damaged;
    size_t at = 0;
    for (size_t end; (end = tiles.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = tiles.substr(at, end - at);
        if (line.rfind("friction ", 0) == 0)
            line = "friction 1e38 " + line.substr(line.rfind(' ') + 1);
        else if (line.rfind("roll_resist ", 0) == 0)
            line = "roll_resist 1e38 1e38 " + line.substr(line.rfind(' ') + 1);
        damaged += line + "\n";
    }
    e2e_write_file(user + "damaged/tileinfo", damaged);
    ASSERT_TRUE(race("damaged", {"--warp"})) << e2e_log(&r);
    e2e_wait(&r, 3); // the race runs, a hundred steps a frame
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << "the game did not end on SIGTERM";
    std::string log = e2e_log(&r);
    EXPECT_NE(log.find("Warning: timing_gates: a starting gate off the terrain or not a number"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("tileinfo warning: bad friction parameters"), std::string::npos);
    EXPECT_NE(log.find("tileinfo warning: bad roll_resist parameters"), std::string::npos);
}

// A per-user archive whose "font.png" is broken and a PPM with a maxval
// above 255 give menus without text and no title picture; each is logged
// once with its name and why, without --debug.
TEST_F(UserFolder, BrokenImagesAndFontsAreLoggedOnceWithTheirReason)
{
    std::string font = ts_read_file(r.data + "/tinytrack/map.png").substr(0, 60);
    e2e_write_file(user + "mod.vok", std::to_string(font.size()) + " font.png\n-\n" + font);
    e2e_write_file(user + "title.ppm", "P6 2 1 65535\n" + std::string(12, 'x'));
    ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"},
                         "Warning: image 'title.ppm'"),
              0u)
        << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string log = e2e_log(&r);
    EXPECT_EQ(e2e_count(log, "Warning: image 'font.png' refused: the file ends"), 1) << log;
    EXPECT_EQ(
        e2e_count(log, "Warning: image 'title.ppm' refused: its maxval 65535 is not 1 to 255"), 1)
        << log;
}

} // namespace
