// Time trial: lap times from the gate ticks, and which lap becomes the ghost
// to race against.
#include <sys/stat.h>

#include <map>

#include "base/fs.h"
#include "tests/support/ts_file.h"
#include "world_tick_fixture.h"

namespace {

// Per rider: gates passed, completed laps and gate ticks, as the race
// standings would report them.
struct timing {
    int gates, laps;
    std::map<int, int> ticks;
};
std::map<const rider *, timing> timings;
int closes, reopens;
rider *lapping; // completes a lap inside the next tick

// Runs for robots inside the tick, after the laps were noted.
void lap_during_tick(rider *r)
{
    if (r == lapping) {
        timings[r].laps++;
        lapping = nullptr;
    }
}

int laps(const rider *r) { return timings[r].laps; }
int gates(const rider *r) { return timings[r].gates; }
int gate_tick(const rider *r, int g)
{
    auto &t = timings[r].ticks;
    return t.count(g) ? t[g] : -1;
}
void trial_close(void) { closes++; }
void trial_reopen(void) { reopens++; }

std::string slurp(const std::string &path) { return ts_read_file(path, "<none>"); }

void put(const std::string &path, const char *text)
{
    EXPECT_TRUE(ts_write_file(path, text)) << path;
}

} // namespace

class TimeTrial : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        const char *old = getenv("XDG_DATA_HOME");
        saved_xdg = old ? old : "";
        mkdir((dir + "/xdg").c_str(), 0777);
        mkdir((dir + "/xdg/Trelvane").c_str(), 0777);
        track = dir + "/xdg/Trelvane/trk";
        mkdir(track.c_str(), 0777);
        setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
        fs_shutdown();
        timings.clear();
        closes = reopens = 0;
        ts_wire({{"sim.laps_completed, sim.gates_passed, sim.gate_tick",
                  "the laps and gate ticks are the test's script, not ridden through gates",
                  [](ts_wiring *w) {
                      w->sim.laps_completed = laps;
                      w->sim.gates_passed = gates;
                      w->sim.gate_tick = gate_tick;
                  }},
                 {"sim.autopilot_step", "completes the scripted lap inside the tick",
                  [](ts_wiring *w) { w->sim.autopilot_step = lap_during_tick; }},
                 {"sim.trial_close, sim.trial_reopen",
                  "counted: the lap demo is a stand-in file, not a recording", [](ts_wiring *w) {
                      w->sim.trial_close = trial_close;
                      w->sim.trial_reopen = trial_reopen;
                  }}});
        world_state.time_trial = 1;
        world_state.trial_first_lap = 2;
        world_state.trial_normal_lap = 3;
        world_state.track_folder = "trk";
        // Both driven by the auto pilot hook, which completes their laps.
        player = add(0, WORLD_KIND_ROBOT, 500, 500);
        ghost = add(1, WORLD_KIND_ROBOT, 400, 500);
        lapping = nullptr;
        put(track + "/lastlap.qzdemo", "NEW");
    }
    void TearDown() override
    {
        if (saved_xdg.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
        fs_shutdown();
        World::TearDown();
    }
    // The player completes a lap in the next tick with gate ticks 1..4 at
    // the given spacing (gate 3 missing when spacing is 0).
    void lap_in_next_tick(int gates_passed, int spacing)
    {
        timing &t = timings[player];
        t.gates = gates_passed;
        t.ticks.clear();
        for (int g = 1; g <= 4; g++)
            if (spacing || g != 3)
                t.ticks[g] = 100 + g * spacing;
        lapping = player;
    }
    std::string track, saved_xdg;
    rider *player, *ghost;
};

TEST_F(TimeTrial, FirstLapBecomesTheGhost)
{
    lap_in_next_tick(5, 50);
    world_tick();
    EXPECT_EQ(world_state.trial_last_lap, 150);
    EXPECT_EQ(world_state.trial_best_lap, 150);
    EXPECT_EQ(slurp(track + "/fastlap.qzdemo"), "NEW");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(reopens, 1);
    world_tick();
    EXPECT_EQ(closes, 1) << "no lap, nothing happens";
}

TEST_F(TimeTrial, GhostIsReplacedOnlyWhenBeatenToTheLine)
{
    struct {
        int player_gates, ghost_gates, spacing;
        const char *fast;
        int last;
    } cases[] = {
        {5, 5, 40, "OLD", 120}, // the ghost got there first (not behind)
        {6, 5, 40, "NEW", 120}, // the player is ahead
        {6, 5, 0, "OLD", 0},    // a missing gate tick: no lap time
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.player_gates * 100 + c.spacing);
        put(track + "/fastlap.qzdemo", "OLD");
        world_state.trial_best_lap = world_state.trial_last_lap = 0;
        timings[ghost].gates = c.ghost_gates;
        lap_in_next_tick(c.player_gates, c.spacing);
        world_tick();
        EXPECT_EQ(slurp(track + "/fastlap.qzdemo"), c.fast);
        EXPECT_EQ(world_state.trial_last_lap, c.last);
    }
}

TEST_F(TimeTrial, GhostLapSetsTheBestTime)
{
    world_state.trial_best_lap = 500;
    timing &t = timings[ghost];
    for (int g = 1; g <= 4; g++)
        t.ticks[g] = 1000 + 100 * g;
    lapping = ghost;
    world_tick();
    EXPECT_EQ(world_state.trial_best_lap, 300);
    EXPECT_EQ(closes, 0) << "only the player's lap rebuilds the ghosts";
}

TEST_F(TimeTrial, CopyFailuresLeaveTheOldFileWhole)
{
    put(track + "/fastlap.qzdemo", "OLD");
    EXPECT_EQ(fs_copy_file("@trk/missing.qzdemo", "@trk/fastlap.qzdemo"), 0);
    EXPECT_EQ(slurp(track + "/fastlap.qzdemo"), "OLD");
    // A destination whose folder is a file: the temporary copy cannot exist.
    EXPECT_EQ(fs_copy_file("@trk/lastlap.qzdemo", "@trk/lastlap.qzdemo/fastlap"), 0);
    EXPECT_EQ(slurp(track + "/lastlap.qzdemo"), "NEW");
    EXPECT_EQ(fs_copy_file("@trk/lastlap.qzdemo", "@trk/fastlap.qzdemo"), 1);
    EXPECT_EQ(slurp(track + "/fastlap.qzdemo"), "NEW");
    EXPECT_EQ(slurp(track + "/fastlap.qzdemo.tmp"), "<none>");
}
