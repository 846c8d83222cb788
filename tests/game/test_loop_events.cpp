// Each input event lands in the fixed step whose wall-clock moment it
// precedes, however the frames are paced.
#include <gtest/gtest.h>

#include <vector>

#include "game/shell/loop.h"
#include "game/shell/loop_events.h"
#include "platform/wenk.h"

namespace {

int ring_source(void *ctx, int all, unsigned s, unsigned us, int *code, int *down)
{
    wenk_event_ring *ring = (wenk_event_ring *)ctx;
    return all ? wenk_event_ring_pop(ring, code, down)
               : wenk_event_ring_pop_before(ring, code, down, s, us);
}

std::vector<int> step_of_code; // code -> global step index (1-based)
int current_step;
void record(int code, int) { step_of_code[code] = current_step; }

double fake_time;
double fake_now(void *) { return fake_time; }
void fake_sleep(void *, double s) { fake_time += s; }

// Queues the events (code = index) whose stamps are before limit, from *next on.
void arrive(wenk_event_ring *ring, const std::vector<double> &stamps, size_t *next, double limit)
{
    for (; *next < stamps.size() && stamps[*next] <= limit; ++*next) {
        double whole = (int)stamps[*next];
        wenk_event_ring_push(ring, (int)*next, 1, (unsigned)whole,
                             (unsigned)((stamps[*next] - whole) * 1e6 + 0.5));
    }
}

// Runs frames of the given lengths from t = 100 s; the events stamped at
// the given times arrive as the clock passes them (all at once when early
// is set). Returns the step each event was taken in.
std::vector<int> run(const std::vector<double> &frames, const std::vector<double> &stamps,
                     int early = 0)
{
    wenk_event_ring ring = {};
    size_t next = 0;
    if (early)
        arrive(&ring, stamps, &next, 1e9);
    step_of_code.assign(stamps.size(), 0);
    current_step = 0;
    fake_time = 100;
    loop_clock c = {fake_now, fake_sleep, 0};
    loop_pacing p = {0, 0, 0};
    loop_time t;
    loop_time_start(&t, fake_time);
    for (double f : frames) {
        fake_time += f;
        arrive(&ring, stamps, &next, fake_time);
        loop_time_advance(&t, loop_time_measure(&t, &c, &p));
        while (loop_time_step_due(&t)) {
            current_step++;
            loop_take_events(loop_time_step_moment(&t), t.last_frame, ring_source, &ring, record);
        }
    }
    return step_of_code;
}

TEST(LoopEvents, EventsLandInTheStepTheyPrecede)
{
    // Steps end at 100 + k/128 s: 100.0078, 100.0156, 100.0234, ...
    const std::vector<double> stamps = {100.001, 100.007, 100.010, 100.030, 100.060};
    const std::vector<int> want = {1, 1, 2, 4, 8};
    EXPECT_EQ(run({0.0625}, stamps), want);
    EXPECT_EQ(run({0.03125, 0.03125}, stamps), want);
    EXPECT_EQ(run({0.0078125, 0.0234375, 0.03125}, stamps), want);
}

TEST(LoopEvents, LastStepOfAFrameTakesEverythingQueued)
{
    // An event stamped after the frame's clock reading still comes in the
    // frame's last step rather than waiting a frame.
    EXPECT_EQ(run({0.03125}, {100.05}, 1), std::vector<int>{4});
}

} // namespace
