// Rider posing: limb solutions, hands on the grips and feet on the pegs as
// the bike moves, foot targets for dabs and falls, the head and the lean.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "sim/rider.h"
#include "sim/sim.h"
#include "terrain/terrain.h"
#include "view/riderdraw.h"
#include "view/scene.h"

namespace {

float dist(const float a[3], const float b[3])
{
    return sqrtf((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                 (a[2] - b[2]) * (a[2] - b[2]));
}

// Where a model point hanging on one bone goes (as the skinning places it).
void posed_point(const riderdraw_bones &b, int bone, const float model[3], float out[3])
{
    const float *r = riderdraw_rest_pose + 3 * bone, *q = b.rotation[bone];
    float d[3] = {model[0] - r[0], model[1] - r[1], model[2] - r[2]};
    for (int i = 0; i < 3; i++)
        out[i] = q[i] * d[0] + q[3 + i] * d[1] + q[6 + i] * d[2] + b.translation[bone][i];
}

void world_point(dBodyID body, const float *p, float out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
    for (int i = 0; i < 3; i++)
        out[i] = (float)w[i];
}

int finite(const float *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!isfinite(v[i]))
            return 0;
    return 1;
}

class RiderPose : public ::testing::Test {
protected:
    rider *r = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 6, 4.0f, 0.0f), 1);
        r = rider_create("crf450(2011)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(r);
    }
    void TearDown() override { rider_free(r); }

    // Hands (forearm bones' model hands) against the grips, shin bones'
    // model feet against the foot targets: the largest miss.
    float limb_miss(void)
    {
        riderdraw_joints arms, legs;
        riderdraw_bones b;
        riderdraw_arms_ik(r, &arms, &b);
        riderdraw_legs_ik(r, &legs, &b);
        float fore = r->bike.rider_points[BIKE_POINT_FOREARM],
              shin = r->bike.rider_points[BIKE_POINT_SHIN];
        float worst = 0;
        for (int k = 0; k < 2; k++) {
            const float *e = riderdraw_rest_pose + 3 * k, *kn = riderdraw_rest_pose + 3 * (4 + k);
            float hand[3] = {e[0] + (k ? fore : -fore), e[1], e[2]},
                  foot[3] = {kn[0], kn[1] - shin, kn[2]};
            float grip[3], ph[3], pf[3];
            world_point(r->rider_bodies[RIDER_STEERING],
                        r->bike.rider_points + BIKE_POINT_GRIP + 3 * k, grip);
            posed_point(b, k, hand, ph);
            posed_point(b, 4 + k, foot, pf);
            worst = fmaxf(worst, fmaxf(dist(ph, grip), dist(pf, legs.end[k])));
        }
        return worst;
    }
};

} // namespace

TEST(RiderIk, LimbsKeepTheirLengthsAndNeverTurnNaN)
{
    struct {
        float s[3], a, e[3], b, hint[3];
        float reach;
    } cases[] = {
        {{0, 0, 0}, 1, {1.2f, 0, 0}, 1, {0.6f, 1, 0}, 1.2f}, // reachable: ends meet
        {{0, 0, 0}, 1, {5, 0, 0}, 1, {2, 1, 0}, 1.9f},       // beyond reach: 0.95 of it
        {{1, 2, 3}, 1, {1, 2, 3}, 1, {1, 3, 3}, 1e-4f},      // end on the start
        {{0, 0, 0}, 1, {1, 0, 0}, 1, {3, 0, 0}, 1},          // hint on the line
        {{0, 0, 0}, 2, {0.1f, 0, 0}, 0.5f, {0, 1, 0}, 0.1f}, // too close for the lengths
    };
    for (auto &c : cases) {
        float m[3];
        riderdraw_ik_two_bone(m, c.s, c.a, c.e, c.b, c.hint);
        ASSERT_TRUE(finite(m, 3));
        EXPECT_NEAR(dist(m, c.s), c.a, 1e-3f);
        if (c.reach > 0.5f) {
            float u[3] = {c.e[0] - c.s[0], c.e[1] - c.s[1], c.e[2] - c.s[2]}, l = dist(c.e, c.s);
            float end[3]; // the limb's end along the line to the target
            for (int i = 0; i < 3; i++)
                end[i] = c.s[i] + u[i] / l * c.reach;
            EXPECT_NEAR(dist(m, end), c.b, 1e-3f);
        }
    }
}

