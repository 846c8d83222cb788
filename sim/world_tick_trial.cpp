// Time trial: the best and last lap times, and keeping the fastest lap's
// demo as the ghost to race against.
#include <stdio.h>

#include "base/fs.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "sim/world_tick_private.h"

namespace {

// Detects finished laps in a time trial and keeps the lap times and the ghost's demo file.
// world_trial_note stores the lap counts of slots 0 and 1 early in a tick, and world_trial_after
// compares them with the counts at its end. A changed count in slot 1, the ghost, can lower the
// best time; one in slot 0 runs player_lap, which also sets the last time and may copy the last
// lap's file over the fastest.
int laps_of(int slot)
{
    rider *r = world_state.slot_riders[slot];
    if (!r || !sim_hook.laps_completed)
        return -1;
    return sim_hook.laps_completed(r);
}

int best_lap_candidate(int t)
{
    // A best of 0 means none yet, so the first timed lap wins; an equal time does not replace the
    // best.
    return t > 0 && (t < world_state.trial_best_lap || world_state.trial_best_lap == 0);
}

// "@" + track folder + "/" + name into out; 0 when it does not fit.
int lap_file(const char *name, char *out, int size)
{
    const char *folder = world_state.track_folder ? world_state.track_folder : "";
    // snprintf returns the length it needed, so n >= size means the path was cut.
    int n = snprintf(out, (size_t)size, "@%s/%s", folder, name);
    return n > 0 && n < size;
}

void player_lap(void)
{
    rider *player = world_state.slot_riders[0], *ghost = world_state.slot_riders[1];
    int p = sim_hook.gates_passed ? sim_hook.gates_passed(player) : 0;
    // Without a ghost the -1 lies below any gate count the player can have.
    int g = ghost && sim_hook.gates_passed ? sim_hook.gates_passed(ghost) : -1;
    if (sim_hook.trial_close)
        sim_hook.trial_close();
    char fast[FS_PATH_MAX + 1], last[FS_PATH_MAX + 1];
    if (world_state.trial_first_lap + world_state.trial_normal_lap > 0 &&
        lap_file("fastlap.qzdemo", fast, sizeof fast) &&
        lap_file("lastlap.qzdemo", last, sizeof last)) {
        // Opened just to learn whether a fastest lap exists.
        stream *s = fs_open(fast, "rb");
        int have_fast = s != nullptr;
        if (s)
            fs_close(s);
        int t = world_lap_ticks(player);
        if (best_lap_candidate(t))
            world_state.trial_best_lap = t;
        world_state.trial_last_lap = t;
        // The player's lap becomes the ghost when there was none or when he
        // reached the lap line ahead of it.
        if (!have_fast || (g < p && t > 0))
            fs_copy_file(last, fast);
    }
    if (sim_hook.trial_reopen)
        sim_hook.trial_reopen();
}

} // namespace

int world_lap_ticks(rider *r)
{
    if (!r || !sim_hook.gate_tick)
        return 0;
    int first = world_state.trial_first_lap, normal = world_state.trial_normal_lap;
    // With first 10 and normal 8, gates 9 to 17 must all have a tick, and the result is tick 17
    // minus tick 9.
    for (int gate = first - 1; gate <= first + normal - 1; gate++)
        if (gate < 0 || sim_hook.gate_tick(r, gate) == -1)
            return 0;
    return sim_hook.gate_tick(r, first + normal - 1) - sim_hook.gate_tick(r, first - 1);
}

void world_trial_note(int laps[2])
{
    laps[0] = laps_of(0);
    laps[1] = laps_of(1);
}

void world_trial_after(const int laps[2])
{
    int ghost_laps = laps_of(1);
    if (laps[1] >= 0 && ghost_laps >= 0 && ghost_laps != laps[1]) {
        int t = world_lap_ticks(world_state.slot_riders[1]);
        if (best_lap_candidate(t))
            world_state.trial_best_lap = t;
    }
    int player_laps = laps_of(0);
    if (laps[0] >= 0 && player_laps >= 0 && player_laps != laps[0])
        player_lap();
}
