// Gate passing and learning: sampling the ride of riders without a
// personality, detecting gate passages, judging completed segments into the
// line library, crediting or charging the recordings robots followed, and
// the finish rule at lap lines.
#include <math.h>
#include <string.h>

#include "autopilot/autopilot_private.h"
#include "platform/wenk.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

autopilot_hooks autopilot_hook;

void autopilot_set_hooks(const autopilot_hooks *h) { autopilot_hook = h ? *h : autopilot_hooks{}; }

namespace {

int debug_on(void) { return wenk_debug_level() >= 1; }

void buffer_clear(growable_array *a) { a->count = 0; }

void buffers_clear(rider *r)
{
    buffer_clear(&r->sample_buffers[0]);
    buffer_clear(&r->sample_buffers[1]);
}

void set_gate_tick(rider *r, int g, int tick)
{
    growable_array *a = &r->gate_ticks;
    int none = -1;
    while (a->count <= g)
        if (!util_array_append(a, &none))
            return;
    ((int *)a->items)[g] = tick;
}

void take_sample(rider *r)
{
    growable_array *b = &r->sample_buffers[autopilot_count_valid_gates(r->gates_passed) & 1];
    float p[3], v[3];
    ap_frame_pos(r, p);
    ap_frame_vel(r, v);
    line_sample s = {p[0], p[1], p[2], sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]),
                     bike_roll_angle(r->rider_bodies[RIDER_FRAME])};
    if (r->front_contact.depth <= 0 && r->rear_contact.depth <= 0)
        s.speed = -s.speed;
    util_array_append(b, &s);
}

void clear_followed_ids(rider *r) { memset(r->followed_ids, 0, sizeof r->followed_ids); }

// The counted gates before gate g: c1 the nearer, c0 the one before (-1 none).
void counted_before(int g, int *c1, int *c0)
{
    *c1 = *c0 = -1;
    for (int k = g - 1; k >= 0; k--)
        if (ap_gate_counts(k)) {
            if (*c1 < 0) {
                *c1 = k;
            } else {
                *c0 = k;
                return;
            }
        }
}

int ticks_from(const rider *r, int from, int to)
{
    for (int k = from < 0 ? 0 : from; k <= to; k++)
        if (ap_gate_tick(r, k) < 0)
            return 0;
    return 1;
}

int same_samples(const line_slot *s, const growable_array *b)
{
    if (s->count != b->count)
        return 0;
    const line_sample *p = (const line_sample *)b->items;
    for (int k = 0; k < s->count; k++) {
        const line_sample *q = &s->samples[k];
        float dx = p[k].x - q->x, dy = p[k].y - q->y, dz = p[k].z - q->z;
        if (fabsf(p[k].speed - q->speed) > 1.0f / 16 || dx * dx + dy * dy + dz * dz > 1.0f / 256)
            return 0;
    }
    return 1;
}

