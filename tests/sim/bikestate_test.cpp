// The packed rider state: field encodings, round trips, the older form and
// velocities from consecutive states.
#include <math.h>

#include "sim/bikestate.h"
#include "world_tick_fixture.h"

using Bikestate = World;

namespace {

// Puts a rider into a moving, turned, mid-ride pose.
void pose(rider *r)
{
    // The reset comes first so that the turn and the move start from a known pose. The 40 ticks
    // then let the simulation work the joints, so the state is taken in mid-motion.
    rider_reset_pose(r);
    rider_rotate(r, 0.3f, 1, 0.2f, 0.7f);
    rider_translate(r, 321.5f, 12.25f, 610.75f);
    for (int i = 0; i < 40; i++)
        world_tick();
}

float diff(const float a[3], const float b[3])
{
    float d[3];
    v3_sub(d, a, b);
    return v3_len(d);
}

} // namespace

// The first state goes into a second rider standing elsewhere and is packed again from there, so b
// can match only through what the bytes carry.
TEST_F(Bikestate, RoundTripStaysWithinOneStepOfEachField)
{
    rider *a = add(0, WORLD_KIND_ROBOT, 300, 600);
    rider *b = add(1, WORLD_KIND_REPLAY, 100, 100);
    pose(a);
    a->controls.gear = 2;
    a->controls.throttle = 0.6f;
    a->controls.dab_blend = 0.5f;
    a->engine_speed = 600;
    uint8_t s1[BIKESTATE_SIZE], s2[BIKESTATE_SIZE];
    bikestate_pack(a, s1);
    bikestate_unpack(b, s1, BIKESTATE_VERSION, 0);
    bikestate_pack(b, s2);
    // The control byte is left out because it holds several small fields, where a difference of
    // one could mean another gear; it must match exactly below.
    for (int i = 0; i < BIKESTATE_SIZE; i++) {
        if (i == BIKESTATE_CONTROL)
            continue;
        EXPECT_LE(abs(s1[i] - s2[i]), 1) << "byte " << i;
    }
    EXPECT_EQ(s1[BIKESTATE_CONTROL], s2[BIKESTATE_CONTROL]);
    // Gear 2 sits in the low three bits, 8 marks a nonzero dab blend, and the high four bits hold
    // the throttle in fifteenths: 0.6 * 15 = 9, giving 0x9A.
    EXPECT_EQ(s1[BIKESTATE_CONTROL], 2 | 8 | 9 << 4);
    // Positions: a world-size step of 2^-24 and the torso's 32 ft / 65535.
    float S = current_terrain->world_size;
    for (int i : {RIDER_FRAME, RIDER_TORSO}) {
        float pa[3], pb[3];
        body_pos(a->rider_bodies[i], pa);
        body_pos(b->rider_bodies[i], pb);
        EXPECT_LT(diff(pa, pb), S / 16777215.0f * 2 + 32.0f / 65535 * 2) << i;
    }
    float fa[3], fb[3]; // the wheels follow through the chain of joints
    body_pos(a->rider_bodies[RIDER_REAR_WHEEL], fa);
    body_pos(b->rider_bodies[RIDER_REAR_WHEEL], fb);
    EXPECT_LT(diff(fa, fb), 0.05f);
    // One step of a 16-bit field spanning 32768 rpm, turned into rad/s: about 0.052.
    EXPECT_NEAR(b->engine_speed, 600, 32768 * M_PI / 30 / 65535);
}

