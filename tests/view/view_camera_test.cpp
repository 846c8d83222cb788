// Projection extents and cameras: the first-person eye, orbit and chase
// placement, the trackside camera and its controls, the disc height.
#include <math.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "sim/rider.h"
#include "terrain/terrain.h"
#include "view/view.h"

namespace {

TEST(ViewProjection, FieldOfViewOnFourThreeBasis)
{
    const float t55 = tanf(55.0f * (float)M_PI / 180.0f);
    struct {
        double fov;
        float w, h, half_width, half_height;
    } cases[] = {
        {110, 640, 480, t55, 0.75f * t55},                         // exactly 4:3
        {110, 1280, 720, 0.75f * t55 * 16.0f / 9.0f, 0.75f * t55}, // wide keeps the height
        {110, 480, 640, t55, t55 * 640.0f / 480.0f},               // narrow keeps the width
        {90, 800, 600, 1.0f, 0.75f},
        {400, 800, 600, tanf(85.0f * (float)M_PI / 180.0f),
         0.75f * tanf(85.0f * (float)M_PI / 180.0f)},
    };
    for (const auto &c : cases) {
        float hw, hh;
        scene_extents(c.fov, c.w, c.h, &hw, &hh);
        EXPECT_NEAR(hw, c.half_width, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(hh, c.half_height, 1e-4f) << c.w << "x" << c.h;
    }
}

struct CameraBodies : testing::Test {
    dWorldID world;
    rider *r;
    void SetUp() override
    {
        dInitODE2(0);
        world = dWorldCreate();
        r = (rider *)calloc(1, sizeof(rider));
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            r->rider_bodies[i] = dBodyCreate(world);
    }
    void TearDown() override
    {
        free(r);
        dWorldDestroy(world);
        dCloseODE();
    }
};

TEST_F(CameraBodies, FirstPersonEyeOnTorso)
{
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    dBodySetPosition(torso, 10, 2, -3);
    float eye[3], rot[9];
    camera_first_person_eye(torso, 0.5f, 0.0f, eye, rot);
    EXPECT_NEAR(eye[0], 10.0f, 1e-5f);
    EXPECT_NEAR(eye[1], 2.0f + 0.7791915f, 1e-5f);
    EXPECT_NEAR(eye[2], -3.0f - 0.79668475f, 1e-5f);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(rot[i], i % 4 == 0 ? 1.0f : 0.0f);
    // Tilted 30 degrees: the view axis turns downward, x stays.
    camera_first_person_eye(torso, 0.0f, 30.0f, eye, rot);
    EXPECT_NEAR(eye[1], 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(rot[0], 1.0f);
    float view_y = -rot[5]; // y of the view direction (negated third column)
    EXPECT_NEAR(view_y, -sinf(30.0f * (float)M_PI / 180.0f), 1e-5f);
}

TEST_F(CameraBodies, OrbitAndChasePlacement)
{
    terrain_init_flat(current_terrain, 6, 2.0f, 0.0f);
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    dBodySetPosition(frame, 100, 3, 100);
    const float centre[3] = {0, 0, 0};
    struct {
        int local;
        float yaw, vx, vz;
        float want[3];
    } cases[] = {
        {0, 0, 0, 0, {100, 8, 110}}, // orbit: behind along +z, height 5
        {0, (float)M_PI / 2, 0, 0, {110, 8, 100}},
        {1, 0, 0, 0, {100, 8, 110}}, // chase at rest: behind the bike (+z)
        {1, 0, 40, 0, {90, 8, 100}}, // fast: behind the motion
    };
    for (const auto &c : cases) {
        dBodySetLinearVel(frame, c.vx, 0, c.vz);
        float eye[3], rot[9];
        camera_orbit_place(r, c.local, c.yaw, 10, 5, centre, eye, rot);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(eye[i], c.want[i], 1e-3f) << "local " << c.local << " axis " << i;
        // The camera looks at the bike: -z axis points from eye toward it.
        float to[3] = {100 - eye[0], 3 - eye[1], 100 - eye[2]};
        float l = sqrtf(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(-rot[i * 3 + 2], to[i] / l, 1e-4f);
    }
    // Straight above the bike (zero orbit distance): a finite rotation.
    float eye[3], rot[9];
    camera_orbit_place(r, 0, 0, 0, 5, centre, eye, rot);
    for (float v : rot)
        EXPECT_TRUE(isfinite(v));
    terrain_free(current_terrain);
}

TEST(ViewTrackside, RotationIsOrthonormalAndLooksForward)
{
    const float angles[][2] = {{0, 0}, {1.2f, 0.3f}, {-2.5f, -1.0f}, {3.1f, 1.5f}};
    for (const auto &a : angles) {
        float m[9];
        camera_trackside_rotation(a[0], a[1], m);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                float dot = m[0 + i] * m[0 + j] + m[3 + i] * m[3 + j] + m[6 + i] * m[6 + j];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f);
            }
        EXPECT_NEAR(-m[2], sinf(a[0]) * cosf(a[1]), 1e-5f);
        EXPECT_NEAR(-m[5], sinf(a[1]), 1e-5f);
    }
}

TEST(ViewTrackside, ControlsFlyAndStayAboveGround)
{
    terrain_init_flat(current_terrain, 6, 2.0f, 20.0f);
    trackside_camera c = {{50, 21, 50}, 0, -0.5f, 0, 0, 0};
    view_controls k = {0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 256; i++)
        camera_trackside_keys(&c, &k, nullptr);
    EXPECT_GT(c.speed, 0);
    EXPECT_LE(c.speed, 100);
    EXPECT_GT(c.position[2], 50);
    EXPECT_GE(c.position[1], 22.0f - 1e-4f); // 2 ft over the ground
    k.throttle = 0;
    for (int i = 0; i < 1024; i++)
        camera_trackside_keys(&c, &k, nullptr);
    EXPECT_EQ(c.speed, 0); // coasts to a stop without reversing
    terrain_free(current_terrain);
}

TEST(ViewOrbit, ControlsTurnZoomAndClamp)
{
    float yaw = (float)M_PI - 0.001f, dist = 0.26f, height = 5;
    view_controls k = {1, 1, 0, 1, 0, 0};
    camera_orbit_keys(&k, &yaw, &dist, &height);
    EXPECT_LT(yaw, 0); // wrapped past pi
    EXPECT_FLOAT_EQ(dist, 0.25f);
    EXPECT_FLOAT_EQ(height, 5 + 1 / 128.0f);
}

TEST(ViewGround, DiscHeightAveragesTheGround)
{
    terrain_init_flat(current_terrain, 6, 2.0f, 7.0f);
    EXPECT_FLOAT_EQ(ground_disc_height(current_terrain, 60, 60, 10), 7.0f);
    EXPECT_FLOAT_EQ(ground_disc_height(current_terrain, -500, 1e9f, 10), 7.0f); // outside: border
    EXPECT_FLOAT_EQ(ground_disc_height(current_terrain, NAN, 3, 10), 7.0f);
    terrain *t = current_terrain;
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            t->heights[z * t->side + x] = (float)x; // a slope along x, 0.5 ft per ft
    EXPECT_NEAR(ground_disc_height(t, 60, 60, 10), 30.0f, 1e-3f);
    terrain_free(current_terrain);
}

} // namespace
