// Picking the next segment's recording: route scores over the segments
// ahead, how well each recording continues the present one, how recently it
// was picked; then the smooth join onto the followed recording.
#include <math.h>
#include <string.h>

#include "autopilot/autopilot_private.h"
#include "platform/wenk.h"
#include "sim/sim.h"

namespace {

// A recording may only continue the followed one from where it ends: one
// whose first sample lies farther off is joined by a curve across the
// track, through the riders beside.
const float kJoinReach = 5;

// Turns the leader's margin into one of the personality's two cost types. Only the rider standing
// first can have a lead; anyone else, or a leader with no rider behind, counts as 0 s ahead.
int cost_type(const rider *r)
{
    const personality *p = &autopilot_personalities[r->personality_index];
    int lead = 0;
    rider *first = ap_standings_rider(0), *second = ap_standings_rider(1);
    int n = autopilot_hook.standings_count ? autopilot_hook.standings_count() : 0;
    if (first == r && second && n >= 2) {
        // Both riders are timed at the last gate the second one passed. If he crossed at tick 1280
        // and r at 1024, the lead is 256 ticks. Ticks of 0 or -1 from ap_gate_tick mean no usable
        // time and leave it at 0.
        int g = second->gates_passed - 1;
        int a = g >= 0 ? ap_gate_tick(second, g) : -1, b = g >= 0 ? ap_gate_tick(r, g) : -1;
        if (a >= 1 && b >= 1 && a - b > 0)
            lead = a - b;
    }
    return lead * AP_DT <= p->lead_threshold ? p->type_a : p->type_b;
}

// Rates each slot by its cheapest route over the segments ahead, relative to the cheapest of all:
// costs of 40 and 50 score 1 and 0.8.
void scores(const rider *r, int g, int type, float score[LINE_SLOTS])
{
    // Static, so these tables stay off the stack but are shared by all calls; their contents hold
    // only until the next one.
    static uint8_t back[LINE_LOOKAHEAD][LINE_SLOTS][LINE_SLOTS];
    static int A[LINE_SLOTS][LINE_SLOTS];
    autopilot_plan_routes(back, A, g, LINE_LOOKAHEAD, type);
    int m[LINE_SLOTS], best = LINE_NO_CHAIN;
    for (int j = 0; j < LINE_SLOTS; j++) {
        m[j] = LINE_NO_CHAIN;
        for (int i = 0; i < LINE_SLOTS; i++)
            m[j] = A[j][i] < m[j] ? A[j][i] : m[j];
        best = m[j] < best ? m[j] : best;
    }
    int s = line_segment_wrap(g);
    const line_slot *slots = line_segment_slots(g);
    int planned =
        type < LINE_PLAN_TYPES && line_library.plan[type] ? line_library.plan[type][s] : 0;
    // The plan's pull starts at 40 s and is complete at 60 s. At 50 s, w is 0.5 and a planned slot
    // scoring 0.8 rises to 0.9.
    float w = m_clampf((sim_state.tick * AP_DT - 40) * 0.05f, 0, 1);
    for (int j = 0; j < LINE_SLOTS; j++) {
        score[j] = m[j] <= 0 ? 1 : (float)best / (float)m[j];
        if (planned && slots[j].id == planned)
            score[j] += (1 - score[j]) * w;
        // On segment 0 the scores are squeezed toward 1 (0.5 becomes 0.9), so cost separates the
        // slots less there and match and recency weigh more.
        if (s == 0)
            score[j] = score[j] * 0.2f + 0.8f;
    }
    (void)r;
}

float cube(float v) { return v * v * v; }

// Rates how smoothly each slot's start carries on from the rider. With fewer than three followed
// samples only distance counts, for up to 10 points; otherwise curve and speed count, for at most
// 1.
void matches(const rider *r, const line_slot *slots, float match[LINE_SLOTS])
{
    int count;
    const line_sample *f = ap_followed(r, &count);
    float p[3];
    ap_frame_pos(r, p);
    float c[3] = {0, 0, 0}, r0 = 0, vend = 0;
    if (count >= 3) {
        // The last three samples define the circle being ridden; a recording that fits starts at
        // about the same distance from its centre.
        autopilot_circle_center(&f[count - 3], &f[count - 2], &f[count - 1], c);
        r0 = hypotf(f[count - 1].x - c[0], f[count - 1].z - c[2]);
        vend = fabsf(f[count - 1].speed);
    }
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *s = &slots[j];
        match[j] = 0;
        if (count < 3 && s->count >= 1) {
            const line_sample *q = &s->samples[0];
            float d = sqrtf((q->x - p[0]) * (q->x - p[0]) + (q->y - p[1]) * (q->y - p[1]) +
                            (q->z - p[2]) * (q->z - p[2]));
            // Full 10 points within 4 ft, none from 100 ft on; at 52 ft the ratio is 0.5, and its
            // cube leaves 1.25.
            match[j] = 10 * cube(m_clampf((100 - d) / 96, 0, 1));
        } else if (count >= 3 && s->count >= 2) {
            float a = hypotf(s->samples[0].x - c[0], s->samples[0].z - c[2]);
            float b = hypotf(s->samples[1].x - c[0], s->samples[1].z - c[2]);
            // A start up to 10 ft/s slower than the present end costs nothing and one 15 slower
            // gives 0. The first sample may lie 1.5 ft off the circle before it loses points, and
            // the second may differ from it by 1 ft.
            match[j] = m_clampf((15 - (vend - fabsf(s->samples[0].speed))) / 5, 0, 1) *
                       cube(m_clampf((5 - fabsf(r0 - a)) / 3.5f, 0, 1) *
                            m_clampf((3 - fabsf(b - a)) / 2, 0, 1));
        }
    }
}

