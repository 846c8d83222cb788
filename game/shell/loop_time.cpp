// Frame time keeping: the frame step, the fixed-step accumulator, the
// frame-time histogram and the network clock-sync factor.
#include "game/shell/loop_time.h"
#include "base/mathlib.h"

#include <math.h>
#include <string.h>

void loop_time_start(loop_time *t, double now)
{
    memset(t, 0, sizeof *t);
    t->last_frame = now;
}

// A dt of 0.02 s is 2.56 steps and lands in bucket 2; the last bucket takes 0.5 s and more.
int loop_histogram_bucket(double dt)
{
    for (int i = 0; i < LOOP_HISTOGRAM_BUCKETS - 1; i++)
        if (dt < LOOP_STEP * (double)(1 << i))
            return i;
    return LOOP_HISTOGRAM_BUCKETS - 1;
}

double loop_time_measure(loop_time *t, const loop_clock *c, const loop_pacing *p)
{
    double now = c->now(c->ctx);
    double dt = now - t->last_frame;
    // Counted before any sleep, lock or cap, so the histogram shows the frame's unpaced time.
    t->histogram[loop_histogram_bucket(dt)]++;
    int paced = 0;
    if (!p->connected && p->lock_fps > 0) {
        double frame = 1.0 / p->lock_fps;
        if (dt < frame) {
            c->sleep(c->ctx, frame - dt);
            now = c->now(c->ctx);
        }
        dt = frame;
        paced = 1;
    }
    // Warp comes after the frame lock and replaces its dt; being paced, its 0.78125 s also escapes
    // the cap.
    if (!p->connected && p->warp) {
        dt = LOOP_WARP_STEPS * LOOP_STEP;
        paced = 1;
    }
    if (!paced) {
        // A sleep may end early, so the time is measured again until a full step has passed.
        while (dt < LOOP_STEP) {
            c->sleep(c->ctx, LOOP_STEP - dt);
            now = c->now(c->ctx);
            dt = now - t->last_frame;
        }
        if (dt > LOOP_MAX_FRAME_TIME)
            dt = LOOP_MAX_FRAME_TIME;
    }
    if (t->measured == 0 || dt < t->dt_min)
        t->dt_min = dt;
    if (t->measured == 0 || dt > t->dt_max)
        t->dt_max = dt;
    t->measured++;
    t->last_frame = now;
    return dt;
}

void loop_time_advance(loop_time *t, double dt)
{
    t->real_time += dt;
    t->game_clock += dt;
}

int loop_time_step_due(loop_time *t)
{
    // Simulated time may end up to one step ahead; the surplus carries over and delays the next
    // frame's first step.
    if (t->sim_time >= t->real_time)
        return 0;
    t->sim_time += LOOP_STEP;
    return 1;
}

double loop_time_step_moment(const loop_time *t)
{
    // Expects loop_time_step_due to have counted this step already.
    return t->last_frame - (t->real_time - t->sim_time);
}

double clock_sync_factor(double x, int gate_dropped)
{
    if (x < 0)
        return 0.5 + 0.5 * m_clampd(x + 1, 0, 1);
    // At x = 0.0625 the factor is 1.0625 after the gate drop, where it stops at 1.125, but 1.1875
    // before it, where it can reach 4.
    return gate_dropped ? 1 + m_clampd(8 * x, 0, 1) / 8 : 1 + 3 * m_clampd(x, 0, 1);
}
