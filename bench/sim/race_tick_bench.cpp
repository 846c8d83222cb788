// The headline simulation benchmark: robots racing on the default track as
// the game sets up a race (its wiring, the track's collision shapes and
// built starting gate), timed world tick by world tick over the first 20 s
// after the gate drop, with the bare reference rider (bench/sim/bare_rider.h)
// stepped between the ticks for as many riders, so that every run gives the
// ratio of our tick to plain ODE's under the same machine load. Every 16th
// tick is an extra, untimed one that measures the phases and counts the
// islands and constraint rows the step solves.
#include <benchmark/benchmark.h>
#include <time.h>

#include <vector>

#include "bench/sim/bare_rider.h"
#include "bench/sim/island_census.h"
#include "tests/sim/robot_race.h"

namespace {

const int kRaceTicks = 20 * 128; // timed ticks from the drop
const int kCensusEvery = 16;

double now(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct census_sum {
    long samples = 0, islands = 0, rows = 0, contacts = 0, largest = 0;
    void add(const island_census &c)
    {
        samples++;
        islands += c.islands;
        rows += c.rows;
        contacts += c.contacts;
        largest = c.largest_rows > largest ? c.largest_rows : largest;
    }
    double per_island(long v) const { return islands ? (double)v / (double)islands : 0; }
};

census_sum race_census;

void count_race_islands(void)
{
    std::vector<dBodyID> bodies;
    for (rider *r : world_state.slot_riders)
        if (r)
            for (dBodyID b : r->rider_bodies)
                bodies.push_back(b);
    race_census.add(island_census_of(bodies.data(), (int)bodies.size()));
}

double race_speed(void)
{
    double s = 0;
    int n = 0;
    for (rider *r : world_state.slot_riders)
        if (r) {
            const dReal *v = dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME]);
            s += sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            n++;
        }
    return n ? s / n : 0;
}

void to_drop(void)
{
    while (sim_state.tick <= sim_state.gate_drop_tick)
        world_tick();
}

// One untimed tick with the phase clock on and the islands counted.
void census_tick(void)
{
    world_phases.on = 1;
    world_phases.before_step = count_race_islands;
    world_tick();
    world_phases.on = 0;
    world_phases.before_step = nullptr;
}

void census_bare(bare_field *bare, census_sum *sum)
{
    bare_field_prepare(bare);
    std::vector<dBodyID> bodies = bare_field_bodies(bare);
    sum->add(island_census_of(bodies.data(), (int)bodies.size()));
    bare_field_solve(bare);
}

void BM_RobotsRacing(benchmark::State &state)
{
    int n = (int)state.range(0);
    if (!robot_race_open() || !robot_race_start(n)) {
        state.SkipWithError("default track not built");
        robot_race_close();
        return;
    }
    // The bare reference copies the bike of the first robot.
    rider *model = rider_create(world_state.slot_riders[0]->bike.name, 0, "1", nullptr, nullptr,
                                nullptr, nullptr);
    bare_field bare;
    bare_field_open(&bare, model, n);
    rider_free(model);
    to_drop();
    race_census = census_sum{};
    census_sum bare_census;
    world_phases = world_phase_clock{};
    double race_s = 0, bare_s = 0, speed = 0, bare_speed = 0;
    long contacts = 0, bare_contacts = 0, phase_ticks = 0, ticks = 0;
    for (auto _ : state) {
        double t0 = now();
        world_tick();
        double t1 = now();
        bare_field_step(&bare);
        double t2 = now();
        state.SetIterationTime(t1 - t0);
        race_s += t1 - t0;
        bare_s += t2 - t1;
        contacts += sim_state.step_contacts;
        bare_contacts += bare.step_contacts;
        if (++ticks % kCensusEvery == 0) {
            census_tick();
            census_bare(&bare, &bare_census);
            phase_ticks++;
            speed += race_speed();
            bare_speed += bare_field_speed(&bare);
        }
    }
    auto &c = state.counters;
    c["steps/s"] = benchmark::Counter((double)ticks, benchmark::Counter::kIsRate);
    c["bare_steps/s"] = bare_s > 0 ? (double)ticks / bare_s : 0;
    c["vs_bare"] = bare_s > 0 ? race_s / bare_s : 0;
    c["contacts/step"] = ticks ? (double)contacts / (double)ticks : 0;
    c["islands"] = race_census.samples ? (double)race_census.islands / race_census.samples : 0;
    c["rows/island"] = race_census.per_island(race_census.rows);
    c["contacts/island"] = race_census.per_island(race_census.contacts);
    c["max_island_rows"] = (double)race_census.largest;
    c["bare_rows/island"] = bare_census.per_island(bare_census.rows);
    c["bare_contacts/island"] = bare_census.per_island(bare_census.contacts);
    static const char *const names[WORLD_PHASES] = {
        "us_contacts", "us_roost", "us_world_step", "us_rider_steps", "us_auto_pilot", "us_rest"};
    for (int p = 0; p < WORLD_PHASES; p++)
        c[names[p]] = phase_ticks ? world_phases.seconds[p] * 1e6 / (double)phase_ticks : 0;
    c["ft/s"] = phase_ticks ? speed / (double)phase_ticks : 0;
    c["bare_ft/s"] = phase_ticks ? bare_speed / (double)phase_ticks : 0;
    (void)bare_contacts;
    bare_field_close(&bare);
    robot_race_close();
}

} // namespace

BENCHMARK(BM_RobotsRacing)
    ->Arg(1)
    ->Arg(40)
    ->Arg(160)
    ->Iterations(kRaceTicks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
