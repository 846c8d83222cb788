// Gate timing, standings, penalties and the results file, over riders whose
// gate ticks the test writes directly (no physics).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "base/fs.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"

namespace {

// A track of nf first-lap and nm normal-lap gates (entries in uncounted
// get 100000 added).
void set_track(int nf, int nm, std::initializer_list<int> uncounted = {})
{
    // Clearing comes first because the two counted totals below are built up with += and must
    // start at zero.
    memset(&current_track, 0, sizeof current_track);
    current_track.checkpoint_count = 2;
    current_track.first_lap_count = nf;
    current_track.normal_lap_count = nm;
    // One array holds both laps: entries 0 to nf - 1 are the first lap, the nm entries after them
    // the normal lap that repeats from then on.
    for (int i = 0; i < nf + nm; i++)
        current_track.laps[i] = i % 2;
    for (int i : uncounted)
        current_track.laps[i] += TRACK_UNCOUNTED_GATE;
    // The totals are taken from the entries themselves, so this must follow the marking of
    // uncounted gates.
    for (int i = 0; i < nf; i++)
        current_track.first_lap_counted += current_track.laps[i] < TRACK_UNCOUNTED_GATE;
    for (int i = nf; i < nf + nm; i++)
        current_track.normal_lap_counted += current_track.laps[i] < TRACK_UNCOUNTED_GATE;
}

struct RaceStandings : ::testing::Test {
    std::string root;
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "standings", nullptr));
        root = folders.home;
        fs_shutdown();
        memset(&world_state, 0, sizeof world_state);
        race.results_final = 0;
        race.length = 0;
        race.laps = 1;
        race.half_way_lap = race.final_lap = RACE_NOT_FIXED;
        snprintf(race.track_dir, sizeof race.track_dir, "tk");
        race_standings_count = race_results_count = 0;
        sim_state.tick = 0;
        // The expected times below use 128 ticks to the second. With the gate drop at tick 128, a
        // gate passed at tick 256 has a race time of 1.000 s.
        sim_state.gate_drop_tick = 128;
        set_track(2, 2);
    }
    void TearDown() override
    {
        // The riders come from calloc in add, so the fixture owns them. Each one's tick array goes
        // first, as it is reached through the rider, and the slot is cleared so that no freed
        // pointer stays in world_state.
        for (int i = 0; i < TRACK_SLOTS; i++)
            if (world_state.slot_riders[i]) {
                util_array_free(&world_state.slot_riders[i]->gate_ticks);
                free(world_state.slot_riders[i]);
                world_state.slot_riders[i] = nullptr;
            }
        fs_shutdown();
    }
    // A rider on slot with the given gate ticks (-1 = skipped).
    rider *add(int slot, const char *number, const char *bike, std::initializer_list<int> ticks)
    {
        rider *r = (rider *)calloc(1, sizeof(rider));
        util_array_init(&r->gate_ticks, sizeof(int));
        // Only the pointer is stored, so the name must outlive the rider; the tests pass string
        // literals.
        r->bike.name = bike;
        snprintf(r->assets.number_text, sizeof r->assets.number_text, "%s", number);
        int i = 0;
        for (int t : ticks)
            timing_set_gate_tick(r, i++, t);
        // Skipped gates count as passed: {100, -1, 250} gives 3.
        r->gates_passed = i;
        world_state.slot_riders[slot] = r;
        world_state.slot_kinds[slot] = WORLD_KIND_ROBOT;
        return r;
    }
    // Fixes both laps in advance, so the race length plays no part. The half-way lap rounds up: 5
    // laps give 3.
    void laps_only(int laps)
    {
        race.laps = laps;
        race.half_way_lap = (laps + 1) / 2;
        race.final_lap = laps;
    }
    std::string results_file()
    {
        // Binary mode keeps the \r\n line ends, which the expected text spells out.
        FILE *f = fopen((root + "/Trelvane/results.txt").c_str(), "rb");
        if (!f)
            return "<missing>";
        std::string s;
        int c;
        while ((c = fgetc(f)) != EOF)
            s.push_back((char)c);
        fclose(f);
        return s;
    }
};

TEST_F(RaceStandings, LapArithmetic)
{
    // With 5 gates in the first lap and 4 in each later one, 8 gates are 1 lap plus (8 - 5) / 4 =
    // 0 more. After the first lap the gate in the lap counts from 1, so 5 gates give 1 and 8 give
    // 4.
    set_track(5, 4);
    struct {
        int gates, laps, in_lap;
    } cases[] = {
        {0, 0, 0}, {4, 0, 4}, {5, 1, 1}, {8, 1, 4}, {9, 2, 1}, {13, 3, 1},
    };
    rider *r = add(0, "1", "kx125", {});
    for (auto c : cases) {
        r->gates_passed = c.gates;
        EXPECT_EQ(timing_laps_completed(r), c.laps) << c.gates;
        EXPECT_EQ(timing_gate_in_lap(r), c.in_lap) << c.gates;
    }
    // A track without checkpoints has no laps to divide by, and both functions then return 0.
    current_track.checkpoint_count = 0;
    r->gates_passed = 9;
    EXPECT_EQ(timing_laps_completed(r), 0);
    EXPECT_EQ(timing_gate_in_lap(r), 0);
}