TEST_F(RiderPose, HandsOnGripsFeetOnPegsAsTheBikeMoves)
{
    EXPECT_LT(limb_miss(), 0.01f) << "at rest";
    float feet[2][3];
    riderdraw_foot_targets(r, feet[0], nullptr, feet[1], nullptr);
    for (int k = 0; k < 2; k++) {
        float peg[3];
        world_point(r->rider_bodies[RIDER_FRAME], r->bike.rider_points + BIKE_POINT_PEG + 3 * k,
                    peg);
        EXPECT_LT(dist(feet[k], peg), 1e-4f);
    }
    rider_rotate(r, 0, 0, 1, 0.5f); // leaned over
    EXPECT_LT(limb_miss(), 0.01f) << "leaned";
    // Suspension compressed: the sprung parts sink onto the wheels.
    for (int b : {RIDER_FRAME, RIDER_STEERING, RIDER_TORSO, RIDER_SWINGARM}) {
        const dReal *p = dBodyGetPosition(r->rider_bodies[b]);
        dBodySetPosition(r->rider_bodies[b], p[0], p[1] - 0.3, p[2]);
    }
    EXPECT_LT(limb_miss(), 0.01f) << "compressed";
    // The torso alone dropped far: limbs bend at full reach, stay finite.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_TORSO]);
    dBodySetPosition(r->rider_bodies[RIDER_TORSO], p[0], p[1] + 20, p[2]);
    riderdraw_joints j;
    riderdraw_bones b;
    riderdraw_arms_ik(r, &j, &b);
    riderdraw_legs_ik(r, &j, &b);
    EXPECT_TRUE(finite(&b.translation[0][0], 27) && finite(&b.rotation[0][0], 81));
}

TEST_F(RiderPose, DabPutsFeetBesideTheHipsOnTheGround)
{
    struct {
        float roll;
        float w1, w2;
    } cases[] = {{0, 1, 1}, {0.2f, 1, 0}, {-0.2f, 0, 1}};
    for (auto &c : cases) {
        rider_reset_pose(r);
        rider_rotate(r, 0, 0, 1, -c.roll);
        float roll = bike_roll_angle(r->rider_bodies[RIDER_FRAME]);
        if (fabsf(roll - c.roll) > 1e-3f) { // the turn's sign against the roll's
            rider_reset_pose(r);
            rider_rotate(r, 0, 0, 1, c.roll);
        }
        ASSERT_NEAR(bike_roll_angle(r->rider_bodies[RIDER_FRAME]), c.roll, 1e-3f);
        r->controls.dab_blend = 1;
        float f[2][3], w[2];
        riderdraw_foot_targets(r, f[0], &w[0], f[1], &w[1]);
        EXPECT_NEAR(w[0], c.w1, 1e-4f) << c.roll;
        EXPECT_NEAR(w[1], c.w2, 1e-4f) << c.roll;
        for (int k = 0; k < 2; k++)
            if (w[k] == 1) {
                EXPECT_NEAR(f[k][1], 0.125f, 1e-4f) << c.roll;
            }
    }
}

TEST_F(RiderPose, FallenFeetSpreadAndFollowTheFreeFeet)
{
    const float free_feet[2][3] = {{10, 1, 2}, {12, 1, 2}};
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++)
            r->free_feet[k].pos[i] = free_feet[k][i];
    struct {
        int timer;
        float spread[3];
        float blend;
    } cases[] = {
        {1000, {0.5f, 1, 1}, 1},
        {64, {0, 1, 2.0f / 3}, 1.0f / 128},
    };
    for (auto &c : cases) {
        r->crash_timer = c.timer;
        float f[2][3], w[2];
        riderdraw_foot_targets(r, f[0], &w[0], f[1], &w[1]);
        for (int k = 0; k < 2; k++) {
            const float *peg = r->bike.rider_points + BIKE_POINT_PEG + 3 * k;
            float s = k ? 1 : -1, moved[3] = {peg[0] + s * c.spread[0],
                                              peg[1] + 1.75f * c.spread[1], peg[2] + c.spread[2]};
            float at[3], want[3];
            world_point(r->rider_bodies[RIDER_FRAME], moved, at);
            for (int i = 0; i < 3; i++)
                want[i] = at[i] + (free_feet[k][i] - at[i]) * c.blend;
            EXPECT_LT(dist(f[k], want), 1e-3f) << c.timer;
            EXPECT_EQ(w[k], 1);
        }
    }
}

