// The world tick: contacts, the world step, the riders' steps and
// everything else that advances once per fixed step.
#include "sim/world_tick.h"

#include <math.h>
#include <time.h>

#include "base/util_sort.h"
#include "sim/bikestate.h"
#include "sim/pose_history.h"
#include "sim/rider_private.h"
#include "sim/roost.h"
#include "sim/sim.h"
#include "sim/starting_gate.h"
#include "sim/world_tick_private.h"
#include "terrain/track.h"

// Runs one fixed step of the race over the riders in world_state's slots. The setters fill that
// record, and world_tick reads it together with sim_state.tick and hands the tick number to the
// helpers. Contacts come before sim_world_step, which solves them, and the riders' own steps come
// after it. Remote riders are posed first, and their velocities are saved before the world step
// and restored after it. A single time mark passes through the phases and splits the tick's time
// among them while measuring is on.
world_state_record world_state = {};
world_phase_clock world_phases = {};

namespace {

double phase_now(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Adds the time since *mark to phase p and moves the mark on (measuring only).
void phase_lap(int p, double *mark)
{
    if (!world_phases.on)
        return;
    double t = phase_now();
    world_phases.seconds[p] += t - *mark;
    *mark = t;
}

const float kDt = RIDER_STEP;

rider *slot_rider(int i) { return world_state.slot_riders[i]; }
int slot_kind(int i) { return world_state.slot_kinds[i]; }

int overdue(rider *r) { return sim_hook.rider_overdue && sim_hook.rider_overdue(r); }

// Riders posed from the network: from the history during warm-up, else
// carried forward from their last state.
void pose_remote_riders(int tick)
{
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = slot_rider(i);
        if (!r || slot_kind(i) != WORLD_KIND_REPLAY)
            continue;
        if (world_state.own_start_gate == TRACK_NO_SLOT) {
            uint8_t state[BIKESTATE_SIZE];
            // At tick 1000 this asks for the state of tick 873.
            pose_history_sample(i, state, tick - WORLD_HISTORY_DELAY);
            bikestate_unpack(r, state, BIKESTATE_VERSION, 1);
        } else {
            // With the last state from tick 490, tick 500 carries the rider 10 ticks on; from tick
            // 430 the gap of 70 is cut to 64. A state for this tick or a later one is left as it
            // stands.
            int late = tick - world_state.last_state_tick[i];
            if (late > 0)
                rider_extrapolate(r, late < WORLD_EXTRAPOLATE_MAX ? late : WORLD_EXTRAPOLATE_MAX);
        }
    }
}

void sort_fastest_first(rider **list, int n)
{
    util_heap_sort(list, n, sizeof(rider *), world_cmp_rider_speed);
}

// Each rider's collision pose, read once per tick: contacts move no body,
// so it holds through the whole pair phase.
rider_contact_pose poses[TRACK_SLOTS];

void read_poses(rider *const *list, int n, rider_contact_pose *out)
{
    for (int i = 0; i < n; i++)
        rider_read_contact_pose(list[i], &out[i]);
}

void collide_if_near(rider *a, const rider_contact_pose &ea, rider *b, const rider_contact_pose &eb,
                     int online)
{
    if (rider_reach_overlap(ea.frame, ea.reach, eb.frame, eb.reach))
        rider_collide_rider_posed(a, &ea, b, &eb, online);
}

void offline_contacts(void)
{
    rider *list[TRACK_SLOTS];
    int n = 0;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = slot_rider(i);
        if (!r || slot_kind(i) == WORLD_KIND_REPLAY)
            continue;
        statue_collide_rider(r);
        list[n++] = r;
    }
    sort_fastest_first(list, n);
    read_poses(list, n, poses);
    // Starting j above i meets each pair once, with the rider sorted first as the first argument:
    // three riders give 0-1, 0-2 and 1-2.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            collide_if_near(list[i], poses[i], list[j], poses[j], 0);
}

void online_contacts(int tick)
{
    int own = world_state.own_slot;
    rider *me = own >= 0 && own < TRACK_SLOTS ? slot_rider(own) : nullptr;
    rider *list[TRACK_SLOTS];
    int n = 0;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = slot_rider(i);
        if (!r || slot_kind(i) != WORLD_KIND_REPLAY)
            continue;
        // At 1/128 s per tick a state 127 ticks old still counts, while one 128 ticks old, exactly
        // 1.0 s, drops the rider from the contacts.
        if (me && i != own && (tick - world_state.last_state_tick[i]) * kDt >= 1.0f)
            continue;
        // An own rider who is not overdue ignores those who are; an overdue one can still touch
        // both sorts.
        if (me && !overdue(me) && overdue(r))
            continue;
        list[n++] = r;
    }
    if (!me)
        return;
    // Statue contacts apply in warm-up too, so they come before the return that skips the rider
    // pairs.
    statue_collide_rider(me);
    if (world_state.own_start_gate == TRACK_NO_SLOT)
        return;
    sort_fastest_first(list, n);
    static rider_contact_pose mine;
    rider_read_contact_pose(me, &mine);
    read_poses(list, n, poses);
    for (int i = 0; i < n; i++)
        if (list[i] != me)
            collide_if_near(me, mine, list[i], poses[i], 1);
}

