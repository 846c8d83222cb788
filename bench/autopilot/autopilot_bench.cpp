// World steps per second with 40 robots racing on the default track, the
// driving and the learning included. Lines are seeded once into a temporary
// per-user folder; skipped when the track was not built.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "autopilot/autopilot.h"
#include "base/fs.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

namespace
{

const char kBike[] = "crf250(2009)";

int set_up(std::string *home)
{
    std::string data = std::string(TRELVANE_SOURCE_DIR) + "/build/data";
    struct stat st;
    if (stat((data + "/rabbithill/timing_gates").c_str(), &st) != 0)
        return 0;
    char tmpl[] = "/tmp/trelvane-apb-XXXXXX";
    if (!mkdtemp(tmpl))
        return 0;
    *home = tmpl;
    std::string folder = *home + "/Trelvane/rabbithill";
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0)
        return 0;
    setenv("QZ_HOME", data.c_str(), 1);
    setenv("XDG_DATA_HOME", home->c_str(), 1);
    fs_shutdown();
    if (!sim_open())
        return 0;
    autopilot_install_hooks();
    char name[] = "rabbithill", long_name[256];
    if (!track_load(name, long_name, sizeof long_name))
        return 0;
    return autopilot_seed_lines(folder.c_str(), kBike, 3, 4) &&
           autopilot_lines_setup("rabbithill", 0);
}

void line_up(int n)
{
    static const char *const styles[3] = {"kesh", "vollan", "pell"};
    sim_state.tick = 0;
    sim_state.gate_drop_tick = 13 * 128;
    for (int s = 0; s < n && s < current_track.start_gate_count; s++) {
        rider *r = rider_create(kBike, s, "1", nullptr, nullptr, nullptr, nullptr);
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

void free_riders(void)
{
    for (int s = 0; s < WORLD_SLOTS; s++) {
        rider_free(world_state.slot_riders[s]);
        world_state.slot_riders[s] = nullptr;
    }
}

void BM_FortyRobotsRacing(benchmark::State &state)
{
    std::string home;
    if (!set_up(&home)) {
        state.SkipWithError("default track not built or lines not seeded");
        return;
    }
    line_up(40);
    // From the gate drop on: the pack spread over the first laps.
    while (sim_state.tick < sim_state.gate_drop_tick)
        world_tick();
    for (auto _ : state) {
        world_tick();
        if (sim_state.tick > 300 * 128) {
            state.PauseTiming();
            free_riders();
            line_up(40);
            state.ResumeTiming();
        }
    }
    state.counters["steps/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    free_riders();
    track_free();
    sim_close();
    if (system(("rm -rf '" + home + "'").c_str()) != 0)
        state.SkipWithError("temporary folder left behind");
    fs_shutdown();
}
BENCHMARK(BM_FortyRobotsRacing)->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace

BENCHMARK_MAIN();
