// World steps per second for riders on a hilly in-memory terrain, spread
// over the ground or packed together, with contact joints per step.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "bench/sim/bench_game_data.h"
#include "sim/rider.h"
#include "sim/sim.h"

namespace {

void make_hills(terrain *t) {
    terrain_init_flat(t, 8, 4.0f, 0.0f);  // 2048 ft square
    std::vector<float> h((size_t)t->side * t->side);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            h[(size_t)z * t->side + x] = 6 * sinf(x * 0.08f) * cosf(z * 0.06f) +
                                         2 * sinf(x * 0.31f + z * 0.17f);
    terrain_set_heights(t, h.data());
}

struct field {
    std::vector<rider *> riders;
};

// Riders on a grid with the given spacing, each dropped onto the ground and
// run for a second at part throttle before timing starts.
void place(field &f, int count, float spacing) {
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

void run(benchmark::State &state, float spacing) {
    if (!bench_use_game_data()) {
        state.SkipWithError("game data not built");
        return;
    }
    sim_open();
    make_hills(current_terrain);
    field f;
    place(f, (int)state.range(0), spacing);
    long contacts = 0, steps = 0;
    for (auto _ : state) {
        sim_tick_riders(f.riders.data(), (int)f.riders.size(), current_terrain);
        contacts += sim_state.step_contacts;
        steps++;
    }
    state.counters["steps_per_s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
    state.counters["contacts_per_step"] = steps ? (double)contacts / (double)steps : 0;
    for (rider *r : f.riders) rider_free(r);
    sim_close();
}

void BM_RidersSpread(benchmark::State &state) { run(state, 100); }
void BM_RidersPacked(benchmark::State &state) { run(state, 4); }

}  // namespace

BENCHMARK(BM_RidersSpread)->Arg(1)->Arg(16)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RidersPacked)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
