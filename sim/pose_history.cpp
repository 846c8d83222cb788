// The per-slot ring of received packed states and sampling it at a tick.
#include "sim/pose_history.h"

#include <math.h>
#include <string.h>

#include "sim/world_tick.h"

namespace {

pose_history_slot history[TRACK_SLOTS];

int slot_ok(int slot) { return slot >= 0 && slot < TRACK_SLOTS; }

// Indexes the rider table unchecked, so the slot must already have passed slot_ok. A slot without
// a rider gives zero bytes.
void live_or_zero(int slot, uint8_t out[BIKESTATE_SIZE])
{
    rider *r = world_state.slot_riders[slot];
    if (r)
        bikestate_pack(r, out);
    else
        memset(out, 0, BIKESTATE_SIZE);
}

} // namespace

void pose_history_reset(void)
{
    for (pose_history_slot &h : history) {
        h.head = 0;
        // Only the ticks mark an entry as empty; the old state bytes stay in place and are never
        // sampled while their tick is -1.
        for (int &t : h.ticks)
            t = -1;
    }
}

const pose_history_slot *pose_history_at(int slot)
{
    return slot_ok(slot) ? &history[slot] : nullptr;
}

int pose_history_store(int slot, const uint8_t state[BIKESTATE_SIZE], int tick)
{
    if (!slot_ok(slot))
        return 0;
    pose_history_slot *h = &history[slot];
    // Only the newest entry is compared, so a repeat of an older tick is stored again as the
    // newest.
    if (h->ticks[h->head] == tick)
        return 0;
    h->head = (h->head + 1) % POSE_HISTORY_LENGTH;
    memcpy(h->entries[h->head].bytes, state, BIKESTATE_SIZE);
    h->ticks[h->head] = tick;
    return 1;
}

void pose_history_sample(int slot, uint8_t out[BIKESTATE_SIZE], int tick)
{
    if (!slot_ok(slot)) {
        memset(out, 0, BIKESTATE_SIZE);
        return;
    }
    const pose_history_slot *h = &history[slot];
    int i = 0, k = h->head;
    // Walks back from the newest entry to the first one older than tick; i counts the steps and
    // stops the walk after one full turn. With ticks 10, 14, 18 and tick 15 it ends with k on 14
    // and n on 18, giving a blend at 1/4.
    while (i < POSE_HISTORY_LENGTH && h->ticks[k] >= tick) {
        k = k == 0 ? POSE_HISTORY_LENGTH - 1 : k - 1;
        i++;
    }
    int n = (k + 1) % POSE_HISTORY_LENGTH, c = h->ticks[k], d = h->ticks[n];
    // No step back means the newest entry is older than tick, or the slot is still empty. The
    // newest state is held as it is, not carried forward.
    if (i == 0) {
        if (c < 0)
            live_or_zero(slot, out);
        else
            memcpy(out, h->entries[k].bytes, BIKESTATE_SIZE);
        out[BIKESTATE_EXACT_BYTE] &= 0xfe;
    } else if (i == POSE_HISTORY_LENGTH || c < 0 || d < 0) {
        live_or_zero(slot, out);
        out[BIKESTATE_EXACT_BYTE] &= 0xfe;
    } else if (tick >= d) {
        // An exact hit copies the entry whole, so its bit 0 survives, unlike in the held and live
        // cases.
        memcpy(out, h->entries[n].bytes, BIKESTATE_SIZE);
    } else if (d <= c || tick <= c) {
        memcpy(out, h->entries[k].bytes, BIKESTATE_SIZE);
    } else {
        pose_interpolate(out, h->entries[k].bytes, h->entries[n].bytes,
                         (float)(tick - c) / (float)(d - c));
    }
}

