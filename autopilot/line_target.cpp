// The point the foot-down assist turns toward: on the followed line, the
// fastest line of the segment or the next gate.
#include "autopilot/autopilot_private.h"

namespace {

// Picks one point ahead of a rider to steer toward. A robot aims at the sample its horizon index
// names on the recording it follows. A rider without a personality gets the fastest recording of
// the segment being ridden, and a point four samples past the one nearest to the frame. Where no
// usable recording is left, the post of the next gate stands in, so the result is 0 only when
// there is no next gate either.
int next_gate(const rider *r, float out[3])
{
    const checkpoint *c = ap_next_gate(r);
    if (!c)
        return 0;
    out[0] = c->post_a[0], out[1] = c->post_a[1], out[2] = c->post_a[2];
    return 1;
}

const line_slot *fastest(int m)
{
    const line_slot *slots = line_segment_slots(m), *best = nullptr;
    for (int j = 0; slots && j < LINE_SLOTS; j++)
        if (slots[j].count > 0 && (!best || slots[j].ticks_next < best->ticks_next))
            best = &slots[j];
    return best;
}

void copy_point(const line_sample *s, float out[3]) { out[0] = s->x, out[1] = s->y, out[2] = s->z; }

} // namespace

int autopilot_dab_target(rider *r, float out[3]) { return autopilot_line_target(r, out, 0); }

int autopilot_line_target(rider *r, float out[3], int offset)
{
    if (r->personality_index != 0) {
        int count;
        const line_sample *f = ap_followed(r, &count);
        if (r->horizon_index < count) {
            copy_point(&f[r->horizon_index], out);
            return 1;
        }
        return next_gate(r, out);
    }
    int m = autopilot_count_valid_gates(r->gates_passed) + offset;
    const line_slot *s = fastest(m);
    if (!s || s->count < 2 || offset > 1)
        return next_gate(r, out);
    float p[3];
    ap_frame_pos(r, p);
    int near = 0;
    float nd = 0;
    for (int k = 0; k < s->count; k++) {
        float dx = s->samples[k].x - p[0], dy = s->samples[k].y - p[1], dz = s->samples[k].z - p[2];
        float d = dx * dx + dy * dy + dz * dz;
        if (k == 0 || d < nd) {
            near = k;
            nd = d;
        }
    }
    // At the last sample nothing of this line lies ahead, so the search moves on a segment; offset
    // 2 ends the recursion at the next gate.
    if (near == s->count - 1)
        return autopilot_line_target(r, out, offset + 1);
    int left = s->count - 1 - near;
    if (left >= 4) {
        copy_point(&s->samples[near + 4], out);
        return 1;
    }
    const line_slot *n = fastest(m + 1);
    if (!n) {
        copy_point(&s->samples[near], out);
        return 1;
    }
    // With 20 samples and the nearest at 17, left is 2, so index 2 of the next line is taken; a
    // shorter line gives its last sample.
    int k = 4 - left < n->count - 1 ? 4 - left : n->count - 1;
    copy_point(&n->samples[k], out);
    return 1;
}
