// Choosing recordings to drop: crossing lines at set-up and the expected
// time rule when a segment is full.
#include "autopilot/autopilot.h"

namespace {

// Ranks the recordings of a segment by the time a rider can expect from them, crashes included,
// and picks which to give up. When a segment is full, learning asks for a slot to replace. At
// set-up nearly full segments are thinned, taking first the recording that crosses the most others
// and then the one with the worst expected time. Crossings are judged on x and z, so height plays
// no part.
const int kPenalty = 640; // 5 s in ticks

int side(const line_sample *a, const line_sample *b, const line_sample *p, const line_sample *q)
{
    return (a->z - b->z) * (p->x - q->x) + (b->x - a->x) * (p->z - q->z) >= 0;
}

int crosses(const line_slot *a, const line_slot *b)
{
    for (int i = 0; i + 1 < b->count; i++)
        for (int j = 0; j + 1 < a->count; j++) {
            const line_sample *p1 = &b->samples[i], *p2 = &b->samples[i + 1];
            const line_sample *q1 = &a->samples[j], *q2 = &a->samples[j + 1];
            // Both tests are needed: one alone only says that two points lie on either side of an
            // endless line, not that the pieces meet.
            if (lines_segment_straddles(p1, p2, q1, q2) && lines_segment_straddles(q1, q2, p1, p2))
                return 1;
        }
    return 0;
}

int average_after(const line_slot *s) { return s->sum_after / s->tests; }

// Whether slot b replaces the candidate a at the same crossing count.
int better_candidate(const line_slot *b, const line_slot *a)
{
    if (b->tests > 0 && a->tests == 0)
        return 1;
    if (b->tests > 0 && a->tests > 0)
        return average_after(b) < average_after(a);
    if (b->tests == 0 && a->tests == 0)
        return b->ticks_after < a->ticks_after;
    return 0;
}

} // namespace

int lines_segment_straddles(const line_sample *a, const line_sample *b, const line_sample *c,
                            const line_sample *d)
{
    // In x and z, with a (0,0), b (2,0), c (1,-1) and d (1,1), the sides are 1 for d and 0 for c,
    // so the result is 1.
    return side(a, b, d, b) ^ side(a, b, c, a);
}

int line_expected_ticks(const line_slot *s, const line_slot *slots)
{
    int e;
    // With 3 tests summing to 3000 and 1 crash this is 640 / 4 + 1000 = 1160; an untested
    // recording of 1000 ticks counts as 1250, or 1890 after a crash.
    if (s->tests >= 1)
        e = (int)((long long)s->crashes * kPenalty / (s->tests + s->crashes)) +
            s->sum_after / s->tests;
    else
        e = (int)((long long)s->ticks_after * 5 / 4) + (s->crashes >= 1 ? kPenalty : 0);
    if (!slots || s->count < 1)
        return e;
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *o = &slots[j];
        if (o == s || o->count < 1)
            continue;
        float dx = o->samples[0].x - s->samples[0].x, dy = o->samples[0].y - s->samples[0].y;
        float dz = o->samples[0].z - s->samples[0].z;
        if (dx * dx + dy * dy + dz * dz < 4)
            return e;
    }
    // Starting at least 2 units from all the others takes a quarter off, 1160 becoming 870, so a
    // recording with a rare entry is kept longer.
    return e * 3 / 4;
}

int autopilot_choose_evict_slot(const line_slot *slots)
{
    int proven = 0;
    for (int j = 0; j < LINE_SLOTS; j++)
        proven += slots[j].crashes < slots[j].tests;
    int best = -1, best_e = 0;
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *s = &slots[j];
        // A recording with more tests than crashes may go only once the segment has at least 23 of
        // them.
        if (s->count < 1 || (s->crashes < s->tests && proven < 23))
            continue;
        int e = line_expected_ticks(s, slots);
        if (best < 0 || e > best_e) {
            best = j;
            best_e = e;
        }
    }
    return best;
}

void lines_prune_segment(line_slot *slots)
{
    int used = 0;
    for (int j = 0; j < LINE_SLOTS; j++)
        used += slots[j].count > 0;
    // With 45 slots used is at most 45, so one pass ends the loop.
    while (used > 43) {
        int cand = -1, cand_cnt = 0;
        for (int a = 0; a < LINE_SLOTS; a++) {
            if (slots[a].count <= 1)
                continue;
            int cnt = 0;
            for (int b = 0; b < LINE_SLOTS; b++)
                cnt += b != a && slots[b].count > 1 && crosses(&slots[a], &slots[b]);
            if (cnt < 1)
                continue;
            if (cand < 0 || cnt > cand_cnt ||
                (cnt == cand_cnt && better_candidate(&slots[a], &slots[cand]))) {
                cand = a;
                cand_cnt = cnt;
            }
        }
        if (cand >= 0)
            line_slot_empty(&slots[cand]);
        // Runs after the crossing candidate is emptied, so it can't pick the same slot.
        int e = autopilot_choose_evict_slot(slots);
        if (e >= 0)
            line_slot_empty(&slots[e]);
        used -= 2;
    }
}
