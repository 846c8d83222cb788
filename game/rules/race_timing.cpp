// Gate ticks and the lap arithmetic over the track's gate sequence.
#include "base/util_array.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "terrain/track.h"

namespace {

int first_lap(void) { return current_track.first_lap_count; }
int normal_lap(void) { return current_track.normal_lap_count; }
// The positive normal lap is what lets the lap functions below divide by it.
int has_gates(void) { return current_track.checkpoint_count > 0 && normal_lap() > 0; }

} // namespace

int timing_gate_tick(const rider *r, int i)
{
    if (i < 0 || i >= r->gate_ticks.count)
        return -1;
    return ((const int *)r->gate_ticks.items)[i];
}

int timing_gates_passed(const rider *r) { return r->gates_passed; }

void timing_set_gate_tick(rider *r, int i, int tick)
{
    if (i < 0)
        return;
    const int skipped = -1;
    // If an append fails, the check after the loop drops the tick instead of writing past the end.
    while (r->gate_ticks.count <= i)
        if (!util_array_append(&r->gate_ticks, &skipped))
            break;
    if (i < r->gate_ticks.count)
        ((int *)r->gate_ticks.items)[i] = tick;
}

void timing_reset_to_gate(rider *r, int n)
{
    if (n < r->gates_passed)
        r->finished = 0;
    if (n < 0)
        n = 0;
    // Shortening the count is enough; gates from n on then read as -1.
    if (r->gate_ticks.count > n)
        r->gate_ticks.count = n;
    r->gates_passed = n;
    r->run_spoiled = 0;
}

void timing_pass_gate(rider *r)
{
    // Stored at the old count, then counted, because the standings must see both.
    timing_set_gate_tick(r, r->gates_passed, sim_state.tick);
    r->gates_passed++;
    race_update_standings();
}

int timing_laps_completed(const rider *r)
{
    if (!has_gates() || r->gates_passed < first_lap())
        return 0;
    // With 6 gates to the end of lap 1 and 4 per lap after it, 6 to 9 passed give 1 and 10 gives
    // 2.
    return (r->gates_passed - first_lap()) / normal_lap() + 1;
}

int timing_gate_in_lap(const rider *r)
{
    if (!has_gates())
        return 0;
    int g = r->gates_passed;
    if (g < first_lap())
        return g;
    // Counts from the last lap line: with laps of 6 and 4 gates, 6, 9 and 10 passed give 1, 4 and
    // 1.
    return g - (first_lap() - 1 + normal_lap() * ((g - first_lap()) / normal_lap()));
}

int timing_lap_line(int n)
{
    if (!has_gates() || n < 1)
        return 0;
    return first_lap() - 1 + normal_lap() * (n - 1);
}

float timing_lap_time(const rider *r, int n)
{
    if (!has_gates())
        return 0;
    int done = timing_laps_completed(r);
    if (n < 0)
        n = done;
    if (n <= 0 || n > done)
        return 0;
    // Lap 1 is timed from the gate drop, as no lap line starts it.
    int start = n == 1 ? sim_state.gate_drop_tick : timing_gate_tick(r, timing_lap_line(n - 1));
    int end = timing_gate_tick(r, timing_lap_line(n));
    if (start == -1 || end == -1)
        return 0;
    return (float)(end - start) * RACE_STEP;
}

int timing_count_valid_gates(int n)
{
    const int *laps = current_track.laps;
    int f = first_lap(), m = normal_lap();
    if (n <= 0 || f <= 0)
        return 0;
    int count = 0;
    if (n < f) {
        for (int i = 0; i < n; i++)
            count += laps[i] < TRACK_UNCOUNTED_GATE;
        return count;
    }
    count = current_track.first_lap_counted;
    if (m <= 0)
        return count;
    int rest = n - f;
    // With laps of 6 and 4 gates, n = 17 leaves 11 after lap 1: two whole laps from the stored
    // count, then entries laps[6] to laps[8].
    count += rest / m * current_track.normal_lap_counted;
    for (int i = 0; i < rest % m; i++)
        count += laps[f + i] < TRACK_UNCOUNTED_GATE;
    return count;
}