TEST_F(Bikestate, FieldEdgesAndControlBytes)
{
    rider *r = add(0, WORLD_KIND_ROBOT, 300, 600);
    float S = current_terrain->world_size;
    uint8_t s[BIKESTATE_SIZE];
    // Pushes x past the far edge and z below zero. Both must stop at the ends of their 24-bit,
    // low-byte-first fields, since a wrapped value would put the rider at the opposite side.
    rider_translate(r, S + 50, 0, -900);
    bikestate_pack(r, s);
    EXPECT_EQ(s[0] | s[1] << 8 | s[2] << 16, 0xffffff);
    EXPECT_EQ(s[6] | s[7] << 8 | s[8] << 16, 0);
    EXPECT_EQ(s[18] & 1, 1);
    bikestate_unpack(r, s, BIKESTATE_VERSION, 0);
    // Full scale decodes to the world size itself, with no rounding left over.
    EXPECT_EQ((float)dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[0], S);

    // Low bits of 7 mean crashed, even when the timer is too small to show in the high four bits
    // (1 gives 0x07). Otherwise throttle is cut down to whole fifteenths, so 0.5 * 15 = 7.5 gives
    // 7, and 1.5 is held at 15.
    struct {
        int crash;
        int gear;
        float dab_blend, throttle;
        int byte;
    } cases[] = {
        {512, 0, 0, 0, 0xF7},
        {1, 0, 0, 0, 0x07},
        {0, 3, 0.2f, 0.5f, 0x7B},
        {0, 0, 0, 1.5f, 0xF0},
    };
    for (auto &c : cases) {
        r->crash_timer = c.crash;
        r->controls.gear = c.gear;
        r->controls.dab_blend = c.dab_blend;
        r->controls.throttle = c.throttle;
        bikestate_pack(r, s);
        EXPECT_EQ(s[BIKESTATE_CONTROL], c.byte);
    }
    r->crash_timer = 0;
}

TEST_F(Bikestate, ControlByteDecodesCrashAndGear)
{
    rider *r = add(0, WORLD_KIND_REPLAY, 300, 600);
    uint8_t s[BIKESTATE_SIZE];
    bikestate_pack(r, s);
    // With the crash mark set, the high four bits feed the crash timer, so they must not come out
    // as full throttle.
    s[BIKESTATE_CONTROL] = 0xF7;
    bikestate_unpack(r, s, BIKESTATE_VERSION, 0);
    EXPECT_EQ(r->crash_timer, 128);
    EXPECT_FALSE(mounted(r));
    EXPECT_EQ(r->controls.throttle, 0);
    s[BIKESTATE_CONTROL] = 0x85; // gear 5, throttle 8/15
    bikestate_unpack(r, s, BIKESTATE_VERSION, 0);
    EXPECT_EQ(r->crash_timer, 0);
    EXPECT_TRUE(mounted(r));
    // A state may name a gear this bike lacks. The decoder must settle on the highest gear with a
    // positive ratio, which the loop finds by stepping down from 5.
    int top = 5;
    while (top > 0 && r->bike.gear_ratios[top] <= 0)
        top--;
    EXPECT_EQ(r->controls.gear, top);
    EXPECT_FLOAT_EQ(r->controls.throttle, 8.0f / 15);
}

TEST_F(Bikestate, OlderFormDecodesWithTheTorsoOnItsTravel)
{
    rider *r = add(0, WORLD_KIND_REPLAY, 300, 600);
    uint8_t s[BIKESTATE_SIZE];
    bikestate_pack(r, s);
    // The older form shares its first 20 bytes with the current one, then has a single byte for
    // the torso where the current form spends more, so the later fields move forward.
    uint8_t old[BIKESTATE_OLD_SIZE];
    memcpy(old, s, 20);
    old[20] = 0; // torso at the near end of its travel
    old[21] = s[34];
    old[22] = s[35];
    old[23] = 0x32;
    old[24] = s[37];
    old[25] = s[38];
    bikestate_unpack(r, old, BIKESTATE_OLD_VERSION, 0);
    EXPECT_EQ(r->controls.gear, 2);
    const bike_info *b = &r->bike;
    float f[3], t[3], want[3], d[3];
    body_pos(r->rider_bodies[RIDER_FRAME], f);
    body_pos(r->rider_bodies[RIDER_TORSO], t);
    // The expected offset from frame to torso is the rest position shifted along the unit axis by
    // the smallest travel, less the frame's own position. No rotation is applied, so this relies
    // on the frame standing unturned.
    v3_scale(want, b->torso_axis, b->torso_travel_min / v3_len(b->torso_axis));
    v3_add(want, want, b->torso_rest);
    v3_sub(want, want, b->frame_pos);
    v3_sub(d, t, f);
    EXPECT_LT(diff(d, want), 0.01f);
}

