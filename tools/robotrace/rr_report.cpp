// The report of a set of measured races: a line per race, where the falls
// happened, and the totals against the targets a field should meet.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "tools/robotrace/rr.h"

namespace {

// What a field of robots should reach, per robot and race or per race.
const float kFallsTarget = 0.05f, kMissedTarget = 0.02f;
// Upper limits in seconds from the gate drop to the mark gate; check() counts a value equal to the
// limit as met.
const float kMarkMedianTarget = 9, kMarkSlowestTarget = 20;
// Upper limits on the first lap's time divided by the mean later lap: 1.20 lets the first lap take
// a fifth longer.
const float kFirstLapMedianTarget = 1.20f, kFirstLapSlowestTarget = 1.40f;
// Far above any race time, so it sorts last: one such robot puts the race's slowest time over its
// target, and enough of them the median too.
const float kNever = 1e9f; // a robot that never got there

// Comparing instead of returning x - y keeps the sign of small differences: 0.4f converted to int
// would be 0, and qsort would take the two as equal.
int cmp_float(const void *a, const void *b)
{
    float x = *(const float *)a, y = *(const float *)b;
    return (x > y) - (x < y);
}

// Median and largest of v[0..n-1] (sorted in place).
void median_max(float *v, int n, float *median, float *max)
{
    // Ascending order puts the largest last. The median is the lower middle one: n = 4 takes v[1],
    // n = 5 takes v[2]. With n = 0 both results are 0.
    qsort(v, (size_t)n, sizeof *v, cmp_float);
    *median = n ? v[(n - 1) / 2] : 0;
    *max = n ? v[n - 1] : 0;
}

struct race_sums {
    int finished, falls, falls_finished, missed, lying, touches, runins;
    float mark_median, mark_max, lap_median, lap_max;
};

void sum_race(const rr_race *r, race_sums *s)
{
    // rr_run_race caps the robots at RR_MAX_ROBOTS, so both arrays hold a whole field. Each robot
    // has a mark entry, but lap holds just those with both lap times, hence its own count.
    float mark[RR_MAX_ROBOTS], lap[RR_MAX_ROBOTS];
    int laps = 0;
    *s = race_sums{};
    for (int k = 0; k < r->robots; k++) {
        const rr_robot *b = &r->robot[k];
        s->finished += b->finished;
        s->falls += b->falls;
        s->falls_finished += b->falls_finished;
        s->missed += b->missed;
        s->lying += b->lying;
        s->touches += b->touches;
        s->runins += b->runins;
        // to_mark stays -1 until the robot is timed. Mark times of 6, 7 and 8 s and one robot
        // without a time give median 7 and slowest kNever, so a robot that never arrives is not
        // left out.
        mark[k] = b->to_mark >= 0 ? b->to_mark : kNever;
        // lap_times stores -1 for a lap it could not time, and for the later laps of a one-lap
        // race. Such robots give no ratio. A 66 s first lap against later laps of 60 s gives 1.10.
        if (b->first_lap > 0 && b->later_lap > 0)
            lap[laps++] = b->first_lap / b->later_lap;
    }
    median_max(mark, r->robots, &s->mark_median, &s->mark_max);
    median_max(lap, laps, &s->lap_median, &s->lap_max);
}

const char *event_name(int kind)
{
    // Indexed by the event kind, so the order here must follow the RR_ values, with RR_LYING the
    // last; a kind outside the table prints as "?".
    static const char *const names[] = {"fall", "fall after finishing", "missed gate",
                                        "lying without a crash"};
    return kind >= 0 && kind <= RR_LYING ? names[kind] : "?";
}

void print_events(const rr_race *r)
{
    // Events print in the order they were added: falls and lying bikes as the race ran, then the
    // missed gates. lap_times adds those after the last tick, so their time and position are from
    // the end of the race.
    for (int k = 0; k < r->event_count; k++) {
        const rr_event *e = &r->event[k];
        printf("  seed %d robot %2d %-21s gate %3d at %6.1f s (%.0f, %.0f)%s%s\n", r->seed, e->slot,
               event_name(e->kind), e->gate, e->t, e->x, e->z, e->touched ? " after a contact" : "",
               e->stuck ? " recovering" : "");
    }
}

void print_robots(const rr_race *r)
{
    for (int k = 0; k < r->robots; k++) {
        const rr_robot *b = &r->robot[k];
        // A time of -1.0 here means the robot was never timed there, not a negative time.
        printf("  seed %d robot %2d: mark %5.1f s first lap %6.1f s later laps %6.1f s falls %d "
               "missed %d lying %d stuck %5.1f s%s\n",
               r->seed, k, b->to_mark, b->first_lap, b->later_lap, b->falls, b->missed, b->lying,
               b->stuck, b->finished ? "" : " not finished");
    }
}

// Where the falls were: by the gate count at the fall, over all races.
void print_fall_places(const rr_race *races, int n)
{
    // Counts come from the stored events, which stop at RR_MAX_EVENTS a race, so the total can be
    // lower than the falls summed from the robots' own counters.
    int by_gate[256] = {}, touched = 0, start = 0, total = 0;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < races[i].event_count; k++) {
            const rr_event *e = &races[i].event[k];
            if (e->kind != RR_FALL)
                continue;
            total++;
            touched += e->touched;
            // The event time counts from the gate drop, not from the start of the simulation.
            start += e->t < 15;
            // Masked like runins_at in watch_tick, so both lists share the same places and the
            // index stays in range; gate count 300 would land in place 44.
            by_gate[e->gate & 255]++;
        }
    printf("falls: %d, %d after a rider contact, %d in the first 15 s; by gates passed:", total,
           touched, start);
    for (int g = 0; g < 256; g++)
        if (by_gate[g])
            printf(" %d:%d", g, by_gate[g]);
    printf("\nrun-ins by gates passed:");
    for (int g = 0; g < 256; g++) {
        int k = 0;
        for (int i = 0; i < n; i++)
            k += races[i].runins_at[g];
        if (k)
            printf(" %d:%d", g, k);
    }
    printf("\n");
}

