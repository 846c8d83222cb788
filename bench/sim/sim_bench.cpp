// Fallen riders: world steps per second for riders left to themselves on a
// hilly in-memory terrain at part throttle, spread over the ground or
// packed together, with contact joints per step. Nothing steers them, so
// most have crashed within two seconds: their part spheres and tethers
// make bigger islands than riding riders' (bench/sim/race_tick_bench.cpp
// has the race). Fallen counts the riders who crashed during the run; the
// mean speed at its end says how few still ride.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "bench/sim/bench_game_data.h"
#include "sim/rider.h"
#include "sim/sim.h"

namespace {

void make_hills(terrain *t)
{
    terrain_init_flat(t, 8, 4.0f, 0.0f); // 2048 ft square
    std::vector<float> h((size_t)t->side * t->side);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            h[(size_t)z * t->side + x] =
                6 * sinf(x * 0.08f) * cosf(z * 0.06f) + 2 * sinf(x * 0.31f + z * 0.17f);
    terrain_set_heights(t, h.data());
}

struct field {
    std::vector<rider *> riders;
};

// Riders on a grid with the given spacing, each dropped onto the ground and
// run for a second at part throttle before timing starts.
void place(field &f, int count, float spacing)
{
    for (int i = 0; i < count; i++) {
        rider *r = rider_create("crf450(2011)", i, "1", nullptr, nullptr, nullptr, nullptr);
        float x = 200 + (float)(i % 16) * spacing, z = 1800 - (float)(i / 16) * spacing * 2;
        float ground = terrain_height_at(current_terrain, x, z + 3.6f);
        rider_translate(r, x, ground + 1.5f, z);
        r->rider_options |= RIDER_OPT_AUTO_SHIFT;
        r->controls.throttle = 0.4f;
        r->controls.clutch = 1;
        f.riders.push_back(r);
    }
    for (int i = 0; i < 128; i++)
        sim_tick_riders(f.riders.data(), (int)f.riders.size(), current_terrain);
}

void run(benchmark::State &state, float spacing)
{
    if (!bench_use_game_data()) {
        state.SkipWithError("game data not built");
        return;
    }
    sim_open();
    make_hills(current_terrain);
    field f;
    place(f, (int)state.range(0), spacing);
    long contacts = 0, steps = 0;
    std::vector<char> crashed(f.riders.size(), 0);
    for (auto _ : state) {
        sim_tick_riders(f.riders.data(), (int)f.riders.size(), current_terrain);
        contacts += sim_state.step_contacts;
        steps++;
        for (size_t i = 0; i < f.riders.size(); i++)
            crashed[i] |= f.riders[i]->crash_timer > 0;
    }
    int fallen = 0;
    double speed = 0;
    for (size_t i = 0; i < f.riders.size(); i++) {
        rider *r = f.riders[i];
        fallen += crashed[i];
        const dReal *v = dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME]);
        speed += sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    state.counters["steps_per_s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
    state.counters["contacts_per_step"] = steps ? (double)contacts / (double)steps : 0;
    state.counters["fallen"] = fallen;
    state.counters["ft/s"] = f.riders.empty() ? 0 : speed / (double)f.riders.size();
    for (rider *r : f.riders)
        rider_free(r);
    sim_close();
}

void BM_FallenRidersSpread(benchmark::State &state) { run(state, 100); }
void BM_FallenRidersPacked(benchmark::State &state) { run(state, 4); }

} // namespace

BENCHMARK(BM_FallenRidersSpread)->Arg(1)->Arg(16)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallenRidersPacked)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
