// Orbit, chase and trackside cameras and the ground height they avoid.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <vector>

#include "game/camera.h"
#include "game/loop.h"
#include "terrain/terrain.h"

namespace {

const float PI = 3.14159265358979f;

// A flat in-memory terrain (side 9, cell size 1) with the given heights by
// column: left of x = 4 at low, from x = 4 on at high.
struct ground {
  terrain *t;
  ground(float low, float high) {
    t = (terrain *)calloc(1, sizeof(terrain));
    terrain_reset(t);
    terrain_init_flat(t, 2, 1.0f, low);
    // The side is known only after terrain_init_flat, so the heights are sized and filled after
    // it. They are stored row by row, with x running fastest.
    std::vector<float> h(t->side * t->side);
    for (int j = 0; j < t->side; j++)
      for (int i = 0; i < t->side; i++)
        h[i + t->side * j] = i < 4 ? low : high;
    terrain_set_heights(t, h.data());
  }
  // terrain_free releases what the terrain holds, free the struct from calloc. A copy of a ground
  // would release both twice, so pass it by reference.
  ~ground() {
    terrain_free(t);
    free(t);
  }
};

control_channel channels(float steer, float throttle, float brake, float shift, float dab) {
  control_channel c = {};
  c.value[CHANNEL_STEER] = steer;
  c.value[CHANNEL_THROTTLE] = throttle;
  c.value[CHANNEL_FRONT_BRAKE] = brake;
  c.value[CHANNEL_SHIFT] = shift;
  c.value[CHANNEL_DAB] = dab;
  return c;
}

TEST(CameraGround, AveragesOverADisc) {
  ground flat(7, 7);
  ASSERT_EQ(flat.t->side, 9);
  // The last two points lie far outside the terrain and the second has a disc that reaches over
  // its edge. All still give 7, so ground beyond the edge must not enter the average as 0.
  const float points[][2] = {{4, 4}, {0.3f, 7.9f}, {-50, 3}, {100, 100}};
  for (const auto &p : points)
    EXPECT_FLOAT_EQ(main_camera_ground_height(flat.t, p[0], p[1], 10), 7) << p[0] << "," << p[1];
  ground step(0, 10);
  EXPECT_FLOAT_EQ(main_camera_ground_height(step.t, 1, 4, 0.5f), 0);
  EXPECT_FLOAT_EQ(main_camera_ground_height(step.t, 7, 4, 0.5f), 10);
  // The disc spans x from 1.5 to 5.5 and so covers both levels; the two before it stay on one side
  // of the step.
  float edge = main_camera_ground_height(step.t, 3.5f, 4, 2);
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 10);
}

TEST(CameraOrbit, KeysTurnZoomAndLift) {
  // Each start value is within one step of its limit. A yaw step of pi / 512 is about 0.006 and
  // passes pi; a zoom step of 1/64 would take 0.26 to 0.244, below the minimum of 0.25.
  float yaw = PI - 0.001f, dist = 0.26f, height = 5;
  control_channel c = channels(1, 1, 0, 1, 0);
  camera_orbit_keys(&c, &yaw, &dist, &height);
  EXPECT_NEAR(yaw, PI - 0.001f + PI / 512 - 2 * PI, 1e-5);  // wrapped past pi
  EXPECT_FLOAT_EQ(dist, 0.25f);
  EXPECT_FLOAT_EQ(height, 5 + 1.0f / 128);
  c = channels(0, 0, 1, 0, 0);
  camera_orbit_keys(&c, &yaw, &dist, &height);
  EXPECT_FLOAT_EQ(dist, 0.25f + 1.0f / 64);
}

TEST(CameraChase, PlacesTheCameraBehindOrAround) {
  const struct {
    int local, rigid;
    float forward[3], velocity[3], yaw;
    float want[3];
  } cases[] = {
    {0, 0, {0, 0, -1}, {0, 0, 0}, 0, {0, 5, 10}},           // orbit at yaw 0
    {0, 0, {0, 0, -1}, {0, 0, 0}, PI / 2, {10, 5, 0}},      // orbit at yaw pi/2
    {1, 1, {0, 0, -1}, {40, 0, 0}, 0, {0, 5, 10}},          // rigid: straight behind
    {1, 0, {0, 0, -1}, {40, 0, 0}, 0, {-10, 5, 0}},         // fast: behind the travel
    {1, 0, {0, 0, -1}, {10, 0, 0}, 0, {0, 5, 10}},          // slow: behind the bike
  };
  const float P[3] = {0, 0, 0};
  for (const auto &c : cases) {
    float C[3], rot[3][3];
    // With a null terrain the pose depends on the bike alone, at distance 10 and height 5. The
    // third and fourth cases differ only in the rigid flag, which decides whether a fast sideways
    // slide swings the camera round behind the travel.
    camera_chase_pose(P, c.forward, c.velocity, c.local, c.rigid, c.yaw, 10, 5, 0, C, rot);
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(C[k], c.want[k], 1e-4) << c.local << c.rigid << " " << k;
    // The view looks from C at P: z points from P to C; the axes are orthonormal.
    float D[3] = {C[0] - P[0], C[1] - P[1], C[2] - P[2]};
    float n = sqrtf(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(rot[2][k], D[k] / n, 1e-5);
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) {
        float dot = rot[a][0] * rot[b][0] + rot[a][1] * rot[b][1] + rot[a][2] * rot[b][2];
        EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-5);
      }
    // The checks above would also pass for a frame turned upside down; this one rules it out.
    EXPECT_GT(rot[1][1], 0);  // y up
  }
  ground high(20, 20);
  float C[3], rot[3][3];
  const float F[3] = {0, 0, -1}, v[3] = {0, 0, 0};
  camera_chase_pose(P, F, v, 1, 0, 0, 10, 5, high.t, C, rot);
  // Ground at 20 plus the camera height of 5, although the bike itself is at 0.
  EXPECT_FLOAT_EQ(C[1], 25);  // clear of the ground
}

