// Robots leaving the starting gate in the real game: a race of the default
// line-up's robots started from the New Race menu with the keys, recorded,
// and read back from the demo's frames, the riders' packed states.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <string>

#include "e2e_demo.h"
#include "e2e_fixture.h"

namespace {

const double limit = 240;

// The default line-up's gates (18 to 23) all robots, every other gate empty,
// the race recorded.
std::string robots_config()
{
    std::string c = "video_mode=Windowed\ntrack=rabbithill\nrecord=Yes\n";
    char row[32];
    for (int i = 0; i < 40; i++) {
        snprintf(row, sizeof row, "slot%02d=%s\n", i, i >= 17 && i <= 22 ? "Robot" : "Empty");
        c += row;
    }
    return c;
}

class RobotStart : public e2e_windowed_test {};

TEST_F(RobotStart, EveryRobotIsFarFromItsGateThirtySecondsAfterTheDrop)
{
    e2e_write_file(e2e_user_file(&r, "config"), robots_config());
    ASSERT_NE(
        e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound", "--warp"}, "GL_VERSION"),
        0u)
        << e2e_log(&r);
    EXPECT_TRUE(e2e_keys(&r, {"Return", "Down", "Return"})); // New Race, then Start
    // Frames are flushed every tick: wait for the one 30 s after the drop.
    e2e_demo d = {};
    for (int i = 0; i < limit * 10; i++) {
        std::string demo = e2e_demo_newest(r.home);
        if (!demo.empty() && e2e_demo_read(demo, r.data, &d) &&
            (int)d.ticks.size() > d.gate_drop + 30 * 128)
            break;
        if (e2e_wait(&r, 0.1))
            break;
    }
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);
    ASSERT_EQ(d.riders, 6) << e2e_log(&r);
    int after = d.gate_drop + 30 * 128;
    ASSERT_GT((int)d.ticks.size(), after) << "the recording ends early";
    for (int i = 0; i < d.riders; i++)
        EXPECT_GT(e2e_pose_distance(d.ticks[after][i], d.ticks[0][i]), 300) << "robot " << i;
}

} // namespace