// Emission rotates which rider is served first with the tick.
void emit_roost(int tick)
{
    int slots[TRACK_SLOTS], n = 0;
    for (int i = 0; i < TRACK_SLOTS; i++)
        if (slot_rider(i))
            slots[n++] = i;
    for (int k = 0; k < n; k++) {
        // With three riders and tick 7 the order is index 1, 2, 0. An empty list never reaches the
        // modulo by n.
        int i = slots[(unsigned)(tick + k) % (unsigned)n];
        roost_emit_rider(slot_rider(i), slot_kind(i) != WORLD_KIND_REPLAY);
    }
}

// Called with 1 before the world step and with 0 after it, so that what the solver does to the
// remote riders' velocities is discarded.
void remote_velocities(int save)
{
    if (!world_state.online)
        return;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = slot_rider(i);
        if (!r || slot_kind(i) != WORLD_KIND_REPLAY)
            continue;
        if (save)
            rider_save_velocities(r);
        else
            rider_restore_velocities(r);
    }
}

void step_slots(int tick, double *mark)
{
    int online = world_state.online;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = slot_rider(i);
        if (!r)
            continue;
        int kind = slot_kind(i);
        if (kind == WORLD_KIND_ROBOT && sim_hook.autopilot_step)
            sim_hook.autopilot_step(r);
        if (online && kind == WORLD_KIND_REPLAY)
            rider_disable_bodies(r);
        if (online && kind == WORLD_KIND_LOCAL)
            starting_gate_false_start(r, tick);
        // The time since the last mark, including the autopilot hook, goes to the pilot phase; the
        // rider step alone is then charged to the riders.
        phase_lap(WORLD_PHASE_PILOT, mark);
        rider_step(r, kind != WORLD_KIND_REPLAY);
        phase_lap(WORLD_PHASE_RIDERS, mark);
        // Offline every occupied slot is learned from, replays included; online just the local
        // rider.
        if ((!online || kind == WORLD_KIND_LOCAL) && sim_hook.autopilot_learn)
            sim_hook.autopilot_learn(r);
    }
    phase_lap(WORLD_PHASE_PILOT, mark);
}

void record_and_play_demo(void)
{
    if (sim_hook.record_demo_frame)
        sim_hook.record_demo_frame();
    if (sim_hook.play_demo_frame)
        sim_hook.play_demo_frame();
}

} // namespace

int world_cmp_rider_speed(const void *a, const void *b)
{
    // The sort passes pointers to list elements, which are rider pointers themselves, hence the
    // double dereference.
    const dReal *va = dBodyGetLinearVel((*(rider *const *)a)->rider_bodies[RIDER_FRAME]);
    const dReal *vb = dBodyGetLinearVel((*(rider *const *)b)->rider_bodies[RIDER_FRAME]);
    float sa = sqrtf((float)(va[0] * va[0] + va[1] * va[1] + va[2] * va[2]));
    float sb = sqrtf((float)(vb[0] * vb[0] + vb[1] * vb[1] + vb[2] * vb[2]));
    return sa > sb ? -1 : sb > sa ? 1 : 0;
}

void world_set_slot(int slot, rider *r, int kind)
{
    if (slot < 0 || slot >= TRACK_SLOTS)
        return;
    world_state.slot_riders[slot] = r;
    world_state.slot_kinds[slot] = kind;
}

void world_set_connection(int online, int own_slot, int own_start_gate)
{
    world_state.online = online;
    world_state.own_slot = own_slot;
    world_state.own_start_gate = own_start_gate;
}

void world_set_state_tick(int slot, int tick)
{
    if (slot >= 0 && slot < TRACK_SLOTS)
        world_state.last_state_tick[slot] = tick;
}

void world_set_time_trial(int on) { world_state.time_trial = on; }

void world_set_trial_track(const char *folder, int first_lap, int normal_lap)
{
    world_state.track_folder = folder;
    world_state.trial_first_lap = first_lap;
    world_state.trial_normal_lap = normal_lap;
}

void world_clear_trial_last_lap(void) { world_state.trial_last_lap = 0; }

void world_tick_reset(void)
{
    starting_gate_reset();
    world_state.trial_best_lap = world_state.trial_last_lap = 0;
}

void world_tick(void)
{
    // The number is read once and holds for the whole tick. The -1 entries make world_trial_after
    // ignore both slots unless world_trial_note has filled them.
    int tick = sim_state.tick, laps[2] = {-1, -1};
    if (world_state.online)
        pose_remote_riders(tick);
    // Counts are taken before this tick's rider steps, so that world_trial_after can spot a lap
    // finished within the tick.
    if (world_state.time_trial)
        world_trial_note(laps);
    double mark = world_phases.on ? phase_now() : 0;
    if (world_state.online)
        online_contacts(tick);
    else
        offline_contacts();
    phase_lap(WORLD_PHASE_CONTACTS, &mark);
    emit_roost(tick);
    remote_velocities(1);
    phase_lap(WORLD_PHASE_ROOST, &mark);
    if (world_phases.before_step) {
        world_phases.before_step();
        // Restarts the mark so that the callback's own time is charged to no phase.
        if (world_phases.on)
            mark = phase_now();
    }
    sim_world_step();
    // Must come before step_slots, so that the rider steps see the restored velocities.
    remote_velocities(0);
    phase_lap(WORLD_PHASE_STEP, &mark);
    step_slots(tick, &mark);
    roost_update();
    starting_gate_bars(tick);
    sim_state.tick = tick + 1;
    record_and_play_demo();
    if (world_state.time_trial)
        world_trial_after(laps);
    phase_lap(WORLD_PHASE_REST, &mark);
}
