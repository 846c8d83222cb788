// Helpers shared by the auto pilot's driving and learning files.
#pragma once

#include <math.h>

#include "autopilot/autopilot.h"
#include "base/mathlib.h"
#include "sim/rider.h"
#include "terrain/track.h"

#define AP_DT (1.0f / 128.0f)

// A rider contact this recent (a second) still holds a stuck robot back.
enum { AP_TOUCH_TICKS = 128 };
// 1 when r touched another rider less than AP_TOUCH_TICKS ticks before tick.
static inline int ap_touched_lately(const rider *r, int tick)
{
    return r->last_rider_hit_tick >= 0 && tick - r->last_rider_hit_tick < AP_TOUCH_TICKS;
}

// Frame position, velocity and an axis of the frame in world coordinates.
void ap_frame_pos(const rider *r, float out[3]);
void ap_frame_vel(const rider *r, float out[3]);
void ap_frame_axis(const rider *r, float x, float y, float z, float out[3]);
// The followed recording's samples and count.
line_sample *ap_followed(const rider *r, int *count);
// Empties the followed recording (index 0).
void ap_followed_clear(rider *r);
// Gate index g wrapped into the lap list; the checkpoint of gate g; whether
// gate g is counted.
int ap_gate_wrap(int g);
int ap_gate_counts(int g);
// The checkpoint of gate g (wrapped), or null; that of the next gate r has
// to pass.
const checkpoint *ap_gate_checkpoint(int g);
const checkpoint *ap_next_gate(const rider *r);
// Tick of gate g of r, -1 when none (tick(-1) = 0).
int ap_gate_tick(const rider *r, int g);
// The rider on standings place, or null.
rider *ap_standings_rider(int place);
// The learning step of autopilot_learn; with race 0 (seeding) the race's
// standings and finish rule play no part.
void ap_learn(rider *r, int race);
// Adds one crash to the recording r followed in segment m.
void ap_charge_crash(rider *r, int m);
// Picks and appends the next recording when the followed one runs short.
void ap_pick(rider *r);
// The slow drive's target speed at the frame's speed and roll: 15 ft/s, 5
// when slow and leaning, 2 when slow and leaning past 0.25 rad, at most 4.8
// while another rider's frame is within 6 ft and 3 while r touched a rider
// within the last second.
float ap_recovery_speed(const rider *r, float speed, float roll);
// What the stuck recovery steers and tows toward: the horizon sample s, or
// the next gate's centre when the straight way from the front wheel to s
// would pass outside that gate.
line_sample ap_recovery_aim(const rider *r, const line_sample *s);
// The horizontal velocity the tow pulls r's front wheel at toward sample s:
// 5 ft/s toward it, plus 5 ft/s away from a rider r touches.
void ap_tow_velocity(const rider *r, const line_sample *s, float out[3]);
// Target speed t capped for the nearest rider ahead in the path as normal
// driving caps it (the turn the present lean rides, on level ground), but
// not for a stuck robot r touched within the last second.
float ap_avoid_ahead(rider *r, float t);
// The steering command steer, blended below 5 ft/s (wholly below 3) into
// turning the bars toward aim while the front wheel is on the ground.
float ap_walking_steer(const rider *r, float speed, const float aim[3], float steer);
// The first airborne pair from 'from' within 20 samples, or -1.
int ap_jump_from(const line_sample *f, int count, int from);
