// Route planning: which recording of a segment can follow which of the
// next, what each costs by cost type, and the cheapest chain by dynamic
// programming over fixed 45 x 45 tables.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "autopilot/autopilot.h"
#include "base/mathlib.h"
#include "base/util_alloc.h"
#include "platform/wenk.h"

namespace {

// Turns the recorded lines of each segment into plans, one recording id per segment for a given
// cost type. Geometry and speed decide which neighbouring recordings join; a forward pass then
// keeps, for each origin slot, the cheapest cost to each arrival slot with a back link, and a
// backward pass over the links writes the ids. The normal lap is planned before the first lap,
// which must end in the slot where the normal lap starts. The working tables are static, so two
// plans must not run at once.
const float kPenalty = 640; // 5 s in ticks
// One past the last slot, so no real slot equals it, and it fits a byte, which lets memset fill
// the link table with it.
const uint8_t kNoBack = LINE_SLOTS;

// The circle centre in double precision: a nearly straight end puts it
// millions of feet away, where floats lose the feet that matter.
void centre_xz(const line_sample *a, const line_sample *b, const line_sample *c, double out[2])
{
    double ux = b->x - a->x, uz = b->z - a->z;
    double px = uz, pz = -ux;
    double mx = (a->x + b->x) * 0.5, mz = (a->z + b->z) * 0.5;
    double wx = (c->x - b->x) * 0.5, wz = (c->z - b->z) * 0.5;
    double d = wx * px + wz * pz;
    double t = 1000000;
    // On a straight end the perpendiculars never meet, so d nears 0 and the division would blow
    // up; the preset t puts the centre far off to one side instead.
    if (fabs(d) > 1e-6)
        t = ((b->x + wx) * wx + (b->z + wz) * wz - (mx * wx + mz * wz)) / d;
    out[0] = mx + t * px;
    out[1] = mz + t * pz;
}

double dist_xz(const line_sample *p, const double c[2]) { return hypot(p->x - c[0], p->z - c[1]); }

int bit_length(unsigned v)
{
    int n = 0;
    for (; v; v >>= 1)
        n++;
    return n;
}

void connection_matrix(const line_slot *s, const line_slot *next,
                       uint8_t conn[LINE_SLOTS][LINE_SLOTS])
{
    for (int i = 0; i < LINE_SLOTS; i++)
        for (int j = 0; j < LINE_SLOTS; j++)
            conn[i][j] = line_connects(&s[i], &next[j]) ? 255 : 0;
}

int id_if_proven(const line_slot *slots, int k)
{
    // A slot with fewer than 5 tests gives 0 in place of its id, as does a missing link.
    return k >= 0 && k < LINE_SLOTS && slots[k].tests >= 5 ? slots[k].id : 0;
}

// Fills plan[first .. first + n - 1] by tracing back from origin o to
// arrival slot at.
void trace(int *plan, uint8_t (*back)[LINE_SLOTS][LINE_SLOTS], int first, int n, int o, int at,
           int chained)
{
    int current = at;
    for (int c = n - 1; c >= 1; c--) {
        // Links start at the second segment, hence c - 1. Once a link is missing, all earlier
        // segments down to the second get 0 too.
        int k = current < LINE_SLOTS ? back[c - 1][o][current] : kNoBack;
        plan[first + c] = id_if_proven(line_segment_slots(first + c), k);
        current = k;
    }
    plan[first] = chained ? id_if_proven(line_segment_slots(first), o) : 0;
}

} // namespace

void autopilot_circle_center(const line_sample *a, const line_sample *b, const line_sample *c,
                             float out[3])
{
    double p[2];
    centre_xz(a, b, c, p);
    out[0] = (float)p[0];
    out[1] = a->y;
    out[2] = (float)p[1];
}

int line_connects(const line_slot *i, const line_slot *j)
{
    // The circle needs the last three samples of i, and the check below needs the first two of j.
    if (i->count <= 2 || j->count <= 1)
        return 0;
    const line_sample *e = &i->samples[i->count - 1];
    double c[2];
    centre_xz(e - 2, e - 1, e, c);
    double r0 = dist_xz(e, c);
    // With a radius of 40 the next line must start 37.5 to 42.5 ft from the centre.
    double lo = r0 - 2.5 > 0 ? r0 - 2.5 : 0, hi = r0 + 2.5;
    double d0 = dist_xz(&j->samples[0], c), d1 = dist_xz(&j->samples[1], c);
    return d0 >= lo && d0 <= hi && fabs(d1 - d0) <= 2 &&
           fabsf(e->speed) <= fabsf(j->samples[0].speed) + 15;
}

