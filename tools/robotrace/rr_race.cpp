// One measured race: New Race's set-up of the field on the track, then the
// world tick until every robot has finished and the last has rolled out.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "autopilot/autopilot.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "game/shell/shell_run.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tools/robotrace/rr.h"

namespace {

const int kTicks = 128;
const int kRollOut = 15 * kTicks;   // after the last finisher
const int kLapLimit = 240 * kTicks; // a race is given up after laps x this
const float kMarkFt = 200;          // the start's mark gate, from the row

// What is followed of each robot from tick to tick.
struct rr_watch {
    int down;        // crash timer running at the last tick
    int lying;       // ticks the bike has been down without a crash
    int stuck_ticks; // in the stuck recovery after the drop
    int last_hit;    // tick of the last rider contact seen
    float timer;     // rider contact timer at the last tick
};

int gate_tick(const rider *r, int g)
{
    return g >= 0 && g < r->gate_ticks.count ? ((const int *)r->gate_ticks.items)[g] : -1;
}

const checkpoint *gate_checkpoint(int g)
{
    const track_state *tr = &current_track;
    int c = tr->laps[g] % TRACK_UNCOUNTED_GATE;
    return c >= 0 && c < tr->checkpoint_count ? &tr->checkpoints[c] : nullptr;
}

// The first-lap gate nearest kMarkFt from the middle of the start row.
int mark_gate(float *ft)
{
    const track_state *tr = &current_track;
    float x = 0, z = 0;
    for (int k = 0; k < tr->start_gate_count; k++)
        x += tr->start_gates[k].x, z += tr->start_gates[k].z;
    x /= tr->start_gate_count, z /= tr->start_gate_count;
    int best = -1;
    for (int g = 0; g < tr->first_lap_count && g < 8; g++) {
        const checkpoint *c = gate_checkpoint(g);
        if (!c)
            continue;
        float d = hypotf(c->post_a[0] - x, c->post_a[2] - z);
        if (best < 0 || fabsf(d - kMarkFt) < fabsf(*ft - kMarkFt))
            best = g, *ft = d;
    }
    return best;
}

int lines_loaded(void)
{
    for (int m = 0; m < line_library_segments(); m++)
        for (int j = 0; j < LINE_SLOTS; j++)
            if (line_segment_slots(m)[j].count > 0)
                return 1;
    return 0;
}

void add_event(rr_race *out, int kind, int slot, const rider *r, int gate)
{
    if (out->event_count >= RR_MAX_EVENTS)
        return;
    rr_event *e = &out->event[out->event_count++];
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    e->kind = kind, e->slot = slot, e->gate = gate;
    e->t = (float)(sim_state.tick - sim_state.gate_drop_tick) / kTicks;
    e->x = (float)p[0], e->z = (float)p[2];
    e->touched = r->last_rider_hit_tick >= 0 && sim_state.tick - r->last_rider_hit_tick < 64;
    e->stuck = r->pilot_state != 0;
}

// A bike lies on its side: its up axis below 30 degrees from level and
// barely moving.
int lying(const rider *r)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    dVector3 up;
    dBodyVectorToWorld(frame, 0, 1, 0, up);
    const dReal *v = dBodyGetLinearVel(frame);
    return up[1] < 0.5 && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 9;
}

void watch_tick(rr_race *out, rr_watch *w, int mark)
{
    for (int s = 0; s < out->robots; s++) {
        rider *r = world_state.slot_riders[s];
        rr_robot *b = &out->robot[s];
        if (!r)
            continue;
        int down = r->crash_timer > 0;
        if (down && !w[s].down) {
            add_event(out, r->finished ? RR_FALL_FINISHED : RR_FALL, s, r, r->gates_passed);
            (r->finished ? b->falls_finished : b->falls)++;
        }
        w[s].down = down;
        if (!r->finished && r->last_rider_hit_tick >= 0 &&
            r->last_rider_hit_tick != w[s].last_hit) {
            if (r->last_rider_hit_tick - w[s].last_hit > kTicks)
                b->touches++;
            w[s].last_hit = r->last_rider_hit_tick;
        }
        if (!r->finished && r->rider_contact_timer >= 255 && w[s].timer < 255) {
            b->runins++;
            out->runins_at[r->gates_passed & 255]++;
        }
        w[s].timer = r->rider_contact_timer;
        w[s].lying = !down && lying(r) ? w[s].lying + 1 : 0;
        if (w[s].lying == RR_LYING_TICKS) {
            b->lying++;
            add_event(out, RR_LYING, s, r, r->gates_passed);
        }
        if (sim_state.tick > sim_state.gate_drop_tick && r->pilot_state != 0 && !r->finished)
            w[s].stuck_ticks++;
        if (b->to_mark < 0 && mark >= 0 && r->gates_passed > mark) {
            // A robot that went past the mark gate without its tick counts
            // from the next gate it was timed at.
            int g = mark;
            while (g < r->gates_passed && gate_tick(r, g) <= 0)
                g++;
            if (gate_tick(r, g) > 0)
                b->to_mark = (float)(gate_tick(r, g) - sim_state.gate_drop_tick) / kTicks;
        }
        b->finished = r->finished;
    }
}

