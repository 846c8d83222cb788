// The physics world: ODE start-up, the one contact group, the world step.
#include "sim/sim.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/wenk_log.h"

sim_world sim_state;
sim_hooks sim_hook;

namespace {

int ode_ready;

void ode_to_log(const char *kind, int errnum, const char *msg, va_list ap) {
    char text[512];
    vsnprintf(text, sizeof text, msg, ap);
    wenk_log("ODE %s %d: %s\n", kind, errnum, text);
}

void ode_error(int errnum, const char *msg, va_list ap) { ode_to_log("error", errnum, msg, ap); }
void ode_debug(int errnum, const char *msg, va_list ap) { ode_to_log("debug", errnum, msg, ap); }
void ode_message(int errnum, const char *msg, va_list ap) {
    ode_to_log("message", errnum, msg, ap);
}

}  // namespace

int sim_open(void) {
    if (sim_state.open) return 1;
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

void sim_close(void) {
    if (!sim_state.open) return;
    dJointGroupDestroy(sim_state.contact_group);
    dWorldDestroy(sim_state.world);
    sim_state.contact_group = nullptr;
    sim_state.world = nullptr;
    sim_state.open = 0;
    dCloseODE();
    ode_ready = 0;
}

void sim_world_step(void) {
    dWorldStep(sim_state.world, 1.0 / 128.0);
    dJointGroupEmpty(sim_state.contact_group);
}

#include "sim/rider.h"

void sim_tick_riders(rider *const *riders, int count, const terrain *t) {
    for (int i = 0; i < count; i++) rider_collide_terrain(riders[i], t);
    sim_world_step();
    for (int i = 0; i < count; i++) rider_step(riders[i], 1);
    sim_state.tick++;
}
