// Shared by the view tests: an empty race for the scene to read.
#pragma once

#include <string.h>

#include <string>

#include "sim/sim.h"
#include "sim/world_tick.h"
#include "tests/support/ts_data.h"
#include "view/scene.h"

// No riders, offline, tick 0, no standings.
inline void clear_world(void)
{
    memset(&scene_world, 0, sizeof scene_world);
    memset(world_state.slot_riders, 0, sizeof world_state.slot_riders);
    memset(world_state.slot_kinds, 0, sizeof world_state.slot_kinds);
    memset(world_state.last_state_tick, 0, sizeof world_state.last_state_tick);
    world_state.online = 0;
    world_state.own_slot = -1;
    sim_state.tick = 0;
}