void lap_times(rr_race *out, const rr_options *o)
{
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, l = tr->normal_lap_count;
    for (int s = 0; s < out->robots; s++) {
        rider *r = world_state.slot_riders[s];
        rr_robot *b = &out->robot[s];
        if (!r)
            continue;
        int t1 = gate_tick(r, f - 1), tn = gate_tick(r, f - 1 + (o->laps - 1) * l);
        b->first_lap = t1 > 0 ? (float)(t1 - sim_state.gate_drop_tick) / kTicks : -1;
        b->later_lap = t1 > 0 && tn > t1 && o->laps > 1
                           ? (float)(tn - t1) / kTicks / (float)(o->laps - 1)
                           : -1;
        for (int g = 0; g < r->gates_passed; g++)
            if (gate_tick(r, g) <= 0) {
                b->missed++;
                add_event(out, RR_MISSED, s, r, g);
            }
    }
}

// The field from above, 4 ft a character, over the box around its riders
// (at most 320 by 160 ft): a digit counts riders, 'x' a crash, 'L' a bike
// lying without one.
void print_map(const rr_race *out, const rr_watch *w)
{
    const int W = 80, H = 40;
    const float kCell = 4;
    float x0 = 1e9f, z0 = 1e9f;
    for (int s = 0; s < out->robots; s++)
        if (rider *r = world_state.slot_riders[s]) {
            const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
            x0 = fminf(x0, (float)p[0]), z0 = fminf(z0, (float)p[2]);
        }
    char grid[H][W + 1];
    memset(grid, '.', sizeof grid);
    for (int k = 0; k < H; k++)
        grid[k][W] = 0;
    for (int s = 0; s < out->robots; s++) {
        rider *r = world_state.slot_riders[s];
        if (!r)
            continue;
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        int i = (int)(((float)p[0] - x0) / kCell), k = (int)(((float)p[2] - z0) / kCell);
        if (i < 0 || i >= W || k < 0 || k >= H)
            continue;
        char &c = grid[k][i];
        if (r->crash_timer > 0)
            c = 'x';
        else if (w[s].lying > 0)
            c = 'L';
        else if (c == '.')
            c = '1';
        else if (c >= '1' && c < '9')
            c++;
    }
    printf("t = %.1f s, x from %.0f, z from %.0f, %d ft a character\n",
           (float)(sim_state.tick - sim_state.gate_drop_tick) / kTicks, x0, z0, (int)kCell);
    for (int k = 0; k < H; k++)
        printf("%s\n", grid[k]);
}

// One line of the traced robot: where he is and how he rides, what his
// auto pilot does, and the nearest other rider; the first line comes after
// the samples he follows then.
void print_trace(const rr_race *out, int s, int first)
{
    rider *r = s < out->robots ? world_state.slot_riders[s] : nullptr;
    if (!r)
        return;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame);
    dVector3 up;
    dBodyVectorToWorld(frame, 0, 1, 0, up);
    dVector3 fwd;
    dBodyVectorToWorld(frame, 0, 0, -1, fwd);
    float near = 1e9f;
    int who = -1;
    for (int k = 0; k < out->robots; k++) {
        rider *o = world_state.slot_riders[k];
        if (!o || o == r)
            continue;
        const dReal *q = dBodyGetPosition(o->rider_bodies[RIDER_FRAME]);
        float d = hypotf((float)(q[0] - p[0]), (float)(q[2] - p[2]));
        if (d < near)
            near = d, who = k;
    }
    float tx = 0, tz = 0;
    const growable_array *f = &r->followed_recording;
    if (r->horizon_index < f->count) {
        const line_sample *t = &((const line_sample *)f->items)[r->horizon_index];
        tx = t->x, tz = t->z;
    }
    if (first)
        for (int k = 0; k < f->count; k++) {
            const line_sample *t = &((const line_sample *)f->items)[k];
            printf("sample %2d at %6.1f %6.1f speed %5.1f roll %5.2f\n", k, t->x, t->z, t->speed,
                   t->roll);
        }
    const rider_controls *c = &r->controls;
    printf("t %6.2f pos %6.1f %6.1f v %5.1f roll %5.2f up %5.2f | pilot %d hz %3d/%3d to %6.1f "
           "%6.1f | thr %.2f brk %.2f steer %5.2f dab %.2f | contact %4.0f crash %3d gates %d | "
           "near %d at %.1f | fwd %5.2f %5.2f fc %.2f head %5.2f\n",
           (float)(sim_state.tick - sim_state.gate_drop_tick) / kTicks, p[0], p[2],
           sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), bike_roll_angle(frame), up[1],
           r->pilot_state, r->horizon_index, f->count, tx, tz, c->throttle,
           fmaxf(c->front_brake, c->rear_brake), c->steer, c->dab, r->rider_contact_timer,
           r->crash_timer, r->gates_passed, who, near, fwd[0], fwd[2], r->front_contact.depth,
           (float)dJointGetHingeAngle(r->rider_joints[RIDER_STEERING_HEAD]));
}