namespace {

// Low byte first, whatever the machine's byte order or the alignment of p.
uint32_t get(const uint8_t *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void put(uint8_t *p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t top_of(int bytes) { return bytes == 3 ? 0xffffffu : bytes == 2 ? 0xffffu : 0xffu; }

uint32_t encode(double f, int bytes)
{
    // The clamp keeps rounding just outside 0..1 from wrapping in the unsigned conversion.
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    return (uint32_t)floor(f * top_of(bytes));
}

void blend_field(uint8_t *out, const uint8_t *a, const uint8_t *b, int at, int bytes, float t)
{
    double top = top_of(bytes), fa = get(a + at, bytes) / top, fb = get(b + at, bytes) / top;
    // Encoding rounds down: one-byte values 10 and 21 at t = 0.5 give 15.
    put(out + at, encode(fa + (fb - fa) * t, bytes), bytes);
}

void blend_quat(uint8_t *out, const uint8_t *a, const uint8_t *b, int at, float t)
{
    double qa[4], qb[4], q[4], dot = 0, n = 0;
    for (int i = 0; i < 4; i++) {
        qa[i] = 2 * (get(a + at + 2 * i, 2) / 65535.0) - 1;
        qb[i] = 2 * (get(b + at + 2 * i, 2) / 65535.0) - 1;
        dot += qa[i] * qb[i];
    }
    for (int i = 0; i < 4; i++) {
        // A quaternion and its negative are the same turn; flipping one when the dot product is
        // negative blends along the shorter arc. This needs the full dot product, hence the second
        // loop.
        if (dot < 0)
            qa[i] = -qa[i];
        q[i] = qa[i] + (qb[i] - qa[i]) * t;
        n += q[i] * q[i];
    }
    n = sqrt(n);
    for (int i = 0; i < 4; i++) {
        // A blend of zero length has no direction, so it becomes the identity (1, 0, 0, 0) instead
        // of dividing by zero.
        double v = n > 0 ? q[i] / n : (i == 0 ? 1 : 0);
        put(out + at + 2 * i, encode((v + 1) / 2, 2), 2);
    }
}

// Wheel angles as fractions of a turn, the short way forward: up to 1/8
// turn backwards is taken as backwards, anything else as forwards.
uint8_t blend_angle(uint8_t a, uint8_t b, float t)
{
    double fa = a / 255.0, fb = b / 255.0;
    // From 230 to 26 the start becomes -25, so the wheel rolls forward through zero; at t = 0.25
    // that is -12.25, wrapped below to 242.
    if (fb < fa - 0.125)
        fa -= 1;
    else if (fb > fa + 0.875)
        fb -= 1;
    double f = fa + (fb - fa) * t;
    if (f < 0)
        f += 1;
    return (uint8_t)encode(f, 1);
}

} // namespace

void pose_interpolate(uint8_t out[BIKESTATE_SIZE], const uint8_t a[BIKESTATE_SIZE],
                      const uint8_t b[BIKESTATE_SIZE], float t)
{
    // Copying keeps bit 0 of the exact byte, which the blend path clears at its end.
    if (t == 0) {
        memcpy(out, a, BIKESTATE_SIZE);
        return;
    }
    static const struct {
        int at, bytes;
    } fields[] = {
        {0, 3}, {3, 3}, {6, 3}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {22, 2}, {24, 2}, {37, 2},
    };
    for (const auto &f : fields)
        blend_field(out, a, b, f.at, f.bytes, t);
    blend_quat(out, a, b, 9, t);
    blend_quat(out, a, b, 26, t);
    out[34] = blend_angle(a[34], b[34], t);
    out[35] = blend_angle(a[35], b[35], t);
    int ha = a[BIKESTATE_CONTROL] >> 4, hb = b[BIKESTATE_CONTROL] >> 4;
    int high = (int)(ha + (hb - ha) * t);
    high = high < 0 ? 0 : high > 15 ? 15 : high;
    // Only the high four bits are blended, as a number 0..15; the low four are taken from a
    // unchanged.
    out[BIKESTATE_CONTROL] = (uint8_t)((a[BIKESTATE_CONTROL] & 15) | high << 4);
    out[BIKESTATE_EXACT_BYTE] &= 0xfe;
}
