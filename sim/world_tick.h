// The world tick: one fixed step of 1/128 s of the whole race.
//
// In order: remote riders posed from the network (pose history during
// warm-up, else extrapolated); contacts (ground and statues, then rider
// pairs fastest first); roost emission, the first rider served rotating with
// the tick; the physics world step with the contact group emptied (remote
// riders keep the velocities the network gave them); per slot the auto
// pilot, the false-start hold of the local rider, the rider step and the
// gate passing and learning; roost flight; the starting-gate bars; the tick
// counter; demo recording and playback; the time-trial lap logic. Forces
// that the rider step adds in tick N act in the world step of tick N + 1.
//
// The slots, the connection state and the time-trial state live in
// `world_state`, which the race set-up fills. Calls into the layers above
// (auto pilot, race standings and timing, the demo frames, the time-trial
// ghosts) go through the simulation's hooks (sim/sim.h); an unset hook is
// skipped.
#pragma once

#include <stdint.h>

#include "sim/rider.h"
#include "terrain/track_slots.h"


enum {
    WORLD_KIND_LOCAL = 0,       // the player at this machine
    WORLD_KIND_REPLAY = 1,      // posed from the network or a demo
    WORLD_KIND_ROBOT = 2,       // driven by the auto pilot
    WORLD_HISTORY_DELAY = 127,  // ticks remote riders are shown late in warm-up
    WORLD_EXTRAPOLATE_MAX = 64, // ticks
};

struct world_state_record {
    rider *slot_riders[TRACK_SLOTS];
    int slot_kinds[TRACK_SLOTS];
    // Connection (the network client keeps these current).
    int online;
    int own_slot;                     // -1 = none
    int own_start_gate;               // TRACK_NO_SLOT in warm-up
    int last_state_tick[TRACK_SLOTS]; // tick of the last state received
    // Time trial.
    int time_trial;
    int trial_best_lap, trial_last_lap;    // ticks, 0 = none
    int trial_first_lap, trial_normal_lap; // gate counts of the first and a normal lap
    const char *track_folder;              // the loaded track's folder name
};
extern world_state_record world_state;

// --- measuring (benchmarks) ---
enum {
    WORLD_PHASE_CONTACTS, // ground, statues and rider pairs
    WORLD_PHASE_ROOST,    // roost emission
    WORLD_PHASE_STEP,     // the physics world step
    WORLD_PHASE_RIDERS,   // the riders' physics steps
    WORLD_PHASE_PILOT,    // the auto pilot's driving and learning
    WORLD_PHASE_REST,     // roost flight, the gate bars, demos, the time trial
    WORLD_PHASES,
};
// While on, every tick adds the seconds each phase took; before_step, when
// set, runs between the contacts and the world step, when every joint the
// step will solve exists. Off (the game) costs one test per phase.
struct world_phase_clock {
    int on;
    double seconds[WORLD_PHASES];
    void (*before_step)(void);
};
extern world_phase_clock world_phases;

// Clears the trial lap times and resets the starting gate (race set-up).
void world_tick_reset(void);

// --- the state the layers above give the tick (only through these) ---
// Slot's rider (null = none) and kind; a slot out of range is ignored.
void world_set_slot(int slot, rider *r, int kind);
// The connection as the network client has it: online 1 while one is open,
// the own slot (-1 none) and the own start gate (TRACK_NO_SLOT in warm-up).
void world_set_connection(int online, int own_slot, int own_start_gate);
// A remote rider's latest state came for tick.
void world_set_state_tick(int slot, int tick);
// Whether the race now set up is a time trial.
void world_set_time_trial(int on);
// The loaded track for the time trial's lap files and lap times: its
// folder name and the gate counts of its first and of a normal lap.
void world_set_trial_track(const char *folder, int first_lap, int normal_lap);
// Forgets the player's last lap time (he was put back before the line).
void world_clear_trial_last_lap(void);
// Advances the race by one tick.
void world_tick(void);
// util_heap_sort comparator over rider pointers: fastest frame first.
int world_cmp_rider_speed(const void *a, const void *b);

// --- pieces of the tick, for the shell's demo seek and for tests ---
// One rider's ground and nearby statue contacts; 1 when anything touched.
int statue_collide_rider(rider *r);
// The rider's lap time in ticks from the gate ticks of the lap just run; 0
// when a gate tick is missing.
int world_lap_ticks(rider *r);
