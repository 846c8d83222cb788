// Small shared pieces: frame state, the followed recording, gate lookups.
#include "autopilot/autopilot_private.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

void ap_frame_pos(const rider *r, float out[3])
{
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    for (int k = 0; k < 3; k++)
        out[k] = (float)p[k];
}

void ap_frame_vel(const rider *r, float out[3])
{
    const dReal *p = dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME]);
    for (int k = 0; k < 3; k++)
        out[k] = (float)p[k];
}

// Rotates a direction from the frame's axes to the world without adding its position; (0, 0, -1)
// gives the way the nose points.
void ap_frame_axis(const rider *r, float x, float y, float z, float out[3])
{
    dVector3 w;
    dBodyVectorToWorld(r->rider_bodies[RIDER_FRAME], x, y, z, w);
    for (int k = 0; k < 3; k++)
        out[k] = (float)w[k];
}

// Returns the live array, so writes through it change the recording, as join relies on. Indices
// taken before append may not fit afterwards, since it can shift the samples.
line_sample *ap_followed(const rider *r, int *count)
{
    *count = r->followed_recording.count;
    return (line_sample *)r->followed_recording.items;
}

// Count and horizon are reset together, so the horizon never points past the samples.
void ap_followed_clear(rider *r)
{
    r->followed_recording.count = 0;
    r->horizon_index = 0;
}

// Folds later laps onto the first normal lap: with f = 3 and l = 5, gate 9 becomes 3 + 6 % 5 = 4.
int ap_gate_wrap(int g)
{
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, l = tr->normal_lap_count;
    if (g < f || l <= 0)
        return g;
    return f + (g - f) % l;
}

int ap_gate_counts(int g)
{
    return g >= 0 && current_track.laps[ap_gate_wrap(g)] < TRACK_UNCOUNTED_GATE;
}

const checkpoint *ap_gate_checkpoint(int g)
{
    const track_state *tr = &current_track;
    if (g < 0 || tr->checkpoint_count <= 0 || tr->first_lap_count <= 0)
        return nullptr;
    // Uncounted gates carry an offset of TRACK_UNCOUNTED_GATE; the remainder gives their
    // checkpoint too.
    int c = tr->laps[ap_gate_wrap(g)] % TRACK_UNCOUNTED_GATE;
    return c < tr->checkpoint_count ? &tr->checkpoints[c] : nullptr;
}

const checkpoint *ap_next_gate(const rider *r) { return ap_gate_checkpoint(r->gates_passed); }

// Gives 0 before the first gate and -1 for one not yet passed.
int ap_gate_tick(const rider *r, int g)
{
    if (g < 0)
        return 0;
    if (g >= r->gate_ticks.count)
        return -1;
    return ((const int *)r->gate_ticks.items)[g];
}

rider *ap_standings_rider(int place)
{
    if (!autopilot_hook.standings_slot)
        return nullptr;
    int slot = autopilot_hook.standings_slot(place);
    return slot >= 0 && slot < TRACK_SLOTS ? world_state.slot_riders[slot] : nullptr;
}

// m must be among the last four segments picked, as older ids in the ring are overwritten.
void ap_charge_crash(rider *r, int m)
{
    line_slot *s = line_find_id(m, r->followed_ids[m & 3]);
    if (s && s->crashes < LINE_STAT_CAP)
        s->crashes++;
}
