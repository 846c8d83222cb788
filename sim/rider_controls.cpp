// Control setters, the edge-triggered shift and the read accessors.
#include "sim/rider_controls.h"

#include <math.h>

#include "base/mathlib.h"
#include "base/tex.h"

namespace {

// Throttle, dab, back up and lean are forced to 0 by this test, while clutch, brakes and steering
// keep taking input during a crash.
int crashed(const rider *r) { return r->crash_timer > 0; }

} // namespace

void rider_set_throttle(rider *r, float v)
{
    r->controls.throttle = crashed(r) ? 0 : m_clampf_nan_hi(v, 0, 1);
}
void rider_set_clutch(rider *r, float v) { r->controls.clutch = m_clampf_nan_hi(v, 0, 1); }
void rider_set_front_brake(rider *r, float v)
{
    r->controls.front_brake = m_clampf_nan_hi(v, 0, 1);
}
void rider_set_rear_brake(rider *r, float v) { r->controls.rear_brake = m_clampf_nan_hi(v, 0, 1); }
void rider_set_steer(rider *r, float v) { r->controls.steer = m_clampf_nan_hi(v, -1, 1); }
void rider_set_dab(rider *r, float v)
{
    r->controls.dab = crashed(r) ? 0 : m_clampf_nan_hi(v, 0, 1);
}
void rider_set_back_up(rider *r, float v)
{
    r->controls.back_up = crashed(r) ? 0 : m_clampf_nan_hi(v, 0, 1);
}
void rider_set_lean(rider *r, float v)
{
    r->controls.lean = crashed(r) ? 0 : m_clampf_nan_hi(v, -1, 1);
}

int rider_shift(rider *r, int input)
{
    // A refused input is not remembered, so one held through a crash still shifts once afterwards.
    // A direct change from 1 to -1 counts as a new input.
    if (crashed(r) || input == r->last_shift_input || input < -1 || input > 1)
        return 0;
    r->last_shift_input = input;
    int g = r->controls.gear + input;
    g = g < 0 ? 0 : g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g;
    // Steps down over gears without a ratio, stopping at 0 at the latest. If gear 4 is the last
    // with a ratio, shifting up gives 5, falls back to 4 and returns 0.
    while (g > 0 && r->bike.gear_ratios[g] <= 0)
        g--;
    // Compared after all limits, so a shift beyond either end reports no change, though its input
    // was recorded.
    int changed = g != r->controls.gear;
    r->controls.gear = g;
    return changed;
}

int rider_run_spoiled(const rider *r) { return r->run_spoiled != 0 && !r->finished; }
float rider_clutch(const rider *r) { return r->controls.clutch; }
float rider_throttle(const rider *r) { return r->controls.throttle; }
int rider_gear(const rider *r) { return r->controls.gear; }
dBodyID rider_frame_body(const rider *r) { return r->rider_bodies[RIDER_FRAME]; }
dBodyID rider_torso_body(const rider *r) { return r->rider_bodies[RIDER_TORSO]; }
const char *rider_bike_name(const rider *r) { return r->bike.name; }
const char *rider_bike_class(const rider *r) { return r->bike.bike_class; }
const char *rider_number(const rider *r) { return r->assets.number_text; }
const char *rider_body_texture_name(const rider *r) { return tex_name(r->assets.body_texture); }
const char *rider_head_texture_name(const rider *r) { return tex_name(r->assets.head_texture); }
const char *rider_bike_texture_name(const rider *r) { return tex_name(r->assets.bike_texture); }
const char *rider_wheels_texture_name(const rider *r) { return tex_name(r->assets.wheels_texture); }
