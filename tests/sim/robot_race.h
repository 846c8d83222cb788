// A race of robots on the built default track as the game sets one up: the
// game's wiring, a fresh per-user folder over the built data, the track with
// its collision shapes and starting gate, the built-in roster drawn by
// race_reset onto the first start gates and the track's shipped Novice lines.
// The roster has 80 robots; places past them (a full 160-rider field) get
// further robots the way race set-up makes its own, roster rows taken again
// in line-up order, on the rows behind the gate. Shared by the simulation's
// tests and benchmarks; 0 from robot_race_open when the data is not built.
#pragma once

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "base/fs.h"
#include "base/model.h"
#include "base/util_string.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/roost.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/support/ts_wiring.h"

inline std::string robot_race_home, robot_race_env[2];
inline int robot_race_had_env[2];
inline const char *const robot_race_vars[2] = {"QZ_HOME", "XDG_DATA_HOME"};

// Points the file layer at the built data and a fresh per-user folder,
// opens the physics world and installs the game's wiring with the settings
// of a first start that reach the simulation (full roost density, no
// erosion, no practice); 1, or 0 when the default track was not built.
inline int robot_race_open(void)
{
    std::string data = TRELVANE_BINARY_DIR "/data";
    struct stat st;
    if (stat((data + "/rabbithill/timing_gates").c_str(), &st) != 0)
        return 0;
    char tmpl[] = "/tmp/trelvane_race_XXXXXX";
    if (!mkdtemp(tmpl))
        return 0;
    robot_race_home = tmpl;
    for (int i = 0; i < 2; i++) {
        const char *v = getenv(robot_race_vars[i]);
        robot_race_had_env[i] = v != nullptr;
        robot_race_env[i] = v ? v : "";
    }
    setenv("QZ_HOME", data.c_str(), 1);
    setenv("XDG_DATA_HOME", tmpl, 1);
    fs_shutdown();
    if (!sim_open())
        return 0;
    ts_wire();
    roost_config = roost_settings{1000, 0};
    race_practice = 0;
    return 1;
}

// Frees the race, the track and the models it loaded, closes the world,
// removes the folder and gives the file layer back its old folders.
inline void robot_race_close(void)
{
    race_free_riders();
    race_track_free();
    model_next_generation();
    model_purge();
    sim_close();
    if (!robot_race_home.empty() && system(("rm -rf '" + robot_race_home + "'").c_str()) != 0)
        robot_race_home.clear();
    for (int i = 0; i < 2; i++) {
        if (robot_race_had_env[i])
            setenv(robot_race_vars[i], robot_race_env[i].c_str(), 1);
        else
            unsetenv(robot_race_vars[i]);
    }
    fs_shutdown();
}

// A robot of race set-up's making in a place past the roster's: the bike,
// skins and personality of a roster row, placed on his row behind the gate.
inline void robot_race_extra(int slot)
{
    const race_roster_row *row = &race_hook.roster[race.lineup[slot % race_hook.roster_count]];
    const char *bike = str_intern(cfg_current_bike_name(row->bike ? row->bike : ""));
    rider *r =
        rider_create(bike, slot, row->number, row->body, row->head, row->bike_gfx, row->wheels);
    if (!r)
        return;
    world_state.slot_riders[slot] = r;
    world_state.slot_kinds[slot] = WORLD_KIND_ROBOT;
    int g = current_track.start_gate_count;
    const start_gate *gate = &current_track.start_gates[slot % g];
    float back = (float)(slot / g) + 0.0625f;
    float x = gate->x + sinf(gate->angle) * back * 10, z = gate->z + cosf(gate->angle) * back * 10;
    race_place_rider(r, x, race_grid_height(x, z), z, gate->angle);
    rider_enable_bodies(r);
    if (race_hook.set_personality)
        race_hook.set_personality(r, row->personality ? row->personality : "");
}

// n robots (1..160) on the default track from tick 0: the first 80 drawn by
// race_reset, the rest added behind them. The gate drops 13 to 15 s in.
inline int robot_race_start(int n)
{
    static int kinds[TRACK_SLOTS];
    memset(kinds, 0, sizeof kinds);
    int drawn = n < race_hook.roster_count ? n : race_hook.roster_count;
    for (int s = 0; s < drawn; s++)
        kinds[s] = GATE_ROBOT;
    cfg_configured_track_name = "rabbithill";
    sim_state.tick = 0;
    race_reset(kinds, 0, 0, 0, 2, 0);
    if (!race.loaded || current_track.start_gate_count <= 0)
        return 0;
    for (int s = drawn; s < n && s < TRACK_SLOTS; s++)
        robot_race_extra(s);
    if (sim_state.contact_group)
        dJointGroupEmpty(sim_state.contact_group);
    race_update_standings();
    return 1;
}

// FNV-1a over every rider's body poses and velocities, bit for bit, in slot
// order: two runs agree only when they computed the very same doubles.
inline uint64_t robot_race_hash(void)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const dReal *v, int n) {
        const unsigned char *b = (const unsigned char *)v;
        for (size_t i = 0; i < n * sizeof(dReal); i++)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int s = 0; s < TRACK_SLOTS; s++) {
        rider *r = world_state.slot_riders[s];
        if (!r)
            continue;
        for (dBodyID b : r->rider_bodies) {
            mix(dBodyGetPosition(b), 3);
            mix(dBodyGetQuaternion(b), 4);
            mix(dBodyGetLinearVel(b), 3);
            mix(dBodyGetAngularVel(b), 3);
        }
    }
    return h;
}
