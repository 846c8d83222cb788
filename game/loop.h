// Frame loop: each frame draws once, measures the real time that passed and
// then runs as many fixed simulation steps of 1/128 s as that time demands.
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

struct stream;

enum {
  LOOP_HISTOGRAM_BUCKETS = 8,
  LOOP_AUDIO_BLOCK_FRAMES = 690, // readback samples per step: int(88320 / 128)
  LOOP_AUDIO_RATE = 88320,
  LOOP_WAIT_FRAME_TRIES = 162,   // tries of 1/16 s for the first GL frame
};

#define LOOP_STEP (1.0 / 128.0)
#define LOOP_MAX_FRAME_TIME 0.125
#define LOOP_WARP_STEPS 100

// Camera modes.
enum {
  CAMERA_RIDER = 0,
  CAMERA_EDITOR = 2,
  CAMERA_ORBIT = 3,
  CAMERA_TRACKSIDE = 4,
  CAMERA_TITLE = 5,
};

// The wall clock the loop reads; tests pass a fake one.
struct loop_clock {
  double (*now)(void *ctx);               // seconds on the platform clock
  void (*sleep)(void *ctx, double seconds);
  void *ctx;
};

// How the frame's time step is chosen.
struct loop_pacing {
  float lock_fps;   // 0 = off
  int warp;
  int connected;    // lock-fps and warp apply only offline
};

struct loop_time {
  double last_frame;    // wall-clock time of the previous frame
  double real_time;     // sum of frame steps
  double sim_time;      // whole fixed steps run
  double game_clock;    // grows by every frame's (scaled) step
  double dt_min, dt_max;
  int histogram[LOOP_HISTOGRAM_BUCKETS]; // frame times: bucket i < step * 2^i
  int measured;         // frames measured so far
};

// main's own values: set by the command line and the loop.
struct loop_state {
  int camera_mode;
  int paused;
  float lock_fps;
  int warp;
  int record_video;
  const char *record_audio_name;  // points into argv, or null
  int no_sound;
  int hud_on;
  int pause_text_on;
  int glfinish;
  int colour_depth;
  float orbit_yaw, orbit_distance, orbit_height;
  float chase_centre[3];          // bike frame's body axes
  int pointer_held;
  int hover_x, hover_y;           // last pointer position the hover test saw
  int video_written_off;          // standard output closed under --record-video
  stream *record_audio;           // open --record-audio file, or null
  loop_time time;
};

void loop_state_defaults(loop_state *s);

// Time keeping.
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

// Input for one step. A source hands out the oldest queued event: any
// (all = 1) or only one stamped no later than (s, us); 1 when it gave one.
typedef int (*loop_event_source)(void *ctx, int all, unsigned s, unsigned us, int *code, int *down);
// Takes the events of the step whose wall-clock moment is given (now = the
// frame's time: a step at or past it takes everything queued) and hands
// each to handle; returns how many were taken.
int loop_take_events(double moment, double now, loop_event_source source, void *ctx,
                     void (*handle)(int code, int down));

// Camera.
// The mode a frame uses, from the previous mode and what exists.
int camera_choose(int mode, int track_loaded, int have_viewed, int viewed_local);
// Tab: 0 -> 3 (or 2 in the editor), 3 -> 4, 4 -> 0, 2 -> 3, 5 stays.
int camera_cycle(int mode, int editor);

// Previous/next rider: the standings index to view from index i of count
// (i = count when the viewed slot is not in the standings).
int standings_neighbour(int i, int count, int dir);

// Warp: the next race's line-up moves every gate kind one gate on (the
// last to the first) over n gates.
void loop_rotate_gate_kinds(int *kinds, int n);

// Screenshots: the first number to use given the data file names (null ended).
unsigned screenshot_first_number(const char *const *names);
