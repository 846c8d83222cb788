// Whole world ticks per second with rider-rider contacts, statues and roost
// at the default density, and the largest group of riders the contacts join
// into one physics island.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/mt.h"
#include "base/util_sort.h"
#include "bench/sim/bench_game_data.h"
#include "sim/rider.h"
#include "sim/rider_private.h"
#include "sim/roost.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/statue_grid.h"
#include "terrain/track.h"
#include "tests/sim/rider_islands.h"

namespace {

void make_track(void)
{
    terrain *t = current_terrain;
    terrain_init_flat(t, 8, 4.0f, 0.0f); // 2048 ft square
    std::vector<float> h((size_t)t->side * t->side);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            h[(size_t)z * t->side + x] = 4 * sinf(x * 0.08f) * cosf(z * 0.06f);
    // The heights must be in place before the bales below, which take their height and tilt from
    // the terrain.
    terrain_set_heights(t, h.data());
    roost_type *k = &t->roost[0][0];
    *k = roost_type{};
    k->kind = 1;
    k->count = 1;
    k->dig = 1;
    k->slip_threshold = 3;
    k->slow_angle = 0.2f, k->fast_angle = 0.6f, k->slow_speed = 10, k->fast_speed = 100;
    k->size = 0.5f, k->grow = 1, k->drag = 1, k->vscale = 1, k->randomize = 2;
    util_array_init(&current_track.statues, sizeof(statue));
    statue_grid_init();
    // Hay bales lining the riders' field every 12 ft.
    for (int i = 0; i < 400; i++) {
        statue s;
        memset(&s, 0, sizeof s);
        // Each bale gets its own shape instance, which free_track releases one by one.
        s.shp = shape_instance("@haybale.shp");
        s.x = 180 + (float)(i % 20) * 12;
        s.z = 1000 + (float)(i / 20) * 40;
        s.y = terrain_height_at(t, s.x, s.z);
        terrain_orient_matrix(s.orientation, s.x, s.z, 0);
        s.contact_tick = -1;
        util_array_append(&current_track.statues, &s);
    }
    // Rebuilt once after the last append, so that the grid covers all 400 bales.
    statue_grid_rebuild();
    roost_config = roost_settings{1000, 0};
    roost_reset();
    mt_seed(1);
}

void free_track(void)
{
    // The shapes are reached through the array, so they go before it does.
    for (int i = 0; i < current_track.statues.count; i++)
        shape_free(((statue *)util_array_at(&current_track.statues, i))->shp);
    util_array_free(&current_track.statues);
    statue_grid_free();
}

// The contact phase alone, as the world tick runs it offline, then emptied.
int contact_phase_island(const std::vector<rider *> &riders)
{
    // A copy is sorted, so the caller's list keeps its slot order.
    std::vector<rider *> list(riders);
    for (rider *r : list)
        statue_collide_rider(r);
    util_heap_sort(list.data(), (int)list.size(), sizeof(rider *), world_cmp_rider_speed);
    // Each pair is tried once, with the sorted order deciding which rider comes first: 40 riders
    // make 780 pairs, 160 make 12720.
    for (size_t i = 0; i < list.size(); i++)
        for (size_t j = i + 1; j < list.size(); j++)
            rider_collide_rider(list[i], list[j], 0);
    // The island must be measured while the contact joints exist. Emptying the group destroys
    // them, so none stay attached to the bodies when the next world tick begins.
    int island = largest_rider_island(riders.data(), (int)riders.size());
    dJointGroupEmpty(sim_state.contact_group);
    return island;
}

void BM_WorldTick(benchmark::State &state)
{
    if (!bench_use_game_data()) {
        state.SkipWithError("game data not built");
        return;
    }
    sim_open();
    make_track();
    memset(&world_state, 0, sizeof world_state);
    // Slots count from 0, so the cleared value would name the first robot's slot; -1 names none.
    world_state.own_slot = -1;
    int count = (int)state.range(0);
    std::vector<rider *> riders;
    for (int i = 0; i < count; i++) {
        rider *r = rider_create("crf450(2011)", i, "1", nullptr, nullptr, nullptr, nullptr);
        // Packed rows 5 ft apart, heading into the bales.
        float x = 200 + (float)(i % 16) * 5, z = 1600 - (float)(i / 16) * 9;
        rider_translate(r, x, terrain_height_at(current_terrain, x, z + 3.6f) + 1.5f, z);
        r->rider_options |= RIDER_OPT_AUTO_SHIFT;
        // Uneven throttle and steering make the riders close on each other. Rider 5 gets full
        // throttle and steers 0.2, rider 6 half throttle and -0.2.
        r->controls.throttle = 0.5f + 0.5f * (float)(i % 2);
        r->controls.clutch = 1;
        r->controls.steer = 0.2f * (float)((i % 3) - 1);
        // The world tick takes no arguments and finds the riders through these slots; the local
        // list serves the sampling and the final freeing.
        world_state.slot_riders[i] = r;
        world_state.slot_kinds[i] = WORLD_KIND_ROBOT;
        riders.push_back(r);
    }
    // Untimed ticks let the riders drop from 1.5 ft and start moving before the measurement.
    for (int i = 0; i < 64; i++)
        world_tick();
    long steps = 0, contacts = 0, particles = 0;
    int island = 0;
    for (auto _ : state) {
        world_tick();
        contacts += sim_state.step_contacts;
        steps++;
        // Every 64th step is sampled with the clock stopped, as the extra contact phase is not
        // part of a tick's cost.
        if ((steps & 63) == 0) {
            state.PauseTiming();
            island = std::max(island, contact_phase_island(riders));
            particles += roost_active_count();
            state.ResumeTiming();
        }
    }
    state.counters["steps_per_s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
    state.counters["contacts_per_step"] = steps ? (double)contacts / (double)steps : 0;
    state.counters["largest_island"] = island;
    // The whole-number division gives the count of samples taken: 150 steps made 2. Below 64 steps
    // there were none, and the test avoids dividing by zero.
    state.counters["roost_particles"] = steps >= 64 ? (double)particles / (double)(steps / 64) : 0;
    for (rider *r : riders)
        rider_free(r);
    // Clears the slots' pointers to the riders just freed, so that a later run does not find them.
    memset(&world_state, 0, sizeof world_state);
    free_track();
    sim_close();
}

} // namespace

BENCHMARK(BM_WorldTick)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);