TEST_F(Bikestate, ConsecutiveStatesGiveVelocities)
{
    rider *a = add(0, WORLD_KIND_ROBOT, 300, 600);
    rider *b = add(1, WORLD_KIND_REPLAY, 100, 100);
    pose(a);
    uint8_t s1[BIKESTATE_SIZE], s2[BIKESTATE_SIZE];
    bikestate_pack(a, s1);
    float p1[3], p2[3];
    // This gives b its earlier pose; the second unpack is then taken as one tick later.
    bikestate_unpack(b, s1, BIKESTATE_VERSION, 1);
    body_pos(b->rider_bodies[RIDER_FRAME], p1);
    rider_translate(a, 0.25f, 0, -0.5f);
    bikestate_pack(a, s2);
    bikestate_unpack(b, s2, BIKESTATE_VERSION, 1);
    body_pos(b->rider_bodies[RIDER_FRAME], p2);
    float v[3], want[3];
    body_vel(b->rider_bodies[RIDER_FRAME], v);
    // The wanted velocity comes from the decoded positions, so rounding in the packed form does
    // not count against it. At 128 ticks a second, a move of 0.25 in one tick is 32.
    v3_sub(want, p2, p1);
    v3_scale(want, want, 128);
    EXPECT_LT(diff(v, want), 1e-3f);
    EXPECT_NEAR(want[0], 32, 0.01f);
    float w[3];
    body_avel(b->rider_bodies[RIDER_FRAME], w);
    EXPECT_LT(v3_len(w), 1.0f) << "a pure move turns nothing";
}

TEST_F(Bikestate, AngularVelocityOfKnownTurnsAndDegenerateOnes)
{
    // Quaternions store the scalar first and use half the angle, so h stands for a turn of 0.01
    // rad; over one tick that is 0.01 * 128 = 1.28 rad/s. The zero and barely turned quaternions
    // must give zero, not a NaN from dividing by a vanishing length.
    float h = 0.5f * 0.01f, c = cosf(h), s = sinf(h);
    struct {
        float q0[4], q1[4], w[3];
    } cases[] = {
        {{1, 0, 0, 0}, {c, 0, s, 0}, {0, 1.28f, 0}},  {{1, 0, 0, 0}, {c, s, 0, 0}, {1.28f, 0, 0}},
        {{c, 0, 0, s}, {1, 0, 0, 0}, {0, 0, -1.28f}}, {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}},      {{1, 0, 0, 0}, {1, 1e-9f, 0, 0}, {0, 0, 0}},
    };
    for (auto &k : cases) {
        float w[3];
        pose_angular_velocity(k.q0, k.q1, w);
        EXPECT_TRUE(sim_finite3(w));
        EXPECT_LT(diff(w, k.w), 0.02f) << w[0] << " " << w[1] << " " << w[2];
    }
}

TEST_F(Bikestate, DamagedQuaternionsBecomeTheIdentity)
{
    rider *r = add(0, WORLD_KIND_REPLAY, 300, 600);
    uint8_t s[BIKESTATE_SIZE];
    bikestate_pack(r, s);
    for (int i = 9; i < 17; i += 2)
        s[i] = 0xff, s[i + 1] = 0x7f; // every component ~0
    // Four components near zero leave no length to normalise by, so the decoder has to fall back
    // to the identity to keep the body finite.
    bikestate_unpack(r, s, BIKESTATE_VERSION, 1);
    const dReal *q = dBodyGetQuaternion(r->rider_bodies[RIDER_FRAME]);
    EXPECT_EQ(q[0], 1);
    EXPECT_TRUE(rider_state_finite(r));
}
