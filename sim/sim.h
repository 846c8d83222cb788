// The physics world of the simulation and the hooks it calls upward.
//
// One ODE world with gravity (0, -32, 0) and one contact joint group exist
// from sim_open to sim_close; every contact and one-tick motor joins the
// group, which is emptied after every world step. The tick counter and the
// gate-drop tick are the race's, set through sim_set_tick and
// starting_gate_set_drop by whoever starts or moves the race. ODE's error,
// debug and message output goes to the log.
#pragma once

#include <ode/ode.h>

struct rider;

struct sim_world {
    dWorldID world;
    dJointGroupID contact_group;
    int tick; // ticks of 1/128 s
    int gate_drop_tick;
    int open;           // 1 between sim_open and sim_close
    int contact_joints; // contact joints made since the last world step
    int step_contacts;  // contact joints the last world step solved
};

// The simulation's calls into the layers above (the view, the race and its
// timing, the auto pilot, the demos, the engine sound): one record, installed
// by sim_set_hooks from the game shell's wiring. A null entry is skipped.
struct sim_hooks {
    // Writes the two free feet's world positions when a crash starts.
    void (*foot_targets)(const rider *r, float first[3], float second[3]);
    // Whether the shader programs are on, and the graphics probe's model
    // shading level; normal and specular maps need levels 2 and 3.
    int (*shaders_on)(void);
    int (*model_shading_level)(void);
    // The dab step: the standings' finished test (1 when it marked r
    // finished); the auto pilot's line target for r (1 when out holds one).
    int (*check_finished)(rider *r);
    int (*line_target)(rider *r, float out[3]);
    // The world tick: robots driven and every rider's gate passing.
    void (*autopilot_step)(rider *r);
    void (*autopilot_learn)(rider *r);
    int (*rider_overdue)(const rider *r); // 1 when overdue at the lap line
    int (*laps_completed)(const rider *r);
    int (*gates_passed)(const rider *r);
    int (*gate_tick)(const rider *r, int gate); // -1 when not passed
    // After the tick counter moves on: the recording takes the tick's frame,
    // the demo being played gives the replayed riders theirs.
    void (*record_demo_frame)(void);
    void (*play_demo_frame)(void);
    // Time trial after the player's lap: close the demos and free the ghost
    // slots; then, after the lap files were settled, open the new demos and
    // build the ghosts (ending with the standings).
    void (*trial_close)(void);
    void (*trial_reopen)(void);
};

extern sim_world sim_state;
// The installed hooks; read here, written only by sim_set_hooks.
extern sim_hooks sim_hook;

// Replaces every hook with h's (null: all unset).
void sim_set_hooks(const sim_hooks *h);

// Initialises ODE (once), creates the world and the contact group; 1, or 0
// when the world could not be made.
int sim_open(void);
// Destroys the contact group and the world and closes ODE.
void sim_close(void);
// One ODE world step of 1/128 s, then empties the contact group.
void sim_world_step(void);
// Puts the race clock at tick (race set-up, the demo seek, the server's
// first tick); the drop tick is the starting gate's (sim/starting_gate.h).
void sim_set_tick(int tick);

struct terrain;
// One offline step for a list of riders on a terrain: ground contacts of
// every rider, rider pairs fastest first, the world step, every rider's
// physics step, tick + 1. At most 160 riders.
void sim_tick_riders(rider *const *riders, int count, const terrain *t);
