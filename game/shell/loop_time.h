// Frame time keeping. Each frame draws once, measures the real time that
// passed and then runs as many fixed simulation steps of 1/128 s as that
// time demands.
//
// Time keeping uses three clocks in seconds: real time (the sum of the
// frames' time steps), simulated time (whole steps run so far) and the game
// clock (real time as the rest of the game sees it). A frame's step is the
// wall-clock time since the previous frame, except that offline a lock-fps
// rate F makes it exactly 1/F and warp makes it exactly 100 steps; otherwise
// the loop sleeps while it is under one step and caps it at 0.125 s, so a
// stall never runs more than 16 steps. Connected, the step is scaled by the
// clock-sync factor so the race tick follows the server's.
#pragma once

enum {
    LOOP_HISTOGRAM_BUCKETS = 8,
};

#define LOOP_STEP (1.0 / 128.0)
#define LOOP_MAX_FRAME_TIME 0.125
#define LOOP_WARP_STEPS 100

// The wall clock the loop reads; tests pass a fake one.
struct loop_clock {
    double (*now)(void *ctx); // seconds on the platform clock
    void (*sleep)(void *ctx, double seconds);
    void *ctx;
};

// How the frame's time step is chosen.
struct loop_pacing {
    float lock_fps; // 0 = off
    int warp;
    int connected; // lock-fps and warp apply only offline
};

struct loop_time {
    double last_frame; // wall-clock time of the previous frame
    double real_time;  // sum of frame steps
    double sim_time;   // whole fixed steps run
    double game_clock; // grows by every frame's (scaled) step
    double dt_min, dt_max;
    int histogram[LOOP_HISTOGRAM_BUCKETS]; // frame times: bucket i < step * 2^i
    int measured;                          // frames measured so far
};

// --- per frame and per step ---
void loop_time_start(loop_time *t, double now);
// Histogram bucket of a frame time: the first i in 0..6 with dt < step * 2^i, else 7.
int loop_histogram_bucket(double dt);
// Measures the frame (sleeping as the pacing demands) and returns its time
// step in seconds before any clock-sync scaling; the frame's wall-clock time
// becomes last_frame.
double loop_time_measure(loop_time *t, const loop_clock *c, const loop_pacing *p);
// Adds the frame's (scaled) step to the real time and the game clock.
void loop_time_advance(loop_time *t, double dt);
// 1 when simulated time is behind real time; then it advances one step.
int loop_time_step_due(loop_time *t);
// The current step's wall-clock moment: last_frame - (real - simulated).
double loop_time_step_moment(const loop_time *t);
// Scale of the frame step when connected; x = (server estimate - tick - 1) * step.
double clock_sync_factor(double x, int gate_dropped);