void judge(rider *r, int g, int L)
{
    int c2 = g, c1, c0;
    counted_before(g, &c1, &c0);
    if (!ticks_from(r, c0, c2))
        return;
    int t1 = ap_gate_tick(r, c1) - ap_gate_tick(r, c0);
    int t2 = ap_gate_tick(r, c2) - ap_gate_tick(r, c0);
    int m = L - 1, s = line_segment_wrap(m);
    int bi = m & 1;
    growable_array *B = &r->sample_buffers[bi];
    line_slot *slots = line_segment_slots(m);
    if (!slots) {
    } else if (B->count <= 0 || (r->recording_flags & (1 << bi))) {
        if (debug_on())
            wenk_log("auto pilot: %d canceled\n", s);
    } else {
        int dup = 0, target = -1;
        for (int j = 0; j < LINE_SLOTS && !dup; j++)
            dup = slots[j].count > 0 && same_samples(&slots[j], B);
        for (int j = 0; j < LINE_SLOTS && target < 0 && !dup; j++)
            if (slots[j].count <= 0)
                target = j;
        if (dup) {
            if (debug_on())
                wenk_log("auto pilot: %d rejected (duplicate)\n", s);
        } else {
            if (target < 0)
                target = autopilot_choose_evict_slot(slots);
            line_slot *o = target >= 0 ? &slots[target] : nullptr;
            int k = !o ? 0 : o->count > 0 ? line_expected_ticks(o, nullptr) : 1250000;
            if (o && (long long)k >= (long long)t2 * 5 / 4) {
                if (debug_on())
                    wenk_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f "
                             "repl: %f %f)\n",
                             s, o->ticks_next * AP_DT, o->ticks_after * AP_DT, o->tests, o->crashes,
                             o->tests ? (float)o->sum_next / o->tests * AP_DT : 0.0f,
                             o->tests ? (float)o->sum_after / o->tests * AP_DT : 0.0f, t1 * AP_DT,
                             t2 * AP_DT);
                int keep = o->tick_last_picked;
                line_slot_store(o, (const line_sample *)B->items, B->count, t1, t2);
                o->tick_last_picked = keep;
            } else if (debug_on()) {
                wenk_log("auto pilot: %d rejected (too slow)\n", s);
            }
        }
    }
    buffer_clear(B);
    r->recording_flags &= ~(1 << bi);
}

