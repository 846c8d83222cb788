// Frame time keeping driven by a fake clock: lock-fps, warp, the clamp,
// the histogram and the clock-sync factor.
#include <gtest/gtest.h>

#include <vector>

#include "game/shell/loop.h"

namespace {

// A wall clock that frames advance by a chosen work time, and sleeps by
// exactly what was asked.
struct fake_clock {
    // Seconds. Tests add work time to it directly, and fake_sleep adds the time slept.
    double now;
    // Lets a test tell that a short frame really slept.
    int sleeps;
};

double fake_now(void *ctx) { return ((fake_clock *)ctx)->now; }
void fake_sleep(void *ctx, double s)
{
    ((fake_clock *)ctx)->now += s;
    ((fake_clock *)ctx)->sleeps++;
}

// Runs frames with the given work times; returns the steps of each frame.
std::vector<int> run_frames(const loop_pacing &p, const std::vector<double> &work, loop_time *t)
{
    fake_clock fc = {100.0, 0};
    loop_clock c = {fake_now, fake_sleep, &fc};
    loop_time_start(t, fc.now);
    std::vector<int> steps;
    for (double w : work) {
        fc.now += w;
        // Measuring comes first, since it yields the frame's length that loop_time_advance then
        // adds to the time to be simulated.
        loop_time_advance(t, loop_time_measure(t, &c, &p));
        int n = 0;
        // Each call that returns 1 also uses up one step, so the loop ends once the simulation has
        // caught up.
        while (loop_time_step_due(t))
            n++;
        steps.push_back(n);
    }
    return steps;
}

int total(const std::vector<int> &v)
{
    int n = 0;
    for (int x : v)
        n += x;
    return n;
}

TEST(LoopTime, LockFpsGivesExactlyOneFrameOfGameTime)
{
    loop_pacing p = {30, 0, 0};
    // Frames much shorter than 1/30 s, much longer, and uneven.
    const std::vector<double> paces[] = {std::vector<double>(60, 0.001),
                                         std::vector<double>(60, 0.2),
                                         {0.5, 0.0, 0.03, 1.0, 0.01, 0.07}};
    std::vector<int> counts;
    for (const std::vector<double> &w : paces) {
        loop_time t;
        fake_clock fc = {0, 0};
        loop_clock c = {fake_now, fake_sleep, &fc};
        loop_time_start(&t, 0);
        for (double x : w) {
            fc.now += x;
            double dt = loop_time_measure(&t, &c, &p);
            // Exact equality holds because the length comes from the setting and not from the
            // clock.
            EXPECT_EQ(dt, 1.0 / 30.0f) << x;
            loop_time_advance(&t, dt);
        }
        // Adding 1/30 again and again rounds a little, hence the tolerance.
        EXPECT_NEAR(t.game_clock, w.size() / 30.0, 1e-12);
        loop_time t2;
        std::vector<int> s = run_frames(p, std::vector<double>(w.begin(), w.begin() + 6), &t2);
        counts.push_back(total(s));
    }
    // Six frames of 1/30 s are 25.6 steps: the same count whatever the pacing.
    EXPECT_EQ(counts[0], 26);
    // The step count rounds up: a part step still owed runs as a whole one, so 25.6 gives 26.
    EXPECT_EQ(counts[1], 26);
    EXPECT_EQ(counts[2], 26);
}

TEST(LoopTime, WarpRunsExactlyOneHundredStepsPerFrame)
{
    loop_pacing p = {0, 1, 0};
    loop_time t;
    // Work times from nothing to 10 s all give the same count, so warp does not depend on the
    // clock.
    for (int n : run_frames(p, {0.0, 0.001, 3.0, 0.05, 10.0}, &t))
        EXPECT_EQ(n, LOOP_WARP_STEPS);
}

TEST(LoopTime, LockFpsAndWarpApplyOnlyOffline)
{
    // The third field marks a connected game, where the lock and warp set here are ignored: 0.0625
    // s gives 8 steps, and 10 s is capped at 0.125 s, which gives 16.
    loop_pacing p = {30, 1, 1};
    loop_time t;
    std::vector<int> s = run_frames(p, {0.0625, 10.0}, &t);
    EXPECT_EQ(s[0], 8);
    EXPECT_EQ(s[1], 16);
}

TEST(LoopTime, StallsAreCappedAndShortFramesSleep)
{
    loop_pacing p = {0, 0, 0};
    fake_clock fc = {5, 0};
    loop_clock c = {fake_now, fake_sleep, &fc};
    loop_time t;
    loop_time_start(&t, fc.now);
    // The stall's time beyond 0.125 s is dropped, not caught up in later frames.
    fc.now += 10.0;
    double dt = loop_time_measure(&t, &c, &p);
    EXPECT_EQ(dt, 0.125);
    loop_time_advance(&t, dt);
    int n = 0;
    while (loop_time_step_due(&t))
        n++;
    EXPECT_EQ(n, 16);
    // One millisecond is less than a step, so measuring sleeps until at least a step has passed.
    fc.now += 0.001;
    dt = loop_time_measure(&t, &c, &p);
    EXPECT_GE(dt, LOOP_STEP);
    EXPECT_GE(fc.sleeps, 1);
    // The frame's time is read after the sleep; otherwise the slept time would count again in the
    // next frame.
    EXPECT_EQ(t.last_frame, fc.now);
    EXPECT_EQ(t.dt_max, 0.125);
    EXPECT_EQ(t.dt_min, dt);
}

TEST(LoopTime, StepMomentTrailsTheFrameByTheUnsimulatedTime)
{
    loop_pacing p = {0, 0, 0};
    loop_time t;
    run_frames(p, {0.0625}, &t); // 8 steps exactly
    EXPECT_EQ(loop_time_step_moment(&t), t.last_frame);
    // Adds two steps of unsimulated time without moving last_frame. Taking one leaves one owed, so
    // the moment lies one step before the frame.
    t.real_time += 2 * LOOP_STEP;
    ASSERT_EQ(loop_time_step_due(&t), 1);
    EXPECT_EQ(loop_time_step_moment(&t), t.last_frame - LOOP_STEP);
}

TEST(LoopTime, HistogramBuckets)
{
    // Bucket limits double: under 1 step is bucket 0, 1 step is 1, 3 steps are 2, 63 are 6 and 64
    // are 7. The last bucket takes everything longer, such as the 1280 steps of 10 s.
    const struct {
        double dt;
        int bucket;
    } cases[] = {{0, 0},
                 {LOOP_STEP * 0.99, 0},
                 {LOOP_STEP, 1},
                 {LOOP_STEP * 3, 2},
                 {LOOP_STEP * 63, 6},
                 {LOOP_STEP * 64, 7},
                 {10, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(loop_histogram_bucket(c.dt), c.bucket) << c.dt;
}

TEST(LoopTime, ClockSyncFactor)
{
    // The cases fit 1 + x/2 below zero, with x held at -1, so -3 gives 0.5. Above zero they fit 1
    // + 3x with x held at 1, so 0.5 gives 2.5; after a drop they fit 1 + x with x held at 0.125,
    // so 0.5 gives just 1.125.
    const struct {
        double x;
        int dropped;
        double factor;
    } cases[] = {{0.5, 0, 2.5}, {0.5, 1, 1.125}, {-1, 0, 0.5}, {-3, 1, 0.5},  {-0.5, 1, 0.75},
                 {0, 0, 1},     {0, 1, 1},       {5, 0, 4},    {5, 1, 1.125}, {0.0625, 1, 1.0625}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(clock_sync_factor(c.x, c.dropped), c.factor) << c.x << " " << c.dropped;
}

} // namespace