TEST_F(RaceStandings, CountedGates)
{
    // First lap 0..4 with entry 2 not timed; normal lap 5..8 with entry 6 not timed.
    set_track(5, 4, {2, 6});
    // Past entry 8 the normal lap starts again at entry 5. For n = 12 that is 4 counted in the
    // first lap, 3 in the second, and 2 of the entries 5, 6 and 7, which makes 9.
    struct {
        int n, counted;
    } cases[] = {{0, 0}, {2, 2}, {3, 2}, {5, 4}, {7, 5}, {9, 7}, {12, 9}};
    for (auto c : cases)
        EXPECT_EQ(timing_count_valid_gates(c.n), c.counted) << c.n;
}

TEST_F(RaceStandings, GateTicksGrowAndReset)
{
    rider *r = add(0, "1", "kx125", {});
    // Writing gate 3 of an empty list grows it to 4 entries and fills the gap with -1, the same
    // value that reads outside the list return.
    timing_set_gate_tick(r, 3, 77);
    EXPECT_EQ(r->gate_ticks.count, 4);
    EXPECT_EQ(timing_gate_tick(r, 0), -1);
    EXPECT_EQ(timing_gate_tick(r, 3), 77);
    EXPECT_EQ(timing_gate_tick(r, 4), -1);
    EXPECT_EQ(timing_gate_tick(r, -1), -1);
    r->gates_passed = 4;
    r->finished = 1;
    r->run_spoiled = 1;
    // Going back to gate 2 keeps the ticks of gates 0 and 1, drops the rest and clears both flags.
    timing_reset_to_gate(r, 2);
    EXPECT_EQ(r->gates_passed, 2);
    EXPECT_EQ(r->gate_ticks.count, 2);
    EXPECT_EQ(r->finished, 0);
    EXPECT_EQ(r->run_spoiled, 0);
}

TEST_F(RaceStandings, LapTimes)
{
    // Lap 1 runs from the gate drop: (512 - 128) / 128 = 3.0 s. Lap 2 runs from the end of lap 1:
    // (960 - 512) / 128 = 3.5 s. Lap -1 means the latest completed lap, and laps not ridden give
    // 0.
    rider *r = add(0, "1", "kx125", {256, 512, 640, 960});
    struct {
        int lap;
        float seconds;
    } cases[] = {
        {1, 3.0f}, {2, 3.5f}, {-1, 3.5f}, {0, 0}, {3, 0},
    };
    for (auto c : cases)
        EXPECT_FLOAT_EQ(timing_lap_time(r, c.lap), c.seconds) << c.lap;
    // Gate 1 ends lap 1 and starts lap 2, so without its tick lap 2 has no time.
    timing_set_gate_tick(r, 1, -1);
    EXPECT_EQ(timing_lap_time(r, 2), 0);
}

