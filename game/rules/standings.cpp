// Running standings, the finish rule, overdue riders and the split
// averages that cut-track penalties are measured against.
#include <stdint.h>

#include "base/util_sort.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

// Ranks the riders on each update, decides when the race is over and supplies the split times for
// penalties. race_update_standings rebuilds and sorts race_standings first, because the leader is
// read from entry 0 and both the lap limits and the finish rule depend on him. Once every entry
// counts as done it calls race_make_results, which sets race.results_final and so freezes the
// standings. race_rider_overdue and race_avg_split_ticks read the table as the last update left
// it.
standings_entry race_standings[TRACK_SLOTS];
int race_standings_count;
float race_off_course_bias = 10.0f;
float race_off_course_scale = 1.5f;

void race_make_results(void);

namespace {

// Entries hold a slot number, not a rider, so the slot may have emptied since the table was built;
// callers must handle null.
rider *entry_rider(const standings_entry *e)
{
    return e->slot >= 0 && e->slot < TRACK_SLOTS ? world_state.slot_riders[e->slot] : nullptr;
}

rider *leader(void) { return race_standings_count > 0 ? entry_rider(&race_standings[0]) : nullptr; }

// Ticks from gate s to gate e of one rider, or -1 when any gate on the way
// (or either end) is unknown or the time runs backwards.
int measure_pair(const rider *r, int s, int e)
{
    // A negative start stands for tick 0, which covers a stretch whose opening gates were all
    // skipped.
    int ts = s < 0 ? 0 : timing_gate_tick(r, s);
    int te = timing_gate_tick(r, e);
    if (ts < 0 || te < 0 || te - ts < 0)
        return -1;
    // A rider who skipped a gate on the way would make the stretch look shorter than it is, so his
    // time is not used.
    for (int i = s + 1; i < e; i++)
        if (timing_gate_tick(r, i) == -1)
            return -1;
    return te - ts;
}

// One rider's average over every lap's copy of the stretch, or -1.
int rider_split(const rider *r, int start, int end)
{
    int f = current_track.first_lap_count, m = current_track.normal_lap_count;
    // Gates of the first lap occur once, so there are no later copies to average. The test on m
    // also prevents a division by zero below.
    if (start < f || m <= 0)
        return measure_pair(r, start, end);
    long total = 0;
    int count = 0;
    // Moves the stretch back to its first copy in the normal laps. With f = 10, m = 8, start = 28
    // and end = 30, c is 12 and last is 14; the loop then measures 12-14, 20-22, 28-30 and so on,
    // as far as the rider has got.
    int c = f + (start - f) % m;
    for (int last = end + c - start; last < r->gates_passed; c += m, last += m) {
        int d = measure_pair(r, c, last);
        if (d >= 0) {
            total += d;
            count++;
        }
    }
    if (!count || total / count < 0)
        return -1;
    return (int)(total / count);
}

int slot_done(const standings_entry *e)
{
    rider *r = entry_rider(e);
    int done = r && timing_check_finished(r);
    if (!world_state.online || done)
        return done;
    int local = world_state.slot_kinds[e->slot] == WORLD_KIND_LOCAL;
    // A remote rider not heard from for a second counts as done, so that he can't hold up the
    // results for everyone else.
    if (!local && e->slot != world_state.own_slot &&
        (float)(sim_state.tick - world_state.last_state_tick[e->slot]) * RACE_STEP >= 1.0f)
        return 1;
    // The player's own rider doesn't hold up the results while he has no start gate.
    return local && world_state.own_start_gate == TRACK_NO_SLOT;
}

// A lap completed before the time ran out but learned late adds a lap.
void grow_final_lap(void)
{
    // The line ending the lap after those the leader was known to have completed at the end of
    // time. With race.laps = 2 and 5 laps completed, final_lap is 8 and this is lap 6's line; a
    // crossing before race.length makes final_lap 9. One lap is added per update at most.
    int g = race.final_lap == race.laps ? 0 : timing_lap_line(race.final_lap - race.laps);
    for (int i = 0; i < race_standings_count; i++) {
        rider *r = entry_rider(&race_standings[i]);
        int t = r ? timing_gate_tick(r, g) : -1;
        if (r && r->gates_passed > g && t > 0 && t < race.length) {
            race.final_lap++;
            return;
        }
    }
}

} // namespace

// More gates passed ranks first, then the earlier tick. The slot number settles ties, giving a
// fixed order that does not rest on the sort keeping equal entries in place.
int race_cmp_results(const void *pa, const void *pb)
{
    const standings_entry *a = (const standings_entry *)pa, *b = (const standings_entry *)pb;
    if (a->gates != b->gates)
        return b->gates - a->gates;
    if (a->tick != b->tick)
        return a->tick - b->tick;
    return a->slot - b->slot;
}