void account(rider *r, int g, int Z)
{
    int count;
    line_sample *f = ap_followed(r, &count);
    int e = (int)autopilot_progress(r);
    int ia = e - 1 < 0 ? 0 : e - 1 >= count ? count - 1 : e - 1;
    int ib = e < 0 ? 0 : e >= count ? count - 1 : e;
    int on_line = 0;
    if (count > 0) {
        float p[3], v[3];
        ap_frame_pos(r, p);
        ap_frame_vel(r, v);
        const line_sample *a = &f[ia], *b = &f[ib];
        float ab[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
        float ap[3] = {p[0] - a->x, p[1] - a->y, p[2] - a->z};
        float l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        float t = l2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2 : 0;
        float d2 = 0;
        for (int k = 0; k < 3; k++) {
            float d = ap[k] - t * ab[k];
            d2 += d * d;
        }
        float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        on_line =
            d2 <= 16 && (fabsf(a->speed) >= 0.9375f * speed || fabsf(b->speed) >= 0.9375f * speed);
    }
    if (on_line) {
        int c1, c0;
        counted_before(g, &c1, &c0);
        int missing = -1;
        for (int k = c0 + 1; k <= c1 && missing < 0; k++)
            if (ap_gate_tick(r, k) < 0)
                missing = k;
        if (missing >= 0) {
            ap_charge_crash(r, autopilot_count_valid_gates(missing));
            clear_followed_ids(r);
        } else if (ticks_from(r, c0, g)) {
            line_slot *s = line_find_id(Z - 1, r->followed_ids[(Z - 1) & 3]);
            int t1 = ap_gate_tick(r, c1) - ap_gate_tick(r, c0);
            int t2 = ap_gate_tick(r, g) - ap_gate_tick(r, c0);
            if (s) {
                s->tests += s->tests < LINE_STAT_CAP;
                s->best_next = t1 < s->best_next ? t1 : s->best_next;
                s->best_after = t2 < s->best_after ? t2 : s->best_after;
                s->sum_next = s->sum_next + t1 < LINE_SUM_CAP ? s->sum_next + t1 : LINE_SUM_CAP;
                s->sum_after = s->sum_after + t2 < LINE_SUM_CAP ? s->sum_after + t2 : LINE_SUM_CAP;
            }
        }
    } else {
        ap_charge_crash(r, Z);
        clear_followed_ids(r);
    }
    // A credit keeps the ids: the recording of the segment now being ridden
    // was picked before this gate and is judged at the next one.
    buffers_clear(r);
}

// A finishing robot eases off along the rest of its recording.
void slow_down(rider *r)
{
    int count;
    line_sample *f = ap_followed(r, &count);
    float p = autopilot_progress(r);
    int end = count - 1;
    for (int j = (int)p; j >= 0 && j < count; j++) {
        float left = (float)end - p;
        float k = left > 0 ? ((float)(end - j) / left) * 0.75f + 0.25f : 0.25f;
        f[j].speed *= m_clampf(k, 0.25f, 1);
    }
}

// A finished robot stopping on the racing line is in the way of everyone
// finishing after it: its recording is cut kParkSamples past where it is,
// and what is left bends out to the edge of the lap line's gate, over
// kPullOffSamples, so it comes to a stop beside the course a few seconds
// after the line. It pulls off to the outside of the turn the course takes
// next, whose inside the racing line cuts (on a straight, to the side it
// crossed on).
const int kPullOffSamples = 12, kParkSamples = 16;

// +1 when the course turns right after lap-line gate g (to the left of the
// gate after it), -1 left, 0 nearly straight on.
int turn_after(int g)
{
    const checkpoint *a = ap_gate_checkpoint(g), *b = ap_gate_checkpoint(g + 1),
                     *c = ap_gate_checkpoint(g + 2);
    if (!a || !b || !c)
        return 0;
    float ux = b->post_a[0] - a->post_a[0], uz = b->post_a[2] - a->post_a[2];
    float vx = c->post_a[0] - b->post_a[0], vz = c->post_a[2] - b->post_a[2];
    float lu = hypotf(ux, uz), lv = hypotf(vx, vz);
    if (!(lu > 0 && lv > 0))
        return 0;
    float turn = (ux * vz - uz * vx) / (lu * lv);
    return turn > 0.1f ? 1 : turn < -0.1f ? -1 : 0;
}

void pull_off(rider *r, int g)
{
    const checkpoint *c = ap_gate_checkpoint(g);
    int count;
    line_sample *f = ap_followed(r, &count);
    int j0 = (int)autopilot_progress(r) + 1;
    if (!c || j0 >= count - 1)
        return;
    if (count > j0 + kParkSamples)
        r->followed_recording.count = count = j0 + kParkSamples;
    float shift = 0, n[2] = {0, 0};
    for (int j = j0; j < count; j++) {
        // The normal (to the right of travel) from this sample to the next,
        // both not yet moved; the last sample keeps the one before.
        if (j + 1 < count) {
            float dx = f[j + 1].x - f[j].x, dz = f[j + 1].z - f[j].z, l = hypotf(dx, dz);
            if (l > 0)
                n[0] = -dz / l, n[1] = dx / l;
        }
        if (j == j0) {
            float off = (f[j].x - c->post_a[0]) * n[0] + (f[j].z - c->post_a[2]) * n[1];
            int side = -turn_after(g);
            if (side == 0)
                side = off >= 0 ? 1 : -1;
            shift = side * c->radius - off;
        }
        float u = m_clampf((float)(j - j0) / kPullOffSamples, 0, 1), e = u * u * (3 - 2 * u);
        f[j].x += n[0] * shift * e;
        f[j].z += n[1] * shift * e;
    }
}

// In a race (race 1) the race's final lap and leader finish a rider; a
// seeding rider (race 0) rides on however many laps he has done.
void lap_line(rider *r, int race)
{
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, l = tr->normal_lap_count;
    int gp = r->gates_passed;
    if (r->finished || l <= 0 || gp - f < 0 || (gp - f) % l != 0)
        return;
    int h = race && autopilot_hook.final_lap ? autopilot_hook.final_lap() : 1000000;
    long long final_gate = h == 0 ? 0 : (long long)f + (long long)l * (h - 1) - 1;
    rider *leader = race ? ap_standings_rider(0) : nullptr;
    int laps = (gp - f) / l + 1;
    if ((leader && leader->gates_passed > final_gate) || laps >= h) {
        r->finished = 1;
        if (r->personality_index != 0) {
            pull_off(r, gp - 1);
            slow_down(r);
        }
    }
}

// The gate accepted this tick, or -1; *offset gets its window offset.
int detect_gate(rider *r, int *offset)
{
    static const int window[5] = {-3, -2, 0, 1, 2};
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, l = tr->normal_lap_count;
    float fw[3];
    dBodyID front = r->rider_bodies[RIDER_FRONT_WHEEL];
    const dReal *q = dBodyGetPosition(front);
    fw[0] = (float)q[0];
    fw[2] = (float)q[2];
    int missing = 0;
    for (int n = 0; n < 5; n++) {
        int i = window[n], g = r->gates_passed + i;
        if (g < 0)
            continue;
        if (ap_gate_tick(r, g) < 0)
            missing = 1;
        const checkpoint *c = &tr->checkpoints[tr->laps[ap_gate_wrap(g)] % TRACK_UNCOUNTED_GATE];
        float dx = fw[0] - c->post_a[0], dz = fw[2] - c->post_a[2];
        int at = dx * dx + dz * dz <= c->radius * c->radius &&
                 dx * c->post_b[0] + dz * c->post_b[2] >= 0;
        if (!at) {
            if (l > 0 && g + 1 - f >= 0 && (g + 1 - f) % l == 0 && ap_gate_tick(r, g) < 0)
                return -1;
            continue;
        }
        if (i >= 0 || missing) {
            *offset = i;
            return g;
        }
    }
    return -1;
}

} // namespace

