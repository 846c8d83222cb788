// The world tick's calls into the race: timing queries, replayed riders'
// presence and the time trial's lap demos.
#include "game/demo.h"
#include "game/race.h"
#include "sim/pose_history.h"
#include "sim/world_tick.h"

namespace {

int overdue(rider *r) { return race_rider_overdue(r); }
int laps(rider *r) { return timing_laps_completed(r); }
int gates(rider *r) { return timing_gates_passed(r); }
int gate_tick(rider *r, int i) { return timing_gate_tick(r, i); }
void presence(int slot, float v)
{
    if (slot >= 0 && slot < RACE_SLOTS)
        race_slots.presence[slot] = v;
}

} // namespace

void race_install_hooks(void)
{
    world_hook.rider_overdue = overdue;
    world_hook.laps_completed = laps;
    world_hook.gates_passed = gates;
    world_hook.gate_tick = gate_tick;
    world_hook.engine_presence = presence;
    world_hook.demo_record_frame = demo_record_frame;
    pose_history_rider = race_rider;
    world_hook.trial_close = demo_trial_close;
    world_hook.trial_reopen = demo_trial_reopen;
}