int line_slot_cost(const line_slot *s, int type)
{
    float t = (float)s->tests, c = (float)s->crashes;
    float avg = s->tests > 0 ? (float)s->sum_next / t : 0;
    float share = s->tests + s->crashes > 0 ? c / (t + c) : 0;
    // With an average of 1000, 6 tests and 2 crashes the share is 0.25: type 0 gives 1160, type 1
    // gives 1182, and type 2 gives 1640, its full penalty.
    switch (type) {
    case 0: return s->tests < 5 ? 1000000 : (int)(avg + m_clampf(share, 0, 1) * kPenalty);
    case 1: return s->tests < 5 ? 1000000 : (int)(avg + m_clampf(share * 8 / 7, 0, 1) * kPenalty);
    case 2: return s->tests < 1 ? 1000000 : (int)(avg + m_clampf(share * 4, 0, 1) * kPenalty);
    default: {
        if (s->tests + s->crashes > 5 && 4 * s->tests < s->crashes)
            return 100000;
        // Grows with the logarithm of use, so little-tried slots are cheapest: 1 test and 1 crash
        // make 5, three bits, cost 7000; an untried slot costs 0.
        int l = bit_length((unsigned)(s->tests + 4 * s->crashes));
        return l == 0 ? 0 : (l + 4) * 1000;
    }
    }
}

namespace {

// One more segment for the chains from one first recording: for each
// recording i of the new segment the cheapest chain ending there, through
// the first recording k (in ascending order) that gives it. Recordings that
// no chain reaches are skipped whole; most slots are empty.
void extend_chains(const int *A, const int *cost, const uint8_t (*conn)[LINE_SLOTS], int *next,
                   uint8_t *back)
{
    for (int i = 0; i < LINE_SLOTS; i++) {
        next[i] = LINE_NO_CHAIN;
        back[i] = (uint8_t)kNoBack;
    }
    for (int k = 0; k < LINE_SLOTS; k++) {
        if (A[k] >= LINE_NO_CHAIN)
            continue;
        int v = A[k] + cost[k];
        // The strict comparison keeps the lowest k on a tie.
        for (int i = 0; i < LINE_SLOTS; i++)
            if (conn[k][i] && (back[i] == (uint8_t)kNoBack || v < next[i])) {
                next[i] = v < LINE_NO_CHAIN ? v : LINE_NO_CHAIN;
                back[i] = (uint8_t)k;
            }
    }
}

} // namespace

void autopilot_plan_routes(uint8_t (*back)[LINE_SLOTS][LINE_SLOTS], int (*A)[LINE_SLOTS], int s0,
                           int n, int type)
{
    static uint8_t conn[LINE_SLOTS][LINE_SLOTS];
    static int next[LINE_SLOTS][LINE_SLOTS];
    int cost[LINE_SLOTS];
    for (int t = 0; t < n; t++) {
        const line_slot *s = line_segment_slots(s0 + t), *s1 = line_segment_slots(s0 + t + 1);
        if (!s || !s1)
            return;
        connection_matrix(s, s1, conn);
        for (int k = 0; k < LINE_SLOTS; k++)
            cost[k] = line_slot_cost(&s[k], type);
        // The first segment only sets the origins' own costs. The arrival slot's cost is never
        // added.
        if (t == 0) {
            for (int o = 0; o < LINE_SLOTS; o++)
                for (int i = 0; i < LINE_SLOTS; i++)
                    A[o][i] = conn[o][i] ? cost[o] : LINE_NO_CHAIN;
            continue;
        }
        for (int o = 0; o < LINE_SLOTS; o++)
            extend_chains(A[o], cost, conn, next[o], back[t - 1][o]);
        // Copied only after all origins are extended, since each reads its old row of A.
        memcpy(A, next, sizeof next);
    }
}

void autopilot_plan_line_set(int *plan, int type)
{
    int f = line_library.first, n = line_library.normal;
    if (line_library_segments() <= 0 || !plan)
        return;
    int most = f > n ? f : n;
    uint8_t(*back)[LINE_SLOTS][LINE_SLOTS] = (uint8_t(*)[LINE_SLOTS][LINE_SLOTS])mem_alloc_or_die(
        (size_t)most * LINE_SLOTS * LINE_SLOTS);
    memset(back, kNoBack, (size_t)most * LINE_SLOTS * LINE_SLOTS);
    static int A[LINE_SLOTS][LINE_SLOTS];
    autopilot_plan_routes(back, A, f, n, type);
    // The diagonal holds chains that arrive in the slot number they started from.
    int b = 0;
    for (int j = 1; j < LINE_SLOTS; j++)
        if (A[j][j] < A[b][b])
            b = j;
    int normal_cost = A[b][b];
    trace(plan, back, f, n, b, b, normal_cost < LINE_NO_CHAIN);
    // The first lap reuses the table, so the normal lap's links must be cleared.
    memset(back, kNoBack, (size_t)most * LINE_SLOTS * LINE_SLOTS);
    autopilot_plan_routes(back, A, 0, f, type);
    // Only column b counts here, so the first lap leads into the normal lap.
    int m = 0;
    for (int j = 1; j < LINE_SLOTS; j++)
        if (A[j][b] < A[m][b])
            m = j;
    int first_cost = A[m][b];
    trace(plan, back, 0, f, m, b, first_cost < LINE_NO_CHAIN);
    free(back);
    if (wenk_debug_level() >= 1) {
        wenk_log("First lap: %f\n", first_cost * RIDER_STEP);
        wenk_log("Normal lap: %f\n", normal_cost * RIDER_STEP);
    }
}

void autopilot_plan_all(void)
{
    if (line_library_segments() <= 0)
        return;
    for (int t = 0; t < LINE_PLAN_TYPES; t++)
        autopilot_plan_line_set(line_library.plan[t], t);
}