TEST_F(RiderPose, HeadIsUprightAndTheTorsoLeansBackNearTheBars)
{
    for (float speed : {0.0f, 40.0f, -10.0f}) {
        dBodySetLinearVel(r->rider_bodies[RIDER_TORSO], 0, 0, -speed);
        float pos[3], rot[9];
        riderdraw_head_pose(r, pos, rot);
        ASSERT_TRUE(finite(pos, 3) && finite(rot, 9));
        for (int a = 0; a < 3; a++) {
            float l = sqrtf(rot[a] * rot[a] + rot[3 + a] * rot[3 + a] + rot[6 + a] * rot[6 + a]);
            EXPECT_NEAR(l, 1, 1e-4f);
        }
        EXPECT_GT(rot[4], 0.5f) << "head's up axis points up at speed " << speed;
    }
    // Move the torso so its bar point sits 1 ft from the steering's.
    const float *s1 = r->bike.rider_points + BIKE_POINT_SHOULDER,
                *g1 = r->bike.rider_points + BIKE_POINT_GRIP;
    float tl[3] = {0, s1[1], s1[2]}, gl[3] = {0, g1[1], g1[2]}, a[3], b[3];
    world_point(r->rider_bodies[RIDER_TORSO], tl, a);
    world_point(r->rider_bodies[RIDER_STEERING], gl, b);
    float d = dist(a, b);
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_TORSO]);
    float k = 1 - 1 / d; // moves a to 1 ft from b along the line
    dBodySetPosition(r->rider_bodies[RIDER_TORSO], p[0] + (b[0] - a[0]) * k,
                     p[1] + (b[1] - a[1]) * k, p[2] + (b[2] - a[2]) * k);
    EXPECT_NEAR(riderdraw_bar_nearness(r), 0.25f, 1e-4f);
}

TEST(RiderParts, ViewModesShowTheirParts)
{
    const int bike = RIDERDRAW_FRAME | RIDERDRAW_FORK_UPPER | RIDERDRAW_FORK_LOWER |
                     RIDERDRAW_FRONT_WHEEL | RIDERDRAW_PLATES;
    const int rear = RIDERDRAW_SWINGARM | RIDERDRAW_REAR_WHEEL;
    struct {
        int mode, crash, body, fp, head, parts;
    } cases[] = {
        {RIDERDRAW_VIEW_OUTSIDE, 0, 1, 1, 1,
         bike | rear | RIDERDRAW_BODY | RIDERDRAW_HEAD | RIDERDRAW_RIDER_PLATE},
        {RIDERDRAW_VIEW_OUTSIDE, 0, 1, 1, 0, bike | rear | RIDERDRAW_BODY | RIDERDRAW_RIDER_PLATE},
        {RIDERDRAW_VIEW_HIDDEN, 0, 1, 1, 1, bike},
        {RIDERDRAW_VIEW_OWN, 0, 1, 1, 1, bike | RIDERDRAW_FP_BODY},
        {RIDERDRAW_VIEW_OWN, 0, 1, 0, 1, bike | RIDERDRAW_BODY},
        {RIDERDRAW_VIEW_OWN, 300, 1, 1, 1,
         bike | rear | RIDERDRAW_FP_BODY}, // fallen: no longer first person
        {RIDERDRAW_VIEW_OUTSIDE, 0, 0, 0, 1, bike | rear | RIDERDRAW_HEAD},
    };
    for (auto &c : cases)
        EXPECT_EQ(riderdraw_parts(c.mode, c.crash, c.body, c.fp, c.head), c.parts)
            << c.mode << " " << c.crash;
}

// A rider is drawn when a sphere about his bodies, grown by the models'
// reach, meets the view: ahead of the camera, just past the edge of the
// view and just behind the eye he is; behind it, far to the side or beyond
// the far plane he is not.
TEST_F(RiderPose, InViewWhenHisSphereMeetsTheView)
{
    const camera_state kept = current_camera;
    const view_extent view = current_view;
    current_view.half_width = 1.0f, current_view.half_height = 0.75f; // 90 degrees across
    const dReal *f = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    const float bike[3] = {(float)f[0], (float)f[1], (float)f[2]};
    const float ahead[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, behind[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    struct {
        float dx, dz; // eye from the bike's frame body
        const float *rotation;
        int in_view;
    } cases[] = {
        {0, 30, ahead, 1}, {0, 30, behind, 0}, {36, 30, ahead, 1},  {80, 30, ahead, 0},
        {0, -2, ahead, 1}, {0, -20, ahead, 0}, {0, 5100, ahead, 0}, {0, 4990, ahead, 1},
    };
    for (auto &c : cases) {
        const float eye[3] = {bike[0] + c.dx, bike[1] + 3, bike[2] + c.dz};
        memcpy(current_camera.rotation, c.rotation, sizeof current_camera.rotation);
        EXPECT_EQ(riderdraw_in_view(r, eye), c.in_view) << c.dx << " " << c.dz;
    }
    current_camera = kept;
    current_view = view;
}