// Which recordings continue the followed one; 0 when none does, or the
// robot follows none yet, and all may be picked.
int continuing(const rider *r, const line_slot *slots, int near[LINE_SLOTS])
{
    int count;
    const line_sample *f = ap_followed(r, &count);
    // near is left unset here, so the caller must test the return value before reading it.
    if (count < 1)
        return 0;
    // Where the next sample would lie, one step on from the last.
    const line_sample *e = &f[count - 1], *d = count > 1 ? e - 1 : e;
    float p[2] = {2 * e->x - d->x, 2 * e->z - d->z};
    int any = 0;
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *s = &slots[j];
        near[j] =
            s->count > 0 && hypotf(s->samples[0].x - p[0], s->samples[0].z - p[1]) <= kJoinReach;
        any |= near[j];
    }
    return any;
}

// Cubic Hermite curve over samples a+1 .. b-1.
void join(rider *r, int a, int b)
{
    int count;
    line_sample *f = ap_followed(r, &count);
    // Negative speeds at either end leave the samples as recorded, as does a span that is empty or
    // runs past the end.
    if (b >= count || a >= b || f[a].speed < 0 || f[b].speed < 0)
        return;
    // Tangents are per-sample steps times n, because u covers the whole span from 0 to 1.
    float n = (float)(b - a), p0[3], t0[3], p1[3] = {f[b].x, f[b].y, f[b].z}, t1[3] = {0, 0, 0};
    // Nothing precedes sample 0, so the curve leaves from the bike itself, along its nose at 7.5
    // ft per sample.
    if (a == 0) {
        ap_frame_pos(r, p0);
        ap_frame_axis(r, 0, 0, -1, t0);
        for (int k = 0; k < 3; k++)
            t0[k] *= 7.5f * n;
    } else {
        p0[0] = f[a].x, p0[1] = f[a].y, p0[2] = f[a].z;
        t0[0] = (f[a].x - f[a - 1].x) * n;
        t0[1] = (f[a].y - f[a - 1].y) * n;
        t0[2] = (f[a].z - f[a - 1].z) * n;
    }
    if (b + 1 < count) {
        t1[0] = (f[b + 1].x - f[b].x) * n;
        t1[1] = (f[b + 1].y - f[b].y) * n;
        t1[2] = (f[b + 1].z - f[b].z) * n;
    }
    float sa = f[a].speed, sb = f[b].speed, ra = f[a].roll, rb = f[b].roll;
    for (int k = a + 1; k < b; k++) {
        float u = (k - a) / n, pt[3];
        for (int d = 0; d < 3; d++)
            pt[d] = p0[d] + t0[d] * u + (3 * (p1[d] - p0[d]) - 2 * t0[d] - t1[d]) * u * u +
                    (2 * (p0[d] - p1[d]) + t0[d] + t1[d]) * u * u * u;
        f[k].x = pt[0], f[k].y = pt[1], f[k].z = pt[2];
        float sp = sa + (sb - sa) * u;
        // Speed is only ever lowered: between 40 and 30 at u = 0.4 the limit is 36, so 38 is cut
        // and 33 stays. A negative speed inside the span also survives.
        f[k].speed = f[k].speed < sp ? f[k].speed : sp;
        f[k].roll = ra + (rb - ra) * u;
    }
}