int autopilot_count_valid_gates(int n)
{
    const track_state *tr = &current_track;
    int f = tr->first_lap_count, l = tr->normal_lap_count, c = 0;
    for (int k = 0; k < n && k < f; k++)
        c += tr->laps[k] < TRACK_UNCOUNTED_GATE;
    if (n <= f || l <= 0)
        return c;
    c += (n - f) / l * tr->normal_lap_counted;
    for (int k = 0; k < (n - f) % l; k++)
        c += tr->laps[f + k] < TRACK_UNCOUNTED_GATE;
    return c;
}

void autopilot_learn(rider *r) { ap_learn(r, 1); }

void ap_learn(rider *r, int race)
{
    const track_state *tr = &current_track;
    if (tr->checkpoint_count <= 0 || tr->first_lap_count <= 0 || tr->normal_lap_count <= 0 ||
        r->finished)
        return;
    int tick = sim_state.tick;
    if (tick % LINE_SAMPLE_TICKS == 0 && r->personality_index == 0)
        take_sample(r);
    if (r->run_spoiled == 1) {
        r->run_spoiled = 2;
        if (r->personality_index != 0) {
            int gp = r->gates_passed;
            ap_charge_crash(r, autopilot_count_valid_gates(gp));
            int last = ap_gate_tick(r, gp - 1);
            if (gp >= 1 && last >= 0 && tick - last < 128)
                ap_charge_crash(r, autopilot_count_valid_gates(gp - 1));
            clear_followed_ids(r);
        }
    }
    int i = 0, g = detect_gate(r, &i);
    if (g < 0)
        return;
    if (r->run_spoiled)
        r->recording_flags |= 1 << (autopilot_count_valid_gates(r->gates_passed) & 1);
    set_gate_tick(r, g, tick);
    if (ap_gate_counts(g)) {
        int L = autopilot_count_valid_gates(g);
        if (r->personality_index != 0) {
            if (L > 0)
                account(r, g, L);
            else
                buffers_clear(r);
        } else if (i == 0) {
            if (L > 0)
                judge(r, g, L);
        } else {
            buffers_clear(r);
        }
    }
    r->gates_passed = g + 1;
    lap_line(r, race);
    if (race && autopilot_hook.update_standings)
        autopilot_hook.update_standings();
    r->run_spoiled = 0;
}
