// A small race world for the world tick's tests: flat ground, an empty
// track, riders in slots with sphere collision shapes written to a
// temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/mt.h"
#include "sim/rider.h"
#include "sim/rider_private.h"
#include "sim/roost.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "sim/starting_gate.h"
#include "sim/world_tick.h"
#include "terrain/statue_grid.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"
#include "tests/support/ts_wiring.h"

// A one-sphere shape file of that radius at the body's origin.
inline std::string world_sphere_file(const std::string &dir, const char *name, float radius)
{
    // The name must be unused in this folder if the radius differs, because shapes are cached by
    // path and a rewritten file is not read again.
    std::string path = dir + "/" + name;
    char text[64];
    snprintf(text, sizeof text, "1\n0 0 0 %g 1 2500 250\n", radius);
    EXPECT_TRUE(ts_write_file(path, text));
    return path;
}

// The world lives in globals, so SetUp has to reset whatever an earlier test left there, and
// TearDown has to leave them fit for another SetUp. One test calls the pair itself halfway through
// to get a second fresh world.
class World : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 7, 4.0f, 0.0f), 1);
        sim_state.tick = 0;
        sim_state.gate_drop_tick = 0;
        memset(&world_state, 0, sizeof world_state);
        starting_gate = starting_gate_state{};
        ts_wire();
        // Zeroing left this at 0, which is a real slot; -1 means no slot is the player's own until
        // a test picks one.
        world_state.own_slot = -1;
        util_array_init(&current_track.statues, sizeof(statue));
        util_array_init(&current_track.billboards, sizeof(billboard));
        ASSERT_EQ(statue_grid_init(), 1);
        // Roost stays off unless a test raises the percentage.
        roost_config = roost_settings{0, 0};
        roost_reset();
        // The same seed in every SetUp lets two runs of one script be compared byte for byte.
        mt_seed(7);
        dir = ts_temp_dir("world");
        torso_file = world_sphere_file(dir, "torso.shp", 1.0f);
        frame_file = world_sphere_file(dir, "frame.shp", 1.0f);
    }
    void TearDown() override
    {
        // Riders hold bodies and joints of the simulation, so they are freed before sim_close.
        for (int i = 0; i < TRACK_SLOTS; i++)
            if (world_state.slot_riders[i])
                rider_free(world_state.slot_riders[i]);
        memset(&world_state, 0, sizeof world_state);
        starting_gate = starting_gate_state{};
        // Each statue owns the shape instance add_statue gave it, and the array must still exist
        // to reach them.
        for (int i = 0; i < current_track.statues.count; i++)
            shape_free(((statue *)util_array_at(&current_track.statues, i))->shp);
        util_array_free(&current_track.statues);
        util_array_free(&current_track.billboards);
        statue_grid_free();
        sim_close();
        terrain_free(current_terrain);
    }
    // A rider standing at (x, z) in slot with the given kind; torso and frame
    // collide as spheres.
    rider *add(int slot, int kind, float x, float z, const char *bike = "crf450(2011)")
    {
        // The slot must be empty: its old pointer is overwritten, and TearDown frees only the
        // riders it finds in slots.
        rider *r = rider_create(bike, slot, "1", nullptr, nullptr, nullptr, nullptr);
        // The spheres only fill in for shapes the bike's own assets lack.
        if (!r->assets.rider_shape)
            r->assets.rider_shape = shape_instance(torso_file.c_str());
        if (!r->assets.frame_shape)
            r->assets.frame_shape = shape_instance(frame_file.c_str());
        rider_translate(r, x, 0, z);
        r->controls.clutch = 1;
        world_state.slot_riders[slot] = r;
        world_state.slot_kinds[slot] = kind;
        return r;
    }
    // A statue with a sphere shape of that radius standing at (x, y, z).
    int add_statue(float x, float y, float z, float radius)
    {
        statue s;
        memset(&s, 0, sizeof s);
        char name[32];
        // Numbering by the current count gives each statue its own file, so the shape cache can't
        // hand back an earlier statue's radius.
        snprintf(name, sizeof name, "statue%d.shp", current_track.statues.count);
        s.shp = shape_instance(world_sphere_file(dir, name, radius).c_str());
        s.x = x, s.y = y, s.z = z;
        s.orientation[0] = s.orientation[4] = s.orientation[8] = 1;
        // Ticks start at 0, so -1 marks a statue nothing has touched yet.
        s.contact_tick = -1;
        util_array_append(&current_track.statues, &s);
        // The grid is rebuilt after the append so that it covers the new statue.
        statue_grid_rebuild();
        return current_track.statues.count - 1;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            world_tick();
    }
    // Every body gets the same velocity, so the rider moves as one piece without straining his
    // joints.
    static void set_velocity(rider *r, float vx, float vy, float vz)
    {
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetLinearVel(r->rider_bodies[i], vx, vy, vz);
    }
    static int mounted(const rider *r)
    {
        // A detached joint has no first body, which is how a thrown rider shows.
        return dJointGetBody(r->rider_joints[RIDER_MOUNT], 0) != nullptr;
    }
    std::string dir, torso_file, frame_file;
};
