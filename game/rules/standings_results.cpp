// The final results: cut-track penalties, laps lost to them, and the
// results file "@results.txt".
//
// The file is text with CRLF line ends: a header line with the race length
// in seconds, the laps, the track folder and the calendar time; a table
// line per finished rider (number, bike, laps, total time, best lap and its
// time, times as minutes:seconds.milliseconds); then per finished rider his
// gate count and every gate's time since the drop, one line per lap (the
// first lap's gates on the first line), -1 for a gate he skipped.
#include <time.h>

#include "base/stream.h"
#include "base/util_sort.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

standings_entry race_results[TRACK_SLOTS];
int race_results_count;

int race_build_entries(standings_entry *out);
void race_make_results(void);

namespace {

rider *entry_rider(const standings_entry *e)
{
    return e->slot >= 0 && e->slot < TRACK_SLOTS ? world_state.slot_riders[e->slot] : nullptr;
}

// Laps that a count of gates passed makes.
int laps_of_gates(int gates)
{
    int f = current_track.first_lap_count, m = current_track.normal_lap_count;
    if (current_track.checkpoint_count <= 0 || m <= 0 || gates < f)
        return 0;
    return (gates - f) / m + 1;
}

// The best lap among laps 2.. (lap 1 never counts); 0 with fewer than 2.
int best_lap(const rider *r)
{
    int n = timing_laps_completed(r), best = 0;
    float best_time = 0;
    for (int lap = 2; lap <= n; lap++) {
        float t = timing_lap_time(r, lap);
        if (t != 0 && (best == 0 || t < best_time)) {
            best = lap;
            best_time = t;
        }
    }
    return best;
}

void apply_penalty(standings_entry *e)
{
    const rider *r = entry_rider(e);
    if (!r)
        return;
    int penalty = race_cut_penalty(r);
    int b = best_lap(r);
    if (b >= 2) {
        // Each whole best lap of penalty costs a lap instead.
        int u =
            timing_gate_tick(r, timing_lap_line(b)) - timing_gate_tick(r, timing_lap_line(b - 1));
        while (u > 0 && penalty > u && e->gates > current_track.first_lap_count) {
            penalty -= u;
            e->gates -= current_track.normal_lap_count;
        }
    }
    e->tick += penalty;
}

void split_ms(int ms, int *min, int *sec, int *milli)
{
    *min = ms / 60000;
    *sec = ms / 1000 - 60 * *min;
    *milli = ms % 1000;
}

int write_time(stream *s, int ms, const char *tail)
{
    int a, b, c;
    split_ms(ms, &a, &b, &c);
    return fs_printf(s, "%3d:%02d.%03d%s", a, b, c, tail);
}

int write_row(stream *s, const standings_entry *e)
{
    const rider *r = entry_rider(e);
    int total = (int)((float)((e->tick - sim_state.gate_drop_tick) * RACE_STEP) * 1000);
    int b = best_lap(r);
    int best = (int)(timing_lap_time(r, b) * 1000);
    return fs_printf(s, "%4s | %12s | %4d | ", rider_number(r), rider_bike_name(r),
                     laps_of_gates(e->gates)) &&
           write_time(s, total, " | ") && fs_printf(s, "%4d | ", b) && write_time(s, best, "\r\n");
}

int write_gates(stream *s, const rider *r)
{
    int ok = fs_printf(s, "\r\n%d\r\n", r->gates_passed);
    for (int i = 0; i < r->gates_passed && ok; i++) {
        int t = timing_gate_tick(r, i);
        if (t == -1)
            ok = fs_printf(s, "%8d", -1);
        else
            ok = fs_printf(s, "%8.3f", (double)((t - sim_state.gate_drop_tick) * RACE_STEP));
        int same_lap = i + 1 < r->gates_passed && laps_of_gates(i + 1) == laps_of_gates(i);
        ok = ok && fs_puts(s, same_lap ? " " : "\r\n");
    }
    return ok;
}

} // namespace

// Ticks owed for gates skipped: each stretch cut short of what the others
// needed (plus a second) costs the difference.
int race_cut_penalty(const rider *r)
{
    int prev = 0, run = 0, penalty = 0;
    for (int m = 0; m < r->gates_passed; m++) {
        int t = timing_gate_tick(r, m);
        if (t == -1) {
            run++;
            continue;
        }
        if (run > 0) {
            int p = race_avg_split_ticks(m - run - 1, m) + 128 - (t - prev);
            if (p > 0)
                penalty += p;
        }
        run = 0;
        prev = t;
    }
    return penalty;
}

int race_write_results(stream *s)
{
    int ok =
        fs_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", (double)(race.length * RACE_STEP),
                  race.laps, race.track_dir, (long)time(nullptr)) &&
        fs_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps",
                  "Total Time", "BLap", "Best Time");
    for (int i = 0; i < race_results_count && ok; i++) {
        const rider *r = entry_rider(&race_results[i]);
        if (r && r->finished)
            ok = write_row(s, &race_results[i]);
    }
    for (int i = 0; i < race_results_count && ok; i++) {
        const rider *r = entry_rider(&race_results[i]);
        if (r && r->finished)
            ok = write_gates(s, r);
    }
    return ok;
}

int race_save_results(void) { return cfg_save_user_file("results.txt", race_write_results); }

void race_make_results(void)
{
    race_results_count = race_build_entries(race_results);
    for (int i = 0; i < race_results_count; i++)
        apply_penalty(&race_results[i]);
    util_heap_sort(race_results, race_results_count, sizeof(standings_entry), race_cmp_results);
    const rider *first = race_results_count > 0 ? entry_rider(&race_results[0]) : nullptr;
    if (race_standings_count > 0 && first && first->finished)
        race_save_results();
    race.results_final = 1;
    if (race_hook.series_record_event)
        race_hook.series_record_event();
}
