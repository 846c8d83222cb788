// The physics world of the simulation and the hooks it calls upward.
//
// One ODE world with gravity (0, -32, 0) and one contact joint group exist
// from sim_open to sim_close; every contact and one-tick motor joins the
// group, which is emptied after every world step. The tick counter and the
// gate-drop tick are the race's (the race set-up writes them). ODE's error,
// debug and message output goes to the log.
#pragma once

#include <ode/ode.h>

struct rider;

struct sim_world {
    dWorldID world;
    dJointGroupID contact_group;
    int tick;            // ticks of 1/128 s
    int gate_drop_tick;
    int open;            // 1 between sim_open and sim_close
    int contact_joints;  // contact joints made since the last world step
    int step_contacts;   // contact joints the last world step solved
};

// Set by upper layers; each may be null.
struct sim_hooks {
    // Writes the two free feet's world positions when a crash starts.
    void (*foot_targets)(const rider *r, float first[3], float second[3]);
    // Whether the shader programs are on, and the graphics probe's model
    // shading level; normal and specular maps need levels 2 and 3.
    int (*shaders_on)(void);
    int (*model_shading_level)(void);
};

extern sim_world sim_state;
extern sim_hooks sim_hook;

// Initialises ODE (once), creates the world and the contact group; 1, or 0
// when the world could not be made.
int sim_open(void);
// Destroys the contact group and the world and closes ODE.
void sim_close(void);
// One ODE world step of 1/128 s, then empties the contact group.
void sim_world_step(void);

struct terrain;
// One offline step for a list of riders on a terrain: ground contacts of
// every rider, rider pairs fastest first, the world step, every rider's
// physics step, tick + 1. At most 160 riders.
void sim_tick_riders(rider *const *riders, int count, const terrain *t);