TEST_F(RaceStandings, OrderByGatesThenTickThenSlot)
{
    laps_only(5);
    add(0, "1", "kx125", {100, 200});
    add(1, "2", "kx125", {100, 200, 300});
    add(2, "3", "kx125", {100, 190});
    add(3, "4", "kx125", {100, 190});
    race_update_standings();
    ASSERT_EQ(race_standings_count, 4);
    // Slot 1 leads with three gates, although its last tick is the latest. Slots 2 and 3 are level
    // on gates and ticks, so the lower slot goes first.
    int order[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(race_standings[i].slot, order[i]);
    EXPECT_EQ(race_standings[0].tick, 300);
}

TEST_F(RaceStandings, TimedRaceFixesHalfWayAndFinalLap)
{
    // The length is in ticks, so half way is tick 640. The rider is then on lap 2, which becomes
    // the half-way lap. At 1280 he is still on it, and race.laps = 1 more makes lap 3 the final
    // one.
    race.length = 1280;
    race.laps = 1;
    add(0, "1", "kx125", {100, 200, 300}); // one lap done
    struct {
        int tick, half, final_lap;
    } steps[] = {
        {600, RACE_NOT_FIXED, RACE_NOT_FIXED},
        {640, 2, RACE_NOT_FIXED},
        {1280, 2, 3},
    };
    for (auto s : steps) {
        sim_state.tick = s.tick;
        race_update_standings();
        EXPECT_EQ(race.half_way_lap, s.half) << s.tick;
        EXPECT_EQ(race.final_lap, s.final_lap) << s.tick;
    }
}

TEST_F(RaceStandings, NoRidersNoIndexing)
{
    laps_only(2);
    race_update_standings();
    EXPECT_EQ(race_standings_count, 0);
    // The rider is added without another standings update, so these calls meet a rider whom the
    // standings do not hold.
    rider *r = add(5, "1", "kx125", {100});
    EXPECT_EQ(timing_check_finished(r), 0); // standings still empty
    EXPECT_EQ(race_rider_overdue(r), 0);
    EXPECT_EQ(race_avg_split_ticks(0, 1), RACE_AVG_SPLIT_DEFAULT);
}

TEST_F(RaceStandings, FinishAndResultsFile)
{
    laps_only(2);
    rider *a = add(0, "7", "kx125", {256, 512, 640});
    rider *b = add(1, "12", "yz250f", {300, 600, 800});
    sim_state.tick = 896;
    // The passage is recorded at sim_state.tick, so the tick has to be set before each call.
    timing_pass_gate(a); // leader completes the final lap
    EXPECT_EQ(a->finished, 1);
    EXPECT_EQ(b->finished, 0);
    EXPECT_EQ(race.results_final, 0);
    sim_state.tick = 1100;
    timing_pass_gate(b);
    EXPECT_EQ(b->finished, 1);
    ASSERT_EQ(race.results_final, 1);
    std::string text = results_file();
    // Only the text before the date is compared, as the date changes from run to run; the rest is
    // checked from the second line on.
    const std::string head = "Time=0.00|Laps=2|Track=tk|Date=";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    std::string rest = text.substr(text.find("\r\n") + 2);
    // Rider 12 needs 1100 - 128 = 972 ticks, or 7.59375 s: the table cuts this to 7.593, the gate
    // list rounds it to 7.594. His best lap is lap 2 with 500 ticks, although lap 1 took only 472
    // from the gate drop.
    EXPECT_EQ(rest, " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
                    "   7 |        kx125 |    2 |   0:06.000 |    2 |   0:03.000\r\n"
                    "  12 |       yz250f |    2 |   0:07.593 |    2 |   0:03.906\r\n"
                    "\r\n4\r\n   1.000    3.000\r\n   4.000    6.000\r\n"
                    "\r\n4\r\n   1.344    3.688\r\n   5.250    7.594\r\n");
    // Frozen: later passages change nothing.
    sim_state.tick = 1200;
    timing_pass_gate(b);
    EXPECT_EQ(race_results[1].gates, 4);
}

TEST_F(RaceStandings, CutTrackPenalty)
{
    set_track(5, 4);
    laps_only(1);
    add(0, "1", "kx125", {100, -1, -1, 250, 350}); // skipped gates 1 and 2
    add(1, "2", "kx125", {100, 200, 300, 400, 500});
    add(2, "3", "kx125", {110, 210, 310, 410, 510});
    sim_state.tick = 600;
    race_update_standings();
    ASSERT_EQ(race.results_final, 1);
    // Others needed 300 ticks from gate 0 to 3; he took 150: 300 + 128 - 150.
    EXPECT_EQ(race_results[2].slot, 0);
    // The result is 628 ticks, behind the 510 of slot 2, although he reached the last gate first.
    EXPECT_EQ(race_results[2].tick, 350 + 278);
    EXPECT_EQ(race_results[0].slot, 1);
}

TEST_F(RaceStandings, PenaltyBeyondBestLapCostsLaps)
{
    laps_only(3);
    add(0, "1", "kx125", {100, 200, 300, 400, -1, 450});
    add(1, "2", "kx125", {100, 200, 300, 400, 500, 600});
    sim_state.tick = 700;
    race_update_standings();
    ASSERT_EQ(race.results_final, 1);
    // Penalty 200 + 128 - 50 = 278; his best lap (the cut one) is 50 ticks,
    // so two laps go before the rest is added.
    EXPECT_EQ(race_results[1].slot, 0);
    // Two laps of two gates take him from 6 gates to 2, and 278 - 2 x 50 leaves 178 ticks to add.
    // That is still more than a best lap, but the first lap stays.
    EXPECT_EQ(race_results[1].gates, 2);
    EXPECT_EQ(race_results[1].tick, 450 + 178);
}

TEST_F(RaceStandings, Overdue)
{
    laps_only(5);
    add(0, "1", "kx125", {100, 300});
    rider *late = add(1, "2", "kx125", {100});
    // The update comes first because the due time rests on the leader's split of 200 ticks, taken
    // from the standings.
    race_update_standings();
    // Due at 100 + 200 x 1.5 ticks + 10 s = 1680 ticks.
    struct {
        int tick, overdue;
    } cases[] = {{1000, 0}, {1679, 0}, {1680, 1}};
    for (auto c : cases) {
        sim_state.tick = c.tick;
        EXPECT_EQ(race_rider_overdue(late), c.overdue) << c.tick;
    }
}

} // namespace
