// The physics world: ODE start-up, the one contact group, the world step.
#include "sim/sim.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/wenk_log.h"

// Opens and closes ODE, advances its world and runs a complete offline tick for a list of riders.
// The functions share sim_state, and sim_open has to succeed before a step. Contacts gathered
// during a tick live in one joint group that sim_world_step solves and then empties.
sim_world sim_state;
sim_hooks sim_hook;

void sim_set_hooks(const sim_hooks *h) { sim_hook = h ? *h : sim_hooks{}; }

namespace {

// Separate from sim_state.open: if creating the world fails, ODE stays initialised and the next
// sim_open does not repeat it.
int ode_ready;

void ode_to_log(const char *kind, int errnum, const char *msg, va_list ap)
{
    char text[512];
    // Longer messages are cut to 511 characters and the terminator.
    vsnprintf(text, sizeof text, msg, ap);
    wenk_log("ODE %s %d: %s\n", kind, errnum, text);
}

void ode_error(int errnum, const char *msg, va_list ap) { ode_to_log("error", errnum, msg, ap); }
void ode_debug(int errnum, const char *msg, va_list ap) { ode_to_log("debug", errnum, msg, ap); }
void ode_message(int errnum, const char *msg, va_list ap)
{
    ode_to_log("message", errnum, msg, ap);
}

} // namespace

int sim_open(void)
{
    // Opening twice succeeds without resetting the tick or the world.
    if (sim_state.open)
        return 1;
    if (!ode_ready) {
        dInitODE2(0);
        dSetErrorHandler(ode_error);
        dSetDebugHandler(ode_debug);
        dSetMessageHandler(ode_message);
        ode_ready = 1;
    }
    sim_state.world = dWorldCreate();
    if (!sim_state.world) {
        wenk_log("Can't create the physics world\n");
        return 0;
    }
    dWorldSetGravity(sim_state.world, 0, -32, 0);
    sim_state.contact_group = dJointGroupCreate(0);
    sim_state.tick = 0;
    sim_state.gate_drop_tick = 0;
    sim_state.open = 1;
    return 1;
}

void sim_close(void)
{
    if (!sim_state.open)
        return;
    dJointGroupDestroy(sim_state.contact_group);
    dWorldDestroy(sim_state.world);
    sim_state.contact_group = nullptr;
    sim_state.world = nullptr;
    sim_state.open = 0;
    dCloseODE();
    ode_ready = 0;
}

void sim_set_tick(int tick) { sim_state.tick = tick; }

void sim_world_step(void)
{
    dWorldStep(sim_state.world, 1.0 / 128.0);
    // Contacts hold for one step only; left in the group, they would be solved again beside the
    // next tick's.
    dJointGroupEmpty(sim_state.contact_group);
    sim_state.step_contacts = sim_state.contact_joints;
    sim_state.contact_joints = 0;
}

#include "sim/rider.h"
#include "terrain/track_slots.h"

namespace {

struct tick_entry {
    rider *r;
    float speed, reach, frame[3];
};

} // namespace

void sim_tick_riders(rider *const *riders, int count, const terrain *t)
{
    tick_entry order[TRACK_SLOTS];
    // order has a fixed size, so riders beyond it are neither collided nor stepped.
    if (count > TRACK_SLOTS)
        count = TRACK_SLOTS;
    for (int i = 0; i < count; i++) {
        rider_collide_terrain(riders[i], t);
        tick_entry e;
        e.r = riders[i];
        const dReal *v = dBodyGetLinearVel(e.r->rider_bodies[RIDER_FRAME]);
        e.speed = (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        e.reach = rider_reach(e.r, e.frame);
        // Insertion by speed, fastest first; equal speeds keep slot order.
        int k = i;
        // Speeds 30, 50, 40 end up as 50, 40, 30. The strict comparison is what keeps equal speeds
        // in their given order.
        for (; k > 0 && order[k - 1].speed < e.speed; k--)
            order[k] = order[k - 1];
        order[k] = e;
    }
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            // Each pair is met once, the faster rider as a. The reach test skips the detailed
            // collision for riders too far apart.
            const tick_entry &a = order[i], &b = order[j];
            if (rider_reach_overlap(a.frame, a.reach, b.frame, b.reach))
                rider_collide_rider_near(a.r, b.r, 0);
        }
    sim_world_step();
    // Runs after the world step, in the caller's order rather than by speed, and still sees the
    // old tick number.
    for (int i = 0; i < count; i++)
        rider_step(riders[i], 1);
    sim_state.tick++;
}
