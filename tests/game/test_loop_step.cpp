// The fixed step's rules as a player meets them, keys pressed through the
// step's own event handling on a small race: the race stands still behind a
// menu over the player's own rider, Pause does nothing while connected and
// Step runs one tick while paused, backing up in a time trial starts the lap
// again, and only a watcher may go to the previous or next bike.
#include <math.h>

#include <deque>
#include <utility>

#include "game/rules/cfg.h"
#include "game/ui/menu.h"
#include "net/net.h"
#include "race_fixture.h"

namespace {

// Key codes of this test's own (any unused codes do).
enum { PAUSE = 0x1101, STEP, BACK_UP, PREV, NEXT };

std::deque<std::pair<int, int>> queued; // code, pressed

int queued_events(void *, int, unsigned, unsigned, int *code, int *down)
{
    if (queued.empty())
        return 0;
    *code = queued.front().first, *down = queued.front().second;
    queued.pop_front();
    return 1;
}

struct LoopStep : RaceTrack {
    control_binding saved[CFG_BINDINGS];
    loop_state saved_loop;
    int saved_gate;
    void SetUp() override
    {
        RaceTrack::SetUp();
        memcpy(saved, cfg_bindings, sizeof saved);
        saved_loop = shell.loop;
        saved_gate = world_state.own_start_gate;
        const int bound[][2] = {{CFG_BIND_PAUSE, PAUSE},
                                {CFG_BIND_STEP, STEP},
                                {CFG_BIND_BACK_UP, BACK_UP},
                                {CFG_BIND_PREV, PREV},
                                {CFG_BIND_NEXT, NEXT}};
        for (auto &b : bound)
            cfg_bindings[b[0]].key_code = b[1];
        control_table_copy(shell.controls);
        memset(&shell.loop, 0, sizeof shell.loop); // every queued event is due
        menu.open = MENU_NONE;
        queued.clear();
        loop_step_events_from(queued_events, nullptr);
    }
    void TearDown() override
    {
        loop_step_events_from(nullptr, nullptr);
        memcpy(cfg_bindings, saved, sizeof saved);
        net_reset();
        cfg_spy = 0;
        world_state.online = 0;
        world_state.own_start_gate = saved_gate;
        shell.loop = saved_loop;
        menu.open = MENU_NONE;
        RaceTrack::TearDown();
    }
    // One step with the key pressed in it; the world ticks it ran.
    int step(int code = 0, int down = 1)
    {
        if (code)
            queued.push_back({code, down});
        int before = sim_state.tick;
        loop_fixed_step();
        return sim_state.tick - before;
    }
};

} // namespace

TEST_F(LoopStep, RaceStandsStillOnlyBehindAMenuOverTheOwnRider)
{
    race_with({{0, 1}, {1, 2}});
    ASSERT_EQ(race_slot_kind(0), WORLD_KIND_LOCAL);
    struct {
        int viewed, menu, ticks;
    } cases[] = {{0, MENU_MAIN, 0}, {0, MENU_NONE, 1}, {1, MENU_MAIN, 1}};
    for (auto &c : cases) {
        race.viewed_slot = c.viewed;
        menu.open = c.menu;
        EXPECT_EQ(step(), c.ticks) << "viewing slot " << c.viewed << ", menu " << c.menu;
    }
}

TEST_F(LoopStep, PauseAndStepOfflinePauseIgnoredConnected)
{
    race_with({{0, 1}});
    EXPECT_EQ(step(PAUSE), 0);
    EXPECT_EQ(shell.loop.paused, 1);
    EXPECT_EQ(step(STEP), 1) << "Step runs one tick while paused";
    EXPECT_EQ(step(PAUSE), 1);
    EXPECT_EQ(shell.loop.paused, 0);
    EXPECT_EQ(step(STEP), 1) << "and nothing more when not paused";
    net_connect("127.0.0.1:19999", "");
    step(PAUSE);
    EXPECT_EQ(shell.loop.paused, 0) << "Pause does nothing while connected";
    shell.loop.paused = 1;
    step();
    EXPECT_EQ(shell.loop.paused, 0) << "and a pause already set is cleared";
}

TEST_F(LoopStep, BackingUpInATimeTrialStartsTheLapAgainWhenAsked)
{
    race_reset(nullptr, 0, 0, 0, 1, 0);
    ASSERT_TRUE(race.time_trial);
    const setting_choice kept = cfg_time_trial_abort;
    for (int abort : {1, 0}) {
        cfg_time_trial_abort.index = abort;
        const dReal *p = frame_pos(0);
        rider_translate(race_rider(0), 40 - (float)p[0], 0, 180 - (float)p[2]);
        step(BACK_UP);
        step(BACK_UP, 0);
        p = frame_pos(0);
        // The lap starts again at the last gate before the lap line, at
        // (100, 100): the bike's frame stands a few feet from that point.
        bool again = hypot(p[0] - 100, p[2] - 100) < 5;
        EXPECT_EQ(again, abort == 1) << "time_trial_abort " << abort;
    }
    cfg_time_trial_abort = kept;
}

TEST_F(LoopStep, OnlyAWatcherGoesToThePreviousOrNextBike)
{
    race_with({{0, 1}, {1, 2}, {2, 2}});
    ASSERT_EQ(race_standings_count, 3);
    shell.loop.paused = 1; // the keys alone, no ticks
    int player = 0, i0 = 0;
    while (race_standings[i0].slot != player)
        i0++;
    struct {
        int spy, online_warmup, moves;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}};
    for (auto &c : cases) {
        cfg_spy = c.spy;
        world_state.online = c.online_warmup;
        world_state.own_start_gate = c.online_warmup ? TRACK_NO_SLOT : 0;
        race.viewed_slot = player;
        step(i0 > 0 ? PREV : NEXT);
        EXPECT_EQ(race.viewed_slot != player, c.moves == 1)
            << "spy " << c.spy << ", warm-up " << c.online_warmup;
    }
    cfg_spy = 0;
    world_state.online = 0;
    // Watching a robot, the keys walk the standings and stop at their ends.
    race.viewed_slot = race_standings[1].slot;
    step(NEXT);
    EXPECT_EQ(race.viewed_slot, race_standings[2].slot);
    step(NEXT);
    EXPECT_EQ(race.viewed_slot, race_standings[2].slot);
    step(PREV);
    step(PREV);
    EXPECT_EQ(race.viewed_slot, race_standings[0].slot);
}
