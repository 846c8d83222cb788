// What a player makes survives quitting and coming back, in the real game
// with a fresh per-user folder: the robots' learned lines, the editor's
// gradients and the settings file. Each is made as a player does, the game
// quit (or its start-up fails), started again, and checked from outside: the
// files, the log and what the next race does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "e2e_demo.h"
#include "e2e_fixture.h"

namespace {

const double limit = 120;

// Used slots of a lines file ("ct03" text), or -1 when it does not read.
int lines_used(const std::string &text)
{
    std::istringstream in(text);
    std::string magic, row;
    int segments = 0, total = 0;
    if (!(in >> magic >> segments) || magic != "ct03" || segments <= 0)
        return -1;
    for (int m = 0; m < segments; m++) {
        int used = 0;
        if (!(in >> used) || used < 0)
            return -1;
        total += used;
        for (int j = 0; j < used; j++) {
            int v[9];
            for (int &x : v)
                if (!(in >> x))
                    return -1;
            for (int k = 0; k < v[0] * 5; k++) // "[x y z] speed roll"
                if (!(in >> row))
                    return -1;
        }
    }
    return total;
}

class RunToRun : public e2e_windowed_test {
protected:
    unsigned long start(const std::vector<std::string> &args)
    {
        return e2e_launch(&r, args, "MB texture memory used");
    }
};

// With --learn the quit saves the lines once and whole: the per-user lines
// file holds every recording of the track's own, and the next race, without
// --learn, rides them: its robots leave the gate.
TEST_F(RunToRun, LearnedLinesAreKeptWholeAndTheNextRaceRidesThem)
{
    int seeded = lines_used(ts_read_file(r.data + "/tinytrack/lines_novice"));
    ASSERT_GT(seeded, 0);
    ASSERT_NE(
        start({"--width", "64", "--height", "48", "--nosound", "--learn", "--track", "tinytrack"}),
        0u)
        << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string kept = ts_read_file(e2e_user_file(&r, "tinytrack/lines_novice"));
    EXPECT_EQ(lines_used(kept), seeded) << kept.substr(0, 300);

    e2e_write_file(e2e_user_file(&r, "config"), e2e_robot_race_config("tinytrack", 17, 3));
    unsigned long w =
        e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound", "--warp"}, "GL_VERSION");
    ASSERT_NE(w, 0u) << e2e_log(&r);
    e2e_demo d = {};
    EXPECT_TRUE(e2e_race_recorded(&r, w, 15, limit, &d)) << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    ASSERT_EQ(d.riders, 3);
    int after = d.gate_drop + 15 * 128;
    ASSERT_GT((int)d.ticks.size(), after);
    for (int i = 0; i < d.riders; i++)
        EXPECT_GT(e2e_pose_distance(d.ticks[after][i], d.ticks[0][i]), 60) << "robot " << i;
}

// A gradient made in the editor and saved comes back at the next start: the
// editor reads "edinfo" inside the track load, so saving again writes the
// gradient again instead of an empty file.
TEST_F(RunToRun, EditorGradientsComeBackAtTheNextStart)
{
    const std::vector<std::string> editor = {"--width",   "640",      "--height", "480",
                                             "--nosound", "--editor", "--track",  "tinytrack"};
    const std::string edinfo = e2e_user_file(&r, "tinytrack/edinfo");
    unsigned long w = start(editor);
    ASSERT_NE(w, 0u) << e2e_log(&r);
    ASSERT_TRUE(e2e_keys(&r, {"Escape"})); // the main menu is open at start
    ASSERT_TRUE(e2e_editor_save(&r, w, edinfo)) << e2e_log(&r);
    // In the panel (rows 1.5 of the window's 64 units high, from 0.5 down):
    // the mode "Gradient Placement" (row 9), then its "New Gradient" (row 24).
    const float u = 480 / 64.0f;
    ASSERT_TRUE(e2e_click(w, (int)(10.5f * u), (int)((0.5f + 9 * 1.5f + 0.75f) * u)));
    ASSERT_TRUE(e2e_click(w, (int)(10.5f * u), (int)((0.5f + 24 * 1.5f + 0.75f) * u)));
    ASSERT_TRUE(e2e_move_pointer(w, 400, 240)); // keys go to the panel row under the pointer
    ASSERT_TRUE(e2e_editor_save(&r, w, edinfo));
    std::string made = ts_read_file(edinfo);
    ASSERT_NE(made.find("add_gradient "), std::string::npos) << made;
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);

    w = start(editor);
    ASSERT_NE(w, 0u) << e2e_log(&r);
    ASSERT_TRUE(e2e_keys(&r, {"Escape"}));
    ASSERT_TRUE(e2e_move_pointer(w, 400, 240));
    ASSERT_TRUE(e2e_editor_save(&r, w, edinfo)) << e2e_log(&r);
    EXPECT_EQ(ts_read_file(edinfo), made);
    ASSERT_TRUE(e2e_close_window(w));
    ASSERT_TRUE(e2e_wait(&r, limit));
    EXPECT_EQ(r.status, 0);
}

// A start-up that fails after reading the settings (game data without a
// track) leaves "config" byte for byte as it was; the next good start runs
// and keeps its settings at the quit.
TEST_F(RunToRun, AStartUpThatFailsLeavesTheSettingsFileAsItWas)
{
    const std::string config = "video_mode=Windowed\nskill=Expert\nlaps=7.000000\n";
    e2e_write_file(e2e_user_file(&r, "config"), config);
    std::string bare = r.home + "/../bare";
    e2e_write_file(bare + "/zzzz.vok", ts_read_file(r.data + "/zzzz.vok"));
    r.data = bare;
    EXPECT_EQ(e2e_run_to_exit(&r, {"--width", "64", "--height", "48", "--nosound"}), 1);
    EXPECT_NE(e2e_stderr(&r).find("No tracks found"), std::string::npos) << e2e_stderr(&r);
    EXPECT_EQ(ts_read_file(e2e_user_file(&r, "config")), config);

    r.data = TRELVANE_DATA_DIR;
    ASSERT_NE(e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound"}, "GL_VERSION"), 0u)
        << e2e_log(&r);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0);
    std::string saved = ts_read_file(e2e_user_file(&r, "config"));
    EXPECT_NE(saved.find("\nskill=Expert\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nlaps=7.000000\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.rfind("xres=", 0), 0u) << saved; // written whole by the game
}

} // namespace
