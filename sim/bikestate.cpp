// Encoding a live rider into the packed state and putting a decoded state
// back onto the rider's bodies and joints.
#include "sim/bikestate.h"

#include <math.h>
#include <string.h>

#include "sim/rider_dab.h"
#include "sim/rider_private.h"
#include "sim/sim.h"

namespace {

// Turns a rider's bodies, joints, engine and controls into a fixed row of small integers, and
// rebuilds a pose from such bytes. Each value is stored as a fraction of a known range, so the
// packing and placing code must agree on every range and offset. Decoding runs outward from the
// frame: the steering, swingarm and wheels are placed from bodies already set, so the order of
// calls matters. Unpacking also derives velocities from the change since the previous decoded
// state. Positions are scaled by the current terrain, which must be the same at both ends.
const float kPi = (float)M_PI;

// floor(fraction of [lo, hi] x top); a value that is not a number counts as lo.
uint32_t quantise(float v, float lo, float hi, uint32_t top)
{
    // Written as a negation so that a range bound that is not a number gives 0 too, as does an
    // empty range.
    if (!(hi > lo))
        return 0;
    double f = ((double)m_clampf(isnan(v) ? lo : v, lo, hi) - lo) / ((double)hi - lo);
    // Only v == hi reaches top; all else rounds down. A steering angle of 0 in [-pi/4, pi/4] gives
    // floor(0.5 * 255) = 127, which decodes to about -0.003 rad.
    double q = floor(f * top);
    return q < 0 ? 0 : q > top ? top : (uint32_t)q;
}

void put(uint8_t *p, uint32_t v, int bytes)
{
    // Least significant byte first, whatever the machine's byte order: 0x123456 is stored as 56 34
    // 12.
    for (int i = 0; i < bytes; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t get(const uint8_t *p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

float frac(const uint8_t *p, int bytes)
{
    // Must equal the top given to quantise for the same width, so that a full field decodes to
    // exactly 1.
    uint32_t top = bytes == 3 ? 0xffffff : bytes == 2 ? 0xffff : 0xff;
    return (float)((double)get(p, bytes) / top);
}

void put_quat(uint8_t *p, dBodyID b)
{
    const dReal *q = dBodyGetQuaternion(b);
    for (int i = 0; i < 4; i++)
        put(p + 2 * i, quantise((float)q[i], -1, 1, 0xffff), 2);
}

// A quaternion without length (only from damaged input) is set as the identity.
void get_quat(const uint8_t *p, dQuaternion q)
{
    double n = 0;
    for (int i = 0; i < 4; i++) {
        q[i] = 2.0 * frac(p + 2 * i, 2) - 1;
        n += q[i] * q[i];
    }
    // A stored zero comes back as -1/65535, not 0, so four of them sum to about 1e-9; an exact
    // test against zero would miss that.
    if (n < 1e-6) {
        q[0] = 1;
        q[1] = q[2] = q[3] = 0;
    }
}

uint8_t control_byte(const rider *r)
{
    if (r->crash_timer > 0) {
        // Maps timer 1..128 onto 0..15, holding 15 beyond. Timer 64 gives 945 / 127 = 7, which
        // decode_crashed turns back into 60.
        int progress = (r->crash_timer * 15 - 15) / 127;
        return (uint8_t)(7 | (progress < 15 ? progress : 15) << 4);
    }
    // Gear stops at 6 because 7 in the low three bits marks a crash.
    int gear = r->controls.gear < 0 ? 0 : r->controls.gear > 6 ? 6 : r->controls.gear;
    float t = m_clampf(isnan(r->controls.throttle) ? 0 : r->controls.throttle, 0, 1);
    int level = (int)(t * 15);
    // Bits 0-2 hold the gear, bit 3 the dab, bits 4-7 the throttle. Gear 3 with a dab and throttle
    // 0.5 gives 3 | 8 | 7 << 4 = 123.
    return (uint8_t)(gear | (r->controls.dab_blend > 0 ? 8 : 0) | level << 4);
}

} // namespace

void bikestate_pack(const rider *r, uint8_t out[BIKESTATE_SIZE])
{
    const terrain *t = current_terrain;
    const bike_info *b = &r->bike;
    const dBodyID *body = r->rider_bodies;
    const dJointID *j = r->rider_joints;
    float s = t->world_size, y0 = t->min_height, f[3], to[3];
    body_pos(body[RIDER_FRAME], f);
    body_pos(body[RIDER_TORSO], to);
    put(out + 0, quantise(f[0], 0, s, 0xffffff), 3);
    // Height covers the same span as the ground axes, but starts at the terrain's lowest point.
    put(out + 3, quantise(f[1], y0, y0 + s, 0xffffff), 3);
    put(out + 6, quantise(f[2], 0, s, 0xffffff), 3);
    put_quat(out + 9, body[RIDER_FRAME]);
    out[17] = (uint8_t)quantise((float)dJointGetHingeAngle(j[RIDER_STEERING_HEAD]), -kPi / 4,
                                kPi / 4, 255);
    // The forced low bit keeps this byte odd and nonzero, at a cost of up to one step: full travel
    // is stored as 1 and decodes to travel / 255 - travel.
    out[18] = (uint8_t)(quantise((float)dJointGetHingeAngle(j[RIDER_SWINGARM_PIVOT]),
                                 -b->swingarm_travel, 0, 255) |
                        1);
    out[19] = (uint8_t)quantise((float)dJointGetSliderPosition(j[RIDER_FORK_SLIDER]),
                                -b->fork_travel, 0, 255);
    // The torso is stored as an offset from the frame along world axes, in steps of about 0.0005;
    // offsets beyond 16 are clamped.
    for (int i = 0; i < 3; i++)
        put(out + 20 + 2 * i, quantise(to[i] - f[i], -16, 16, 0xffff), 2);
    put_quat(out + 26, body[RIDER_TORSO]);
    out[34] = (uint8_t)quantise((float)dJointGetHingeAngle(j[RIDER_FRONT_AXLE]), -kPi, kPi, 255);
    out[35] = (uint8_t)quantise((float)dJointGetHingeAngle(j[RIDER_REAR_AXLE]), -kPi, kPi, 255);
    out[36] = control_byte(r);
    // Converts radians per second to revolutions per minute; 100 rad/s is about 955 and is stored
    // as 1909.
    put(out + 37, quantise(r->engine_speed * 60 / (2 * kPi), 0, 32768, 0xffff), 2);
}

namespace {

// Sets a body's pose from a position and a rotation (row-major floats).
void place(dBodyID b, const float p[3], const dMatrix3 R)
{
    dBodySetPosition(b, p[0], p[1], p[2]);
    dBodySetRotation(b, R);
}

// Rotation of body `base` times the turn by angle about (ax, ay, az).
void turned(dBodyID base, float ax, float ay, float az, float angle, dMatrix3 out)
{
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, ax, ay, az, angle);
    // The turn is the right-hand factor, so the axis is given in the base body's own coordinates.
    dMultiply0_333(out, dBodyGetRotation(base), turn);
}

void place_frame(rider *r, const uint8_t *b)
{
    const terrain *t = current_terrain;
    float s = t->world_size, y0 = t->min_height;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    dBodySetPosition(frame, s * frac(b, 3), y0 + s * frac(b + 3, 3), s * frac(b + 6, 3));
    dQuaternion q;
    get_quat(b + 9, q);
    dBodySetQuaternion(frame, q);
}

void place_fork_and_swingarm(rider *r, const uint8_t *b)
{
    const bike_info *k = &r->bike;
    dBodyID *body = r->rider_bodies;
    float p[3];
    dMatrix3 R;
    float a = frac(b + 17, 1) * kPi / 2 - kPi / 4;
    body_point_world(body[RIDER_FRAME], k->steering_pos[0] - k->frame_pos[0],
                     k->steering_pos[1] - k->frame_pos[1], k->steering_pos[2] - k->frame_pos[2], p);
    // The steering axis runs from the lower fork to the steering head, so it follows the rake of
    // the bike.
    turned(body[RIDER_FRAME], k->steering_pos[0] - k->fork_lower_pos[0],
           k->steering_pos[1] - k->fork_lower_pos[1], k->steering_pos[2] - k->fork_lower_pos[2], a,
           R);
    place(body[RIDER_STEERING], p, R);

    float travel = k->swingarm_travel;
    a = frac(b + 18, 1) * travel - travel;
    float dy = k->swingarm_pos[1] - k->swingarm_pivot[1];
    float dz = k->swingarm_pos[2] - k->swingarm_pivot[2];
    // Swings the arm's centre about its pivot in the y-z plane. The body is then turned by the
    // same angle about x, which keeps its pivot end in place.
    float ca = cosf(a), sa = sinf(a);
    body_point_world(body[RIDER_FRAME], k->swingarm_pos[0] - k->frame_pos[0],
                     k->swingarm_pivot[1] + dy * ca - dz * sa - k->frame_pos[1],
                     k->swingarm_pivot[2] + dz * ca + dy * sa - k->frame_pos[2], p);
    turned(body[RIDER_FRAME], 1, 0, 0, a, R);
    place(body[RIDER_SWINGARM], p, R);

    float fp = frac(b + 19, 1) * k->fork_travel - k->fork_travel, u[3], d[3];
    v3_sub(d, k->fork_lower_pos, k->steering_pos);
    float l = v3_len(d);
    v3_scale(u, d, l > 0 ? 1 / l : 0);
    // The offset fp lies in [-fork_travel, 0], so it shortens the fork: length 0.6 with travel 0.2
    // and byte 0 leaves 0.4. With zero length u is zero and nothing moves.
    v3_mad(d, d, u, fp);
    body_point_world(body[RIDER_STEERING], d[0], d[1], d[2], p);
    place(body[RIDER_FORK_LOWER], p, dBodyGetRotation(body[RIDER_STEERING]));
}

// Only computes the pose; the caller applies it after the control byte, since leaving a crash may
// move the torso.
void place_torso(rider *r, const uint8_t *b, int version, dQuaternion q, float p[3])
{
    const bike_info *k = &r->bike;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    // The old layout has one byte of travel along the torso axis and no rotation, so the torso
    // takes the frame's.
    if (version == BIKESTATE_OLD_VERSION) {
        float t =
            k->torso_travel_min + (k->torso_travel_max - k->torso_travel_min) * frac(b + 20, 1);
        float a[3];
        float l = v3_len(k->torso_axis);
        v3_scale(a, k->torso_axis, l > 0 ? t / l : 0);
        body_point_world(frame, a[0] + k->torso_rest[0] - k->frame_pos[0],
                         a[1] + k->torso_rest[1] - k->frame_pos[1],
                         a[2] + k->torso_rest[2] - k->frame_pos[2], p);
        dQuaternion fq;
        const dReal *src = dBodyGetQuaternion(frame);
        for (int i = 0; i < 4; i++)
            fq[i] = src[i];
        memcpy(q, fq, sizeof fq);
        return;
    }
    float f[3];
    body_pos(frame, f);
    for (int i = 0; i < 3; i++)
        p[i] = f[i] + 32 * frac(b + 20 + 2 * i, 2) - 16;
    get_quat(b + 26, q);
}

void place_wheels(rider *r, const uint8_t *angles)
{
    const bike_info *k = &r->bike;
    dBodyID *body = r->rider_bodies;
    struct {
        int wheel, carrier;
        const float *pos, *carrier_pos;
    } w[2] = {
        {RIDER_FRONT_WHEEL, RIDER_FORK_LOWER, k->front_wheel.pos, k->fork_lower_pos},
        {RIDER_REAR_WHEEL, RIDER_SWINGARM, k->rear_wheel.pos, k->swingarm_pos},
    };
    for (int i = 0; i < 2; i++) {
        float a = frac(angles + i, 1) * 2 * kPi - kPi, p[3];
        dMatrix3 R;
        body_point_world(body[w[i].carrier], w[i].pos[0] - w[i].carrier_pos[0],
                         w[i].pos[1] - w[i].carrier_pos[1], w[i].pos[2] - w[i].carrier_pos[2], p);
        turned(body[w[i].carrier], -1, 0, 0, a, R);
        place(body[w[i].wheel], p, R);
    }
}

// Crash code 7: the rider falls off (when he was riding) and the crash
// timer follows the recorded progress.
void decode_crashed(rider *r, int c)
{
    // Starts the fall once; later crashed states only update the timer.
    if (r->crash_timer == 0)
        rider_crash_start(r);
    r->controls.throttle = 0;
    // The added 1 keeps the timer above zero at progress 0, so the rider still counts as crashed.
    r->crash_timer = (c >> 4) * 127 / 15 + 1;
}

// Riding again after a crash: the mount is attached at the torso's rest
// place so that the joint's rest pose is the seated one.
void decode_riding(rider *r, int c)
{
    if (r->crash_timer > 0)
        rider_torso_put_back(r);
    r->crash_timer = 0;
    int g = (c & 7) < BIKE_GEARS - 1 ? (c & 7) : BIKE_GEARS - 1;
    // Steps down to a gear that has a positive ratio; gear 0 is accepted whatever its ratio.
    while (g > 0 && r->bike.gear_ratios[g] <= 0)
        g--;
    r->controls.gear = g;
    r->controls.throttle = m_clampf((float)(c >> 4) / 15, 0, 1);
}

} // namespace

void bikestate_unpack(rider *r, const uint8_t *b, int version, int ticks)
{
    dBodyID *body = r->rider_bodies;
    int old = version == BIKESTATE_OLD_VERSION;
    // Without elapsed ticks there is nothing to divide by, so the bodies are posed and their
    // velocities left alone.
    int with_velocity = ticks > 0 && sim_state.tick > 0;
    // Orientations must be saved before any body is placed, as they are the start of the turn
    // measured below.
    float q0[RIDER_BODY_COUNT][4];
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *q = dBodyGetQuaternion(body[i]);
        for (int k = 0; k < 4; k++)
            q0[i][k] = (float)q[k];
    }
    place_frame(r, b);
    place_fork_and_swingarm(r, b);
    dQuaternion tq;
    float tp[3];
    place_torso(r, b, version, tq, tp);
    place_wheels(r, b + (old ? 21 : 34));
    int c = b[old ? 23 : BIKESTATE_CONTROL], dab;
    if ((c & 7) == 7) {
        decode_crashed(r, c);
        dab = 1;
    } else {
        decode_riding(r, c);
        dab = (c & 8) != 0;
    }
    dBodySetPosition(body[RIDER_TORSO], tp[0], tp[1], tp[2]);
    dBodySetQuaternion(body[RIDER_TORSO], tq);
    rider_feet_step(r);
    // The state holds only a dab flag, so the blend climbs by 8 * RIDER_STEP per call up to 1.
    if (dab)
        r->controls.dab_blend = fminf(1, r->controls.dab_blend + 8 * RIDER_STEP);
    r->engine_speed = frac(b + (old ? 24 : 37), 2) * 32768 * kPi / 30;
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        float p[3];
        body_pos(body[i], p);
        if (with_velocity) {
            float v[3], q1[4], w[3];
            // Measured from the last decoded position, not from where the simulation has since
            // carried the body.
            v3_sub(v, p, r->placed_positions[i]);
            v3_scale(v, v, 1 / (ticks * RIDER_STEP));
            const dReal *q = dBodyGetQuaternion(body[i]);
            for (int k = 0; k < 4; k++)
                q1[k] = (float)q[k];
            pose_angular_velocity(q0[i], q1, w);
            v3_scale(w, w, 1.0f / ticks);
            if (sim_finite3(v))
                dBodySetLinearVel(body[i], v[0], v[1], v[2]);
            dBodySetAngularVel(body[i], w[0], w[1], w[2]);
        }
        // Stored even when no velocity was set, so that the next call has a starting point.
        v3_set(r->placed_positions[i], p[0], p[1], p[2]);
    }
}
