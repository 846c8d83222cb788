// A shared demo and a shared track that name files outside the data
// folders, by absolute path, by "../" and without "@", and a FIFO inside
// them: the game, traced from its first instruction, never opens one of
// those files, refuses the names on its log, does not block on the FIFO,
// and still plays the demo on that track.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "e2e_fixture.h"
#include "e2e_trace.h"

namespace {

const double limit = 120;

class FileAccess : public e2e_windowed_test {
protected:
    void SetUp() override
    {
        e2e_windowed_test::SetUp();
        if (IsSkipped())
            return;
        if (!e2e_trace_available())
            GTEST_SKIP() << "strace cannot trace here";
        outside = ts_temp_dir("e2e_outside");
    }
    std::string outside; // files the game must never open, all named "hostile-target*"
};

// A copy of the builder's "tinytrack" whose object and texture names point
// outside, and a FIFO where a texture is expected.
void hostile_track(const std::string &user, const std::string &out)
{
    std::string from = std::string(TRELVANE_DATA_DIR) + "/tinytrack/", to = user + "hostile/";
    e2e_copy_tree(from, to);
    std::string abs = out + "/hostile-target";
    e2e_write_file(to + "statues",
                   "[50 0 50] 0 " + abs +
                       ".rk @../../hostile-target.png ../hostile-target.shp\n"
                       "[60 0 60] 0 @tyrestack.rk @hostile/pipe.png @tyrestack.shp\n" +
                       ts_read_file(from + "statues"));
    e2e_write_file(to + "billboards", "[40 0 40] 10 1 " + abs +
                                          "-b.png\n[41 0 41] 10 1 #ffffff#hostile-target-c.png\n" +
                                          ts_read_file(from + "billboards"));
    e2e_write_file(to + "decals",
                   "[30 30] 0 4 1 " + abs + "-d.png\n" + ts_read_file(from + "decals"));
    e2e_write_file(to + "lighting", ts_read_file(from + "lighting") + "sky_n " + abs +
                                        "-sky.ppm\nsky_e @../hostile-target.ppm\n");
    e2e_write_file(to + "tileinfo",
                   ts_read_file(from + "tileinfo") + "\ntexture " + abs + "-t.png\naddtile\n");
    mkfifo((to + "pipe.png").c_str(), 0666);
}

TEST_F(FileAccess, HostileDemoAndTrackOpenNothingOutside)
{
    std::string user = r.home + "/Trelvane/";
    hostile_track(user, outside);
    // The targets exist, so an open of one would succeed.
    for (const char *f : {"", "-b", "-c", "-d", "-t", "-body", "-head", "-w", "-g"})
        e2e_write_file(outside + "/hostile-target" + f + ".png",
                       ts_read_file(std::string(TRELVANE_DATA_DIR) + "/tinytrack/map.png"));
    mkfifo((user + "pipe.png").c_str(), 0666);
    mkfifo((user + "pipe.braap").c_str(), 0666);
    std::string abs = outside + "/hostile-target";
    std::string demo = outside + "/shared.qzdemo";
    e2e_write_file(
        demo, "QZ05 2 0 1 1792\nhostile\n"
              "kx125|" +
                  abs +
                  "-body.png|@pipe.png|hostile-target-w.png|@../../hostile-target-head.png\n7\n"
                  "crf250|@../" +
                  abs + "-g.png|" + abs + "-g.png||\n8\n" + std::string(2 * 39 * 300, '\x40'));
    std::string log = r.home + ".opens";
    e2e_trace_opens(&r, log);
    ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound", demo},
                         "MB texture memory used"),
              0u)
        << e2e_log(&r);
    pid_t game = e2e_game_pid(&r);
    ASSERT_GT(game, 0);
    kill(game, SIGTERM);
    ASSERT_TRUE(e2e_wait(&r, limit)) << "the game did not end";
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> opened = e2e_opened_paths(log);
    EXPECT_GT(opened.size(), 50u); // the trace saw the game's own files
    for (const std::string &p : opened)
        EXPECT_EQ(p.find("hostile-target"), std::string::npos) << p;
    std::string text = e2e_log(&r);
    EXPECT_NE(text.find("refused file name"), std::string::npos) << text;
    EXPECT_NE(text.find("is not a regular file"), std::string::npos) << text;
    EXPECT_EQ(text.find("Demo refused"), std::string::npos) << text;
    EXPECT_EQ(text.find("is not in the track list"), std::string::npos) << text;
    unlink(log.c_str());
}

} // namespace