TEST(CameraTrackside, RatesAndSpeedAreLimited) {
  trackside_camera c = {};
  control_channel turn = channels(1, 0, 0, 1, 0);
  camera_trackside_keys(&c, &turn, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.yaw_rate, PI / 128);
  // The rate grows by pi / 128 a call and reaches its limit of 3 pi / 8 after 48 calls. The rest
  // of the 1000 push the pitch against its limit and take the yaw round often enough to need
  // wrapping.
  for (int i = 0; i < 1000; i++)
    camera_trackside_keys(&c, &turn, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.yaw_rate, 3 * PI / 8);
  EXPECT_LE(c.pitch, PI / 2);
  EXPECT_GE(c.yaw, -PI);
  EXPECT_LE(c.yaw, PI);

  trackside_camera m = {};
  control_channel go = channels(0, 1, 0, 0, 0), coast = channels(0, 0, 0, 0, 0);
  // 128 calls make one second.
  for (int i = 0; i < 128; i++)
    camera_trackside_keys(&m, &go, 0, 0, 0, 0);
  EXPECT_NEAR(m.speed, 20, 1e-3);  // 80 up, 60 back: 20 ft/s per second
  EXPECT_GT(m.position[2], 0);    // yaw 0 looks along +z
  // Slowing by 60 / 128 a call, a speed of 20 is used up in 43 calls. The last step is larger than
  // what remains, so the speed has to stop at 0 instead of turning negative.
  for (int i = 0; i < 200; i++) {
    camera_trackside_keys(&m, &coast, 0, 0, 0, 0);
    EXPECT_GE(m.speed, 0);
  }
  EXPECT_EQ(m.speed, 0);
}

TEST(CameraTrackside, FollowsTheViewedRiderAndKeepsOffTheGround) {
  trackside_camera c = {};
  control_channel follow = channels(0, 0, 0, 0, 1);
  const float pos[3] = {50, 0, 0}, vel[3] = {0, 0, 0};
  // The turn rate is limited, so the camera needs many calls to settle on the rider. He is at +x,
  // and as yaw 0 looks along +z, that is a yaw of pi / 2.
  for (int i = 0; i < 2000; i++)
    camera_trackside_keys(&c, &follow, pos, vel, 0, 0);
  EXPECT_NEAR(c.yaw, PI / 2, 0.01);
  EXPECT_NEAR(c.pitch, 0, 0.01);

  ground high(20, 20);
  trackside_camera g = {};
  control_channel go = channels(0, 1, 0, 0, 0);
  camera_trackside_keys(&g, &go, 0, 0, 0, high.t);
  // The camera starts at height 0, below ground at 20, and is lifted to 2 above it.
  EXPECT_FLOAT_EQ(g.position[1], 22);
}

TEST(CameraTrackside, RotationLooksAlongTheView) {
  // The third pair turns and tilts at once, which shows errors in the order of the two rotations
  // that the first two pairs cannot.
  const float angles[][2] = {{0, 0}, {PI / 2, 0}, {0.3f, -0.4f}};
  for (const auto &a : angles) {
    trackside_camera c = {};
    c.yaw = a[0];
    c.pitch = a[1];
    float rot[3][3];
    camera_trackside_rotation(&c, rot);
    // The view direction for yaw and pitch: yaw pi / 2 with pitch 0 gives +x. The camera looks
    // along its own negative z axis, hence the minus sign in the check.
    float f[3] = {sinf(a[0]) * cosf(a[1]), sinf(a[1]), cosf(a[0]) * cosf(a[1])};
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(rot[2][k], -f[k], 1e-6);
    // x cross y = z: a right-handed frame.
    EXPECT_NEAR(rot[0][1] * rot[1][2] - rot[0][2] * rot[1][1], rot[2][0], 1e-6);
    EXPECT_NEAR(rot[0][0] * rot[1][1] - rot[0][1] * rot[1][0], rot[2][2], 1e-6);
  }
}

} // namespace
