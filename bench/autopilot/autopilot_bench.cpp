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
#include "tests/autopilot/robot_lineup.h"

namespace {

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
    robot_line_up("rabbithill", kBike, 0);
    if (!race.loaded)
        return 0;
    return autopilot_seed_lines(folder.c_str(), kBike, 3, 6) &&
           autopilot_lines_setup("rabbithill", 0);
}


void BM_FortyRobotsRacing(benchmark::State &state)
{
    std::string home;
    if (!set_up(&home)) {
        state.SkipWithError("default track not built or lines not seeded");
        return;
    }
    robot_line_up("rabbithill", kBike, 40);
    // From the gate drop on: the pack spread over the first laps.
    while (sim_state.tick < sim_state.gate_drop_tick)
        world_tick();
    for (auto _ : state) {
        world_tick();
        if (sim_state.tick > 300 * 128) {
            state.PauseTiming();
            race_free_riders();
            robot_line_up("rabbithill", kBike, 40);
            state.ResumeTiming();
        }
    }
    state.counters["steps/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    race_free_riders();
    race_track_free();
    sim_close();
    if (system(("rm -rf '" + home + "'").c_str()) != 0)
        state.SkipWithError("temporary folder left behind");
    fs_shutdown();
}
BENCHMARK(BM_FortyRobotsRacing)->Unit(benchmark::kMillisecond)->MinTime(5);

// A rider's tick at gate g, 0 when he has not passed it.
int gate_tick(const rider *r, int g)
{
    return g >= 0 && g < r->gate_ticks.count ? ((const int *)r->gate_ticks.items)[g] : 0;
}

// Not a timing: races state.range(0) robots two laps from the gate and
// prints each one's lap times, falls while racing and missed gates against
// the learned lap (the fastest recording of each normal segment); off the
// line is the time spent in the stuck recovery. Missed gates are those a
// robot went on past, not those a lapped robot never reached.
void BM_RaceReport(benchmark::State &state)
{
    std::string home;
    if (!set_up(&home)) {
        state.SkipWithError("default track not built or lines not seeded");
        return;
    }
    int n = (int)state.range(0);
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, gates = f + tr->normal_lap_count;
    int falls[TRACK_SLOTS] = {}, down[TRACK_SLOTS] = {}, lost[TRACK_SLOTS] = {}, after = 0;
    for (auto _ : state) {
        robot_line_up("rabbithill", kBike, n);
        int finished = 0;
        for (int t = 0; t < 400 * 128 && finished < n; t++) {
            world_tick();
            finished = 0;
            for (int s = 0; s < n; s++) {
                rider *r = world_state.slot_riders[s];
                finished += r->finished;
                int fell = r->crash_timer > 0 && !down[s];
                falls[s] += fell && !r->finished;
                after += fell && r->finished;
                down[s] = r->crash_timer > 0;
                lost[s] += r->pilot_state != 0 && sim_state.tick > sim_state.gate_drop_tick;
            }
        }
    }
    int learned = 0;
    for (int m = line_library.first; m < line_library_segments(); m++) {
        int best = LINE_NO_TIME;
        for (int j = 0; j < LINE_SLOTS; j++)
            if (line_segment_slots(m)[j].count > 0 && line_segment_slots(m)[j].ticks_next < best)
                best = line_segment_slots(m)[j].ticks_next;
        learned += best;
    }
    int total_falls = 0, total_missed = 0, finished = 0, timed = 0;
    float worst = 0, sum = 0;
    printf("learned lap %.1f s\n", learned / 128.0);
    for (int s = 0; s < n; s++) {
        rider *r = world_state.slot_riders[s];
        int missed = 0;
        char which[200] = "";
        for (int g = 0, k = 0; g < gates && g < r->gates_passed; g++)
            if (gate_tick(r, g) <= 0 && ++missed && k < 180)
                k += snprintf(which + k, sizeof which - k, " %d", g);
        float l1 = (gate_tick(r, f - 1) - sim_state.gate_drop_tick) / 128.0f;
        float l2 = gate_tick(r, gates - 1) > 0 && gate_tick(r, f - 1) > 0
                       ? (gate_tick(r, gates - 1) - gate_tick(r, f - 1)) / 128.0f
                       : -1;
        printf("robot %2d %-7s lap1 %6.1f lap2 %6.1f falls %2d missed %2d off the line %5.1f "
               "s%s%s%s\n",
               s, autopilot_personalities[r->personality_index].name, l1, l2, falls[s], missed,
               lost[s] / 128.0f, r->finished ? "" : " not finished", missed ? ", missed gates" : "",
               which);
        total_falls += falls[s];
        total_missed += missed;
        finished += r->finished;
        if (l2 > 0) {
            worst = l2 > worst ? l2 : worst;
            sum += l2;
            timed++;
        }
    }
    printf("%d robots: %d finished, %d falls racing (%d after finishing), %d missed, lap2 mean "
           "%.1f slowest %.1f learned %.1f\n",
           n, finished, total_falls, after, total_missed, sum / (timed ? timed : 1), worst,
           learned / 128.0);
    race_free_riders();
    race_track_free();
    sim_close();
    if (system(("rm -rf '" + home + "'").c_str()) != 0)
        state.SkipWithError("temporary folder left behind");
    fs_shutdown();
}
BENCHMARK(BM_RaceReport)->Arg(8)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);


} // namespace

BENCHMARK_MAIN();
