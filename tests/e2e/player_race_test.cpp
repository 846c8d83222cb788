// The player's race as a new player meets it: a fresh per-user folder with
// default settings (a window, and a recorded demo to read the race back),
// New Race or Time Trial chosen from the main menu with the keys, the
// throttle key held after the gate drop. The first-person camera's printed
// orientation gives the race time and what the player sees; the demo gives
// every rider's pose.
#include <gtest/gtest.h>

#include <math.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_demo.h"
#include "e2e_fixture.h"

namespace {

const double limit = 300;

// The last whole line of the first-person orientation print: race time (s)
// and the world y of the view's up axis.
struct view_line {
    double t;
    float eye[3];
    float up;
};

int last_view(const std::string &out, view_line *v)
{
    size_t end = out.rfind('\n');
    if (end == std::string::npos)
        return 0;
    size_t start = out.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    float *p = v->eye, x[3], z[3];
    if (sscanf(out.c_str() + start, "t=%lf p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f",
               &v->t, &p[0], &p[1], &p[2], &x[0], &x[1], &x[2], &z[0], &z[1], &z[2]) != 10)
        return 0;
    v->up = z[2] * x[0] - z[0] * x[2]; // y of z x x, the view's up
    return 1;
}

// The recorded rider the player looked through: the one nearest his eye at
// the tick of a view line; -1 when the recording does not reach it.
int seen_rider(const e2e_demo &d, const view_line &v)
{
    size_t tick = (size_t)(v.t * 128 + 0.5);
    if (tick >= d.ticks.size())
        return -1;
    int best = -1;
    float nearest = 1e9f;
    for (int i = 0; i < d.riders; i++) {
        e2e_pose eye = {v.eye[0], v.eye[1], v.eye[2], 1, 0, 0};
        float ft = e2e_pose_distance(d.ticks[tick][i], eye);
        if (ft < nearest)
            nearest = ft, best = i;
    }
    return nearest < 5 ? best : -1;
}

class PlayerRace : public e2e_windowed_test {
protected:
    // Starts the game with the default settings plus a recorded demo.
    void start()
    {
        e2e_write_file(r.home + "/Trelvane/config", "video_mode=Windowed\nrecord=Yes\n");
        ASSERT_NE(e2e_launch(&r,
                             {"--width", "160", "--height", "120", "--nosound", "--lock-fps", "32",
                              "--print-orientation"},
                             "GL_VERSION"),
                  0u)
            << e2e_log(&r);
    }
    // New Race from the main menu touching no setting; the recorded demo's
    // header, which gives the gate drop as soon as the race is set up.
    e2e_demo new_race()
    {
        EXPECT_TRUE(e2e_keys(&r, {"Return", "Down", "Return"})); // New Race, then Start
        std::string demo;
        e2e_demo head = {};
        for (int i = 0; i < 600 && !(demo.size() && e2e_demo_read(demo, r.data, &head)); i++) {
            e2e_wait(&r, 0.1);
            demo = e2e_demo_newest(r.home);
        }
        return head;
    }
    // Waits until the race time seen by the player reaches t; the last view.
    view_line wait_for(double t)
    {
        view_line v = {-1, {0, 0, 0}, 0};
        for (int i = 0; i < limit * 10; i++) {
            if (last_view(ts_read_file(r.out_path), &v) && v.t >= t)
                break;
            if (e2e_wait(&r, 0.1))
                break;
        }
        return v;
    }
};

// New Race touching no setting: the player stays upright on the gate
// through the drop, rides off on the throttle and is still riding when he
// lets go; the robots have all left the gate 30 s after the drop.
TEST_F(PlayerRace, NewRaceFromTheMenuRidesOffTheGate)
{
    start();
    e2e_demo head = new_race();
    ASSERT_GT(head.riders, 1) << e2e_log(&r);
    double drop = head.gate_drop / 128.0;
    view_line on_gate = wait_for(drop + 1);
    EXPECT_GT(on_gate.up, 0.9f) << "the player sees the world tilted on the gate";
    ASSERT_TRUE(e2e_hold_key(&r, "x", 1));
    view_line held = wait_for(drop + 7);
    ASSERT_TRUE(e2e_hold_key(&r, "x", 0));
    EXPECT_GT(held.up, 0.8f) << "on the throttle at " << held.t;
    wait_for(drop + 31);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);