// out needs room for TRACK_SLOTS entries and is filled in slot order, unsorted. The tick is that
// of the last gate passed, or 0 before the first.
int race_build_entries(standings_entry *out)
{
    int n = 0;
    for (int s = 0; s < TRACK_SLOTS; s++) {
        const rider *r = world_state.slot_riders[s];
        if (!r)
            continue;
        int t = r->gates_passed > 0 ? timing_gate_tick(r, r->gates_passed - 1) : 0;
        out[n++] = standings_entry{s, r->gates_passed, t};
    }
    return n;
}

int timing_check_finished(rider *r)
{
    if (r->finished)
        return 1;
    const rider *lead = leader();
    if (!lead || race.final_lap >= RACE_NOT_FIXED)
        return 0;
    int f = current_track.first_lap_count, m = current_track.normal_lap_count;
    if (current_track.checkpoint_count <= 0 || m <= 0)
        return 0;
    // Laps come from demos, series files and servers: a gate past any int
    // is never reached.
    int64_t line64 =
        race.final_lap == 0 ? 0 : (int64_t)f + (int64_t)m * ((int64_t)race.final_lap - 1) - 1;
    if (line64 > INT32_MAX)
        return 0;
    int final_line = (int)line64;
    // Nobody finishes until the leader has crossed the final line at a known tick.
    int lead_tick = timing_gate_tick(lead, final_line);
    if (lead->gates_passed <= final_line || lead_tick == -1)
        return 0;
    // The last lap line this rider has crossed. With f = 10, m = 8 and 27 gates passed it is 9 + 8
    // * 2 = 25. Crossing any lap line at or after the leader's finish ends his race, even when he
    // is laps down.
    int line = r->gates_passed < f ? 0 : f - 1 + m * ((r->gates_passed - f) / m);
    if (timing_gate_tick(r, line) >= lead_tick) {
        r->finished = 1;
        return 1;
    }
    return 0;
}

int race_rider_overdue(const rider *r)
{
    int g = r->gates_passed;
    int t = g == 0 ? sim_state.gate_drop_tick : timing_gate_tick(r, g - 1);
    float now = (float)sim_state.tick * RACE_STEP;
    if ((float)t * RACE_STEP + race_off_course_bias > now)
        return 0;
    if (r->finished)
        return 1;
    if (race_standings_count < 2)
        return 0;
    for (int i = 0; i < race_standings_count; i++) {
        const rider *o = entry_rider(&race_standings[i]);
        if (!o)
            continue;
        // The standings are sorted by gates, so nobody further down has passed gate g either and
        // there is no time to compare with.
        if (o->gates_passed <= g)
            return 0;
        int a = timing_gate_tick(o, g - 1), b = timing_gate_tick(o, g);
        if (a == -1 || b == -1)
            continue;
        // The first rider ahead with both gates known sets the limit. If he took 4 seconds, the
        // default settings allow 4 * 1.5 + 10 = 16 seconds from the last gate.
        float due = (float)t * RACE_STEP + (float)(b - a) * RACE_STEP * race_off_course_scale +
                    race_off_course_bias;
        return due <= now;
    }
    return 0;
}

int race_avg_split_ticks(int start, int end)
{
    long sum = 0;
    int n = 0;
    for (int i = 0; i < race_standings_count; i++) {
        const standings_entry *e = &race_standings[i];
        const rider *r = entry_rider(e);
        if (!r)
            continue;
        if (world_state.online && world_state.own_start_gate == TRACK_NO_SLOT &&
            world_state.slot_kinds[e->slot] == WORLD_KIND_LOCAL)
            continue;
        int d = rider_split(r, start, end);
        // Each rider adds one average, so someone with many laps weighs no more than someone with
        // few.
        if (d >= 0) {
            sum += d;
            n++;
        }
    }
    return n ? (int)(sum / n) : RACE_AVG_SPLIT_DEFAULT;
}

void race_update_standings(void)
{
    if (race.results_final)
        return;
    race_standings_count = race_build_entries(race_standings);
    util_heap_sort(race_standings, race_standings_count, sizeof(standings_entry), race_cmp_results);
    const rider *lead = leader();
    int tick = sim_state.tick;
    // Set once, on the first update with a leader past half the race length, to the lap he is then
    // riding.
    if (lead && race.half_way_lap >= RACE_NOT_FIXED && tick >= race.length / 2)
        race.half_way_lap = timing_laps_completed(lead) + 1;
    if (lead && tick >= race.length) {
        if (race.final_lap >= RACE_NOT_FIXED)
            race.final_lap = timing_laps_completed(lead) + race.laps + 1;
        else
            grow_final_lap();
    }
    int all_done = 1;
    // Uses &= rather than a short-circuit because slot_done also marks riders as finished;
    // stopping at the first unfinished one would leave the rest unmarked.
    for (int i = 0; i < race_standings_count; i++)
        all_done &= slot_done(&race_standings[i]);
    if (all_done)
        race_make_results();
}
