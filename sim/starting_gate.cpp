// The starting gate: its drop tick, its bars and the false start.
#include "sim/starting_gate.h"

#include <math.h>

#include "base/mt.h"
#include "base/util_array.h"
#include "base/util_console.h"
#include "sim/rider_controls.h"
#include "sim/rider_private.h"
#include "sim/sim.h"
#include "terrain/terrain.h"
#include "terrain/track.h"

starting_gate_state starting_gate = {};

void starting_gate_set_drop(int tick) { sim_state.gate_drop_tick = tick; }

void starting_gate_draw_drop(void)
{
    double u = (double)(mt_next() & 0x7fffffff) * (1.0 / 2147483648.0);
    starting_gate_set_drop((int)(128.0 * (2 * u + 13)));
}

void starting_gate_reset(void)
{
    starting_gate.false_start_hold = 0;
    for (int g = 0; g < TRACK_SLOTS; g++) {
        int has = g < current_track.start_gate_count;
        starting_gate.gate_statue[g] = has ? current_track.start_gates[g].statue : -1;
        starting_gate.bar_state[g] = has ? 1.0f : 0.0f;
    }
}

void starting_gate_place_local(const float position[3])
{
    for (int i = 0; i < 3; i++)
        starting_gate.start_position[i] = position[i];
    starting_gate.false_start_hold = 0;
}

void starting_gate_false_start(rider *r, int tick)
{
    if (starting_gate.false_start_hold > 0) {
        starting_gate.false_start_hold--;
        rider_set_front_brake(r, 1);
        rider_set_rear_brake(r, 1);
        rider_set_back_up(r, 0);
        rider_set_clutch(r, 0);
        rider_set_throttle(r, 0);
        rider_set_dab(r, 1);
        return;
    }
    if (tick > sim_state.gate_drop_tick)
        return;
    float p[3], d[3];
    body_pos(r->rider_bodies[RIDER_FRAME], p);
    v3_sub(d, p, starting_gate.start_position);
    if (v3_len2(d) >= 9) {
        starting_gate.false_start_hold =
            STARTING_GATE_FALSE_START_TICKS + (sim_state.gate_drop_tick - tick);
        util_console_print("15 second false start penalty");
    }
}

// The bars stand up until the drop and fall in 1/8 s after it. A rider
// revving against his gate does not hold it up: the board swings forward and
// down, away from a wheel leaning on it, so it lets him go without a push,
// where holding it while he touches it would keep a rider who stays on the
// throttle behind it for good. A bar still up long after the drop (a race
// set up after it) falls the same way.
void starting_gate_bars(int tick)
{
    int gates = current_track.start_gate_count;
    if (gates > TRACK_SLOTS)
        gates = TRACK_SLOTS;
    for (int g = 0; g < gates; g++) {
        statue *s = (statue *)util_array_at(&current_track.statues, starting_gate.gate_statue[g]);
        float &bar = starting_gate.bar_state[g];
        if (!s || !(bar > 0))
            continue;
        if (sim_state.gate_drop_tick < tick)
            bar = fmaxf(0, bar - 8 * RIDER_STEP);
        starting_gate_bar_orientation(s, bar, s->orientation);
    }
}

void starting_gate_bar_orientation(const statue *s, float bar, float out[9])
{
    float a = bar * 3 * (float)M_PI / 16, c = cosf(a), sn = sinf(a), m[9];
    const float turn[9] = {1, 0, 0, 0, c, sn, 0, -sn, c};
    terrain_orient_matrix(m, s->x, s->z, s->yaw);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            float v = 0;
            for (int k = 0; k < 3; k++)
                v += m[3 * row + k] * turn[3 * k + col];
            out[3 * row + col] = v;
        }
}
