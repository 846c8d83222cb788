// The pose history: storing by arrival, sampling exact, blended, newest and
// live states, and blending packed states field by field.
#include <string.h>

#include "sim/pose_history.h"
#include "world_tick_fixture.h"

namespace {

rider *live_rider;

// Gives every byte one value, so a blended byte is easy to work out, and sets the low bit that
// marks a state as exact.
void fill(uint8_t s[BIKESTATE_SIZE], uint8_t v)
{
    memset(s, v, BIKESTATE_SIZE);
    s[BIKESTATE_EXACT_BYTE] |= 1;
}

} // namespace

class PoseHistory : public World {
protected:
    void SetUp() override
    {
        // The world must exist before a rider can be added. The history is cleared because it
        // lives outside the fixture and could still hold an earlier test's states.
        World::SetUp();
        pose_history_reset();
        live_rider = add(3, WORLD_KIND_REPLAY, 300, 300);
        bikestate_pack(live_rider, packed_live);
    }
    uint8_t packed_live[BIKESTATE_SIZE];
};

TEST_F(PoseHistory, EmptyHistorySamplesTheLiveRider)
{
    uint8_t out[BIKESTATE_SIZE];
    pose_history_sample(3, out, 50);
    // Packing sets the exact bit, but a sample taken from the live rider comes back without it.
    packed_live[BIKESTATE_EXACT_BYTE] &= 0xfe;
    EXPECT_EQ(memcmp(out, packed_live, BIKESTATE_SIZE), 0);
    pose_history_sample(4, out, 50); // no rider there
    for (uint8_t b : out)
        EXPECT_EQ(b, 0);
    pose_history_sample(-1, out, 50);
    pose_history_sample(TRACK_SLOTS, out, 50);
    EXPECT_EQ(pose_history_store(TRACK_SLOTS, out, 1), 0);
}

TEST_F(PoseHistory, SamplesBetweenAroundAndOutsideTheStoredTicks)
{
    uint8_t a[BIKESTATE_SIZE], b[BIKESTATE_SIZE], out[BIKESTATE_SIZE];
    fill(a, 0x21);
    fill(b, 0x61);
    ASSERT_EQ(pose_history_store(3, a, 10), 1);
    ASSERT_EQ(pose_history_store(3, b, 14), 1);
    EXPECT_EQ(pose_history_store(3, b, 14), 0) << "same tick stored once";

    pose_history_sample(3, out, 14);
    EXPECT_EQ(memcmp(out, b, BIKESTATE_SIZE), 0) << "exact entry unchanged";
    // Tick 20 lies past the newest entry, so that entry is repeated with its exact bit cleared:
    // 0x61 becomes 0x60.
    pose_history_sample(3, out, 20);
    EXPECT_EQ(out[BIKESTATE_EXACT_BYTE], 0x60);
    EXPECT_EQ(out[0], 0x61);
    pose_history_sample(3, out, 5);
    packed_live[BIKESTATE_EXACT_BYTE] &= 0xfe;
    EXPECT_EQ(memcmp(out, packed_live, BIKESTATE_SIZE), 0) << "older than everything";
    // Tick 12 is halfway from 10 to 14, hence the blend of 0.5; byte 17 goes to (0x21 + 0x61) / 2
    // = 0x41.
    pose_history_sample(3, out, 12);
    uint8_t half[BIKESTATE_SIZE];
    pose_interpolate(half, a, b, 0.5f);
    EXPECT_EQ(memcmp(out, half, BIKESTATE_SIZE), 0);
    EXPECT_EQ(out[17], 0x41);
    EXPECT_EQ(out[BIKESTATE_EXACT_BYTE] & 1, 0);
}

TEST_F(PoseHistory, InterpolationOfWheelsControlAndQuaternions)
{
    uint8_t a[BIKESTATE_SIZE], b[BIKESTATE_SIZE], out[BIKESTATE_SIZE];
    bikestate_pack(live_rider, a);
    memcpy(b, a, sizeof b);
    // Wheel angles wrap at 256 and blend the short way round: 250 to 10 is 16 steps forward, so
    // half is 258, which wraps to 2.
    struct {
        uint8_t from, to, want;
    } wheels[] = {{250, 10, 2}, {11, 0, 5}, {0, 128, 64}};
    for (auto &w : wheels) {
        a[34] = w.from;
        b[34] = w.to;
        pose_interpolate(out, a, b, 0.5f);
        EXPECT_EQ(out[34], w.want) << (int)w.from << " to " << (int)w.to;
    }
    a[BIKESTATE_CONTROL] = 0x58;
    b[BIKESTATE_CONTROL] = 0x31;
    pose_interpolate(out, a, b, 0.5f);
    // The throttle bits blend, 5 and 3 giving 4, while the low four bits are not mixed and here
    // come from a.
    EXPECT_EQ(out[BIKESTATE_CONTROL], 0x48);
    // Opposite signs of one orientation blend to that orientation (taken
    // with b's sign, a's being flipped first).
    for (int i = 0; i < 4; i++) {
        // Zero lies at the middle of the 16-bit range, so subtracting from 65535 negates a
        // component.
        uint16_t v = (uint16_t)(a[9 + 2 * i] | a[10 + 2 * i] << 8);
        uint16_t neg = (uint16_t)(65535 - v);
        b[9 + 2 * i] = (uint8_t)neg;
        b[10 + 2 * i] = (uint8_t)(neg >> 8);
    }
    pose_interpolate(out, a, b, 0.5f);
    for (int i = 9; i < 17; i += 2) {
        int vb = b[i] | b[i + 1] << 8, vo = out[i] | out[i + 1] << 8;
        EXPECT_LE(abs(vb - vo), 2);
    }
    // A blend of 0 must return a untouched, with its own quaternion sign and exact bit, although b
    // now has the opposite sign.
    pose_interpolate(out, a, b, 0);
    EXPECT_EQ(memcmp(out, a, BIKESTATE_SIZE), 0);
}