    e2e_demo d;
    ASSERT_TRUE(e2e_demo_read(e2e_demo_newest(r.home), r.data, &d));
    int drop_tick = d.gate_drop, after = drop_tick + 30 * 128;
    ASSERT_GT((int)d.ticks.size(), after) << "the recording ends early";
    int me = seen_rider(d, on_gate);
    ASSERT_GE(me, 0) << "no recorded rider where the player's eye was";
    const std::vector<e2e_pose> &start = d.ticks[0];
    // The player upright through the drop.
    for (int t = 0; t <= drop_tick + 128; t++)
        ASSERT_GT(d.ticks[t][me].up, 0.9f) << "player tipped at tick " << t;
    int released = -1;
    for (int t = drop_tick; t < (int)d.ticks.size(); t++)
        if (d.ticks[t][me].throttle > 0)
            released = t;
    ASSERT_GT(released, drop_tick) << "the throttle key never reached the rider";
    const e2e_pose &off = d.ticks[released][me];
    EXPECT_GT(e2e_pose_distance(off, start[me]), 60) << "ridden on the throttle";
    EXPECT_GT(off.up, 0.8f);
    EXPECT_FALSE(off.crashed);
    // Every robot leaves the gate. One that fell in the crush after the start
    // may still be picking himself up, but is off his place; the others are
    // well down the start straight.
    for (int i = 0; i < d.riders; i++) {
        if (i == me)
            continue;
        int fell = 0;
        for (int t = drop_tick; t <= after; t++)
            fell |= d.ticks[t][i].crashed || d.ticks[t][i].up < 0.5f;
        float ft = e2e_pose_distance(d.ticks[after][i], start[i]);
        EXPECT_GT(ft, fell ? 60 : 300)
            << "robot " << i << (fell ? ", who fell," : "") << " 30 s after the drop";
    }
}

// What every player does on the gate: rev against it from 3 s before the
// drop, and here stay on the throttle until 6 s after it, while the start
// straight lasts (held on, he rides off the course at its end and may fall
// there). The bar lets him go at the drop without throwing him, and he is
// away from his gate within 5 s of letting go (every pose read back from
// the demo).
TEST_F(PlayerRace, RevvingOnTheGateRidesAwayAfterTheDrop)
{
    start();
    e2e_demo head = new_race();
    ASSERT_GT(head.riders, 1) << e2e_log(&r);
    double drop = head.gate_drop / 128.0;
    view_line on_gate = wait_for(drop - 3);
    ASSERT_TRUE(e2e_hold_key(&r, "x", 1));
    wait_for(drop + 6);
    ASSERT_TRUE(e2e_hold_key(&r, "x", 0));
    wait_for(drop + 11);
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);

    e2e_demo d;
    ASSERT_TRUE(e2e_demo_read(e2e_demo_newest(r.home), r.data, &d));
    int drop_tick = d.gate_drop;
    int me = seen_rider(d, on_gate);
    ASSERT_GE(me, 0) << "no recorded rider where the player's eye was";
    ASSERT_GT((int)d.ticks.size(), drop_tick) << "the recording ends early";
    EXPECT_GT(d.ticks[drop_tick][me].throttle, 0) << "not revving when the gate dropped";
    int released = -1, away = -1;
    for (int t = drop_tick; t < (int)d.ticks.size(); t++)
        if (d.ticks[t][me].throttle > 0)
            released = t;
    for (int t = 0; t < (int)d.ticks.size() && away < 0; t++)
        if (e2e_pose_distance(d.ticks[t][me], d.ticks[0][me]) > 20)
            away = t;
    ASSERT_GT(released, drop_tick + 5 * 128) << "the throttle key was let go early";
    ASSERT_GE(away, 0) << "never left the gate";
    EXPECT_LE(away, released + 5 * 128) << "left the gate only at tick " << away;
    for (int t = drop_tick; t <= std::min(away, (int)d.ticks.size() - 1); t++) {
        ASSERT_GT(d.ticks[t][me].up, 0.8f) << "thrown at tick " << t;
        ASSERT_FALSE(d.ticks[t][me].crashed) << "down at tick " << t;
    }
}

// Time Trial from the menu: the player is placed on the course and is still
// upright 10 s after the start (the trial's race time starts at 300 s).
TEST_F(PlayerRace, TimeTrialStartsUpright)
{
    start();
    EXPECT_TRUE(e2e_keys(&r, {"Down", "Down", "Down", "Return", "Down", "Return"})); // Time Trial
    view_line v = wait_for(300 + 10);
    EXPECT_GE(v.t, 310) << e2e_log(&r);
    EXPECT_GT(v.up, 0.9f) << "the player sees the world tilted at " << v.t;
    EXPECT_EQ(e2e_stop(&r, SIGTERM), 0) << e2e_stderr(&r);
}

} // namespace
