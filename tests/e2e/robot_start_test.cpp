// Robots leaving the starting gate in the real game: a race of the default
// line-up's robots started from the New Race menu with the keys, recorded,
// and read back from the demo's frames, the riders' packed states.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "e2e_demo.h"
#include "e2e_fixture.h"

namespace {

const double limit = 240;

class RobotStart : public e2e_windowed_test {};

TEST_F(RobotStart, EveryRobotIsFarFromItsGateThirtySecondsAfterTheDrop)
{
    // The default line-up's gates (18 to 23) all robots, the race recorded.
    e2e_write_file(e2e_user_file(&r, "config"), e2e_robot_race_config("rabbithill", 17, 6));
    unsigned long w =
        e2e_launch(&r, {"--width", "64", "--height", "48", "--nosound", "--warp"}, "GL_VERSION");
    ASSERT_NE(w, 0u) << e2e_log(&r);
    e2e_demo d = {};
    e2e_race_recorded(&r, w, 30, limit, &d);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);
    ASSERT_EQ(d.riders, 6) << e2e_log(&r);
    int after = d.gate_drop + 30 * 128;
    ASSERT_GT((int)d.ticks.size(), after) << "the recording ends early";
    for (int i = 0; i < d.riders; i++)
        EXPECT_GT(e2e_pose_distance(d.ticks[after][i], d.ticks[0][i]), 300) << "robot " << i;
}

} // namespace
