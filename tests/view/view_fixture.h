// Shared by the view tests: an empty race for the scene to read.
#pragma once

#include <string.h>
#include <sys/stat.h>

#include <string>

#include "sim/sim.h"
#include "sim/world_tick.h"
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

// The built game data folder (the build's "data", else the source tree's
// "build/data"), or "" when the game data is not built.
inline std::string view_data_folder(void)
{
    struct stat st;
    for (std::string d : {std::string(TRELVANE_BINARY_DIR) + "/data", std::string(TRELVANE_SOURCE_DIR) + "/build/data"})
        if (stat((d + "/zzzz.vok").c_str(), &st) == 0)
            return d;
    return "";
}