void append(rider *r, const line_slot *s)
{
    // Keeps 30 samples behind the horizon. At horizon 45, 15 are dropped and the index moves to
    // 30, still on the same sample.
    if (r->horizon_index > 30) {
        int drop = r->horizon_index - 30;
        growable_array *a = &r->followed_recording;
        memmove(a->items, (line_sample *)a->items + drop,
                (size_t)(a->count - drop) * sizeof(line_sample));
        a->count -= drop;
        r->horizon_index = 30;
    }
    // Five copies of the first sample give join a span to bend from the bike to the recording.
    if (r->followed_recording.count == 0)
        for (int k = 0; k < 5; k++)
            util_array_append(&r->followed_recording, &s->samples[0]);
    int b = r->followed_recording.count;
    for (int k = 0; k < s->count; k++)
        util_array_append(&r->followed_recording, &s->samples[k]);
    // The join never reaches back before the horizon.
    int a = b - 5 > r->horizon_index ? b - 5 : r->horizon_index;
    join(r, a, b);
}

} // namespace

// Picks and appends the next segment's recording when the followed one runs
// short.
void ap_pick(rider *r)
{
    // Runs only once the horizon is within 10 samples of the end, which includes a freshly cleared
    // recording.
    int count = r->followed_recording.count;
    int g = r->next_segment;
    line_slot *slots = line_segment_slots(g);
    if (r->horizon_index < count - 10 || !slots || r->finished)
        return;
    int used = 0;
    for (int j = 0; j < LINE_SLOTS; j++)
        used += slots[j].count > 0;
    if (!used)
        return;
    int tick = sim_state.tick;
    float score[LINE_SLOTS], match[LINE_SLOTS];
    scores(r, g, cost_type(r), score);
    matches(r, slots, match);
    int near[LINE_SLOTS];
    int only_near = continuing(r, slots, near);
    int pick = 0;
    float best = 0;
    for (int j = 0; j < LINE_SLOTS; j++) {
        if (only_near && !near[j])
            continue;
        // A slot's route score is 0 right after a pick and recovers fully in 3 s; match is added
        // undiminished.
        float t =
            score[j] * m_clampf((tick - slots[j].tick_last_picked) * AP_DT / 3, 0, 1) + match[j];
        if (t > best) {
            best = t;
            pick = j;
        }
    }
    if (wenk_debug_level() >= 1)
        wenk_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", pick,
                 score[pick], match[pick], slots[pick].tick_last_picked * AP_DT);
    line_slot *p = &slots[pick];
    for (int j = 0; j < LINE_SLOTS; j++) {
        line_slot *o = &slots[j];
        // Recordings ending within 3 ft of the picked one are stamped too, so the next picks
        // favour a different exit, not a near twin.
        if (o == p || (p->count > 0 && o->count > 0 &&
                       hypotf(hypotf(o->samples[o->count - 1].x - p->samples[p->count - 1].x,
                                     o->samples[o->count - 1].y - p->samples[p->count - 1].y),
                              o->samples[o->count - 1].z - p->samples[p->count - 1].z) <= 3))
            o->tick_last_picked = tick;
    }
    // next_segment is unchanged here, so a later call picks for the same segment again.
    if (p->count <= 0)
        return;
    // A ring of the last four segments' ids, read back by ap_charge_crash.
    r->followed_ids[g & 3] = p->id;
    r->next_segment = g + 1;
    append(r, p);
    if (g == 0) {
        int n;
        line_sample *f = ap_followed(r, &n);
        int h = n;
        for (int k = 0; k < n; k++) {
            float dx = f[k].x - f[0].x, dy = f[k].y - f[0].y, dz = f[k].z - f[0].z;
            // On the first segment the horizon goes to the first sample more than 10 ft from the
            // start, or to the end if none is.
            if (dx * dx + dy * dy + dz * dz > 100) {
                h = k;
                break;
            }
        }
        r->horizon_index = h;
        // Unless this stamp changes, follow_stalled reports no stall until after tick 4224, which
        // is 3840 + 3 * 128.
        r->tick_of_last_progress = 3840;
    }
}