// Prints its line either way and returns 1 or 0, so that the caller can combine the results with
// &=.
int check(const char *what, float value, float target)
{
    int ok = value <= target;
    printf("  %-44s %8.3f  target %6.2f  %s\n", what, value, target, ok ? "met" : "NOT MET");
    return ok;
}

} // namespace

// The result says whether all n races ran, not whether the targets were met; that is only printed.
int rr_report(const rr_options *o, const rr_race *races, int n)
{
    int robots = 0, ran = 0, falls = 0, falls_finished = 0, missed = 0, lying = 0, finished = 0;
    int touches = 0, runins = 0;
    float mark_median = 0, mark_max = 0, lap_median = 0, lap_max = 0;
    for (int i = 0; i < n; i++) {
        const rr_race *r = &races[i];
        // A race that failed adds nothing to ran or robots, so the averages below are over the
        // races that did run.
        if (!r->ok) {
            printf("seed %d: did not run\n", r->seed);
            continue;
        }
        race_sums s;
        sum_race(r, &s);
        printf("seed %3d: %d/%d finished in %.0f s, falls %d (+%d after finishing), missed %d, "
               "lying %d, contacts %d (run-ins %d), mark gate (%.0f ft) median %.1f s slowest "
               "%.1f s, first lap x%.2f slowest x%.2f\n",
               r->seed, s.finished, r->robots, r->seconds, s.falls, s.falls_finished, s.missed,
               s.lying, s.touches, s.runins, r->mark_ft, s.mark_median, s.mark_max, s.lap_median,
               s.lap_max);
        if (o->details)
            print_robots(r);
        if (o->events)
            print_events(r);
        ran++;
        robots += r->robots;
        finished += s.finished;
        falls += s.falls;
        falls_finished += s.falls_finished;
        missed += s.missed;
        lying += s.lying;
        touches += s.touches;
        runins += s.runins;
        // The worst race counts, not the mean over races: medians of 7, 8 and 10 s report 10 and
        // miss the 9 s target.
        mark_median = fmaxf(mark_median, s.mark_median);
        mark_max = fmaxf(mark_max, s.mark_max);
        lap_median = fmaxf(lap_median, s.lap_median);
        lap_max = fmaxf(lap_max, s.lap_max);
    }
    // Returning here also keeps the divisions by robots below from running with nothing counted.
    if (!ran)
        return 0;
    print_fall_places(races, n);
    printf("%d races, %d robot races on %s, %d laps: %d finished; %.2f rider contacts and %.2f "
           "run-ins per robot per race\n",
           ran, robots, o->track, o->laps, finished, (float)touches / robots,
           (float)runins / robots);
    int ok = 1;
    // The &= evaluates each check even after one has failed, so the whole table is printed; &&
    // would stop at the first miss.
    ok &= check("falls per robot per race", (float)falls / robots, kFallsTarget);
    ok &= check("missed gates per robot per race", (float)missed / robots, kMissedTarget);
    ok &= check("bikes left lying without a crash", (float)lying, 0);
    ok &= check("falls after the finish", (float)falls_finished, 0);
    ok &= check("mark gate, median robot (worst race, s)", mark_median, kMarkMedianTarget);
    ok &= check("mark gate, slowest robot (s)", mark_max, kMarkSlowestTarget);
    ok &= check("first lap / later laps, median (worst race)", lap_median, kFirstLapMedianTarget);
    ok &= check("first lap / later laps, slowest robot", lap_max, kFirstLapSlowestTarget);
    // Robots still riding at the time limit also spoil the verdict, even when each check above is
    // met.
    printf("%s\n", ok && finished == robots ? "all targets met" : "targets not all met");
    return ran == n;
}