int count_finished(const rr_race *out)
{
    int n = 0;
    for (int s = 0; s < out->robots; s++)
        n += out->robot[s].finished || !world_state.slot_riders[s];
    return n;
}

} // namespace

int rr_run_race(const rr_options *o, int seed, rr_race *out)
{
    memset(out, 0, sizeof *out);
    out->seed = seed;
    out->robots = o->robots < RR_MAX_ROBOTS ? o->robots : RR_MAX_ROBOTS;
    if (!sim_state.open && !sim_open()) {
        fprintf(stderr, "robotrace: the physics did not open\n");
        return 0;
    }
    shell_install_hooks();
    cfg_configured_track_name = o->track;
    // The line-up is shuffled from the previous race's last tick: the seed.
    sim_state.tick = seed;
    static int kinds[TRACK_SLOTS];
    for (int s = 0; s < TRACK_SLOTS; s++)
        kinds[s] = s < out->robots ? GATE_ROBOT : GATE_EMPTY;
    race_reset(kinds, 0, 0, 0, o->laps, o->skill);
    if (!race.loaded) {
        fprintf(stderr, "robotrace: track '%s' did not load from %s\n", o->track, o->data);
        return 0;
    }
    if (!lines_loaded()) {
        fprintf(stderr, "robotrace: track '%s' has no robot lines\n", o->track);
        return 0;
    }
    int mark = mark_gate(&out->mark_ft);
    // Only the first seed's race is traced: the races run side by side and
    // their lines would mix.
    int tracing = o->trace_slot >= 0 && seed == o->first_seed, traced = 0;
    if (tracing) {
        const track_state *tr = &current_track;
        for (int g = 0; g < tr->first_lap_count + tr->normal_lap_count; g++)
            if (const checkpoint *c = gate_checkpoint(g))
                printf("gate %2d at %6.1f %6.1f facing %5.2f %5.2f radius %.1f\n", g, c->post_a[0],
                       c->post_a[2], c->post_b[0], c->post_b[2], c->radius);
        for (int k = 0; k < tr->start_gate_count && k < out->robots; k++)
            printf("start place %d at %.1f %.1f\n", k, tr->start_gates[k].x, tr->start_gates[k].z);
    }
    static rr_watch watch[RR_MAX_ROBOTS];
    memset(watch, 0, sizeof watch);
    for (int s = 0; s < RR_MAX_ROBOTS; s++)
        watch[s].last_hit = -1000000;
    for (int s = 0; s < out->robots; s++)
        out->robot[s].to_mark = -1;
    int end = sim_state.gate_drop_tick + o->laps * kLapLimit, all_done = -1;
    while (sim_state.tick < end && (all_done < 0 || sim_state.tick < all_done + kRollOut)) {
        world_tick();
        watch_tick(out, watch, mark);
        int since = sim_state.tick - sim_state.gate_drop_tick;
        if (since % kTicks == 0 && since >= o->map_from * kTicks && since < o->map_to * kTicks)
            print_map(out, watch);
        if (tracing && since % 16 == 0 && since >= o->trace_from * kTicks &&
            since < o->trace_to * kTicks)
            print_trace(out, o->trace_slot, !traced++);
        if (all_done < 0 && count_finished(out) == out->robots)
            all_done = sim_state.tick;
    }
    for (int s = 0; s < out->robots; s++)
        out->robot[s].stuck = (float)watch[s].stuck_ticks / kTicks;
    out->seconds = (float)(sim_state.tick - sim_state.gate_drop_tick) / kTicks;
    lap_times(out, o);
    race_free_riders();
    race_track_free();
    out->ok = 1;
    return 1;
}
