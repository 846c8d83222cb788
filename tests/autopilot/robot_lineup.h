// Robots on the loaded track's first start gates for headless races (the
// ride tests and the race benchmark): each lifted until clear of the ground,
// personalities in turn, the gate dropping at 13 s.
#pragma once

#include "autopilot/autopilot.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/track.h"

inline void robot_line_up(const char *bike, int n)
{
    static const char *const styles[3] = {"kesh", "vollan", "pell"};
    sim_state.tick = 0;
    sim_state.gate_drop_tick = 13 * 128;
    for (int s = 0; s < n && s < current_track.start_gate_count; s++) {
        rider *r = rider_create(bike, s, "1", nullptr, nullptr, nullptr, nullptr);
        const start_gate *g = &current_track.start_gates[s];
        float y = terrain_height_at(current_terrain, g->x, g->z);
        for (int k = 0; k < 400; k++, y += 0.25f) {
            rider_reset_pose(r);
            rider_rotate(r, 0, 1, 0, g->angle);
            rider_translate(r, g->x, y, g->z);
            if (!rider_collide_terrain(r, current_terrain))
                break;
        }
        autopilot_set_personality(r, styles[s % 3]);
        world_state.slot_riders[s] = r;
        world_state.slot_kinds[s] = WORLD_KIND_ROBOT;
    }
    world_tick_reset();
}
