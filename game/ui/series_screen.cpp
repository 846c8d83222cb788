// What the series screens need from the table: the line-up of the next
// event and the round-point totals of the standings table.
#include <string.h>

#include "game/rules/race.h"
#include "game/rules/series.h"

namespace {

// Gates by starting preference: a small field spread out in the middle, a
// large one filled from the middle outwards.
const int gate_order_small[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
const int gate_order_large[] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// The j-th gate of the order; past its end the gates after 39 in turn, so
// a field larger than the order still gets a gate each.
int order_gate(int small, int j)
{
    if (small)
        return gate_order_small[j];
    int n = (int)(sizeof gate_order_large / sizeof gate_order_large[0]);
    return j < n ? gate_order_large[j] : j;
}

int kind_of(const series *s, int entrant)
{
    return entrant == s->robots ? GATE_HUMAN : GATE_ROBOT_NUMBER + s->roster[entrant];
}

} // namespace

int series_gate_kinds(const series *s, int kinds[TRACK_SLOTS])
{
    if (s->completed < 0 || s->completed >= s->event_count)
        return 0;
    int n = s->robots;
    memset(kinds, 0, TRACK_SLOTS * sizeof kinds[0]);
    if (s->completed == 0) {
        for (int m = 0; m <= n; m++)
            kinds[m] = kind_of(s, m);
        return 1;
    }
    const series_event *prev = &s->events[s->completed - 1];
    int small = n <= 14, next = 0;
    // The previous event's last finisher takes the first gate of the order.
    for (int place = n; place >= 0; place--)
        for (int m = 0; m <= n; m++) {
            int p = prev->places[m] > n ? n : prev->places[m];
            if (p == place)
                kinds[order_gate(small, next++)] = kind_of(s, m);
        }
    return 1;
}

void series_totals(const series *s, int last, int totals[TRACK_SLOTS], int latest_rank[TRACK_SLOTS])
{
    for (int m = 0; m < TRACK_SLOTS; m++) {
        totals[m] = 0;
        latest_rank[m] = TRACK_SLOTS;
    }
    for (int k = 0; k <= last && k < s->completed && k < s->event_count; k++) {
        const series_event *e = &s->events[k];
        if (e->round_points[0] == 0)
            continue;
        for (int m = 0; m <= s->robots; m++) {
            int r = e->round_ranks[m];
            totals[m] += r >= 0 && r < TRACK_SLOTS ? e->round_points[r] : 0;
            latest_rank[m] = r;
        }
    }
}

int series_cmp_standings(const void *a, const void *b)
{
    const series_standing *x = (const series_standing *)a, *y = (const series_standing *)b;
    if (x->total != y->total)
        return x->total > y->total ? -1 : 1;
    if (x->latest_rank != y->latest_rank)
        return x->latest_rank < y->latest_rank ? -1 : 1;
    return x->entrant - y->entrant;
}
