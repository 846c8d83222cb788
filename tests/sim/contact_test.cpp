// Contact generation on a flat in-memory terrain and on single triangles.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/rider.h"
#include "sim/sim.h"

namespace {

class Contact : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ASSERT_EQ(terrain_init_flat(current_terrain, 4, 2.0f, 0.0f), 1);
        wheel = dBodyCreate(sim_state.world);
        bike_wheel_mass(wheel, &bike_info_table[0]->front_wheel);
        memset(&w, 0, sizeof w);
        w.body = wheel;
        w.axle[0] = 1;
        w.ring_radius = 0.833333f;
        w.tyre_radius = 0.333333f;
    }
    void TearDown() override
    {
        dJointGroupEmpty(sim_state.contact_group);
        dBodyDestroy(wheel);
    }
    void place(float x, float y, float z) { dBodySetPosition(wheel, x, y, z); }
    dBodyID wheel;
    wheel_contact w;
};

// A shape of one sphere (radius 0.5, at its origin) instanced from its
// template, as the shape loader makes them; not to be copied once made.
struct one_sphere {
    shape templ, s;
    shape_sphere templ_sphere, sphere;
};

void one_sphere_make(one_sphere *o)
{
    *o = one_sphere{};
    o->templ_sphere = {{0, 0, 0}, 0.5f, 1, 2500, 250};
    o->templ.count = 1;
    o->templ.spheres = &o->templ_sphere;
    o->templ.bound_radius = 0.5f;
    o->s = o->templ;
    o->sphere = o->templ_sphere;
    o->s.spheres = &o->sphere;
    o->s.templ = &o->templ;
}

} // namespace

TEST_F(Contact, SoftParametersFollowStiffnessAndDamping)
{
    struct {
        float kp, kd, erp, cfm;
    } cases[] = {
        {1000, 200, 0.037594f, 0.0048120f},
        {25000, 2500, 0.072464f, 0.00037101f},
        {2500, 250, 0.072464f, 0.0037101f},
    };
    for (auto &c : cases) {
        dSurfaceParameters s;
        contact_soft_params(&s, c.kp, c.kd);
        EXPECT_NEAR(s.soft_erp, c.erp, 1e-6) << c.kp;
        EXPECT_NEAR(s.soft_cfm, c.cfm, c.cfm * 1e-4) << c.kp;
    }
}

TEST_F(Contact, LevelWheelTouchesOnlyBelowItsTyre)
{
    float R = w.ring_radius, r = w.tyre_radius;
    struct {
        float lower;
        int touch;
        float depth;
    } cases[] = {
        {0, 0, 0},
        {0.01f, 1, 0.01f},
        {0.2f, 1, 0.2f},
    };
    for (auto &c : cases) {
        place(10.3f, R + r - c.lower, 9.7f);
        EXPECT_EQ(contact_wheel_terrain(current_terrain, &w, 1), c.touch) << c.lower;
        EXPECT_NEAR(w.depth, c.depth, 1e-4) << c.lower;
        if (c.touch) {
            EXPECT_NEAR(w.normal[1], 1, 1e-6);
            EXPECT_NEAR(w.point[1], -c.lower, 1e-4);
            EXPECT_EQ(dBodyGetNumJoints(wheel), 1);
        }
        dJointGroupEmpty(sim_state.contact_group);
    }
}

TEST_F(Contact, SunkenRingReportsTwiceTheRingRadius)
{
    place(10.3f, -2, 9.7f);
    float p[3], n[3], d = 0;
    ASSERT_EQ(contact_wheel_terrain_depth(current_terrain, &w, p, n, &d), 1);
    EXPECT_FLOAT_EQ(d, 2 * w.ring_radius);
    EXPECT_FLOAT_EQ(n[1], 1);
    EXPECT_EQ(contact_wheel_ground_probe(current_terrain, &w, p, n, &d), 1);
}

TEST_F(Contact, TyreMeetsATriangleEdge)
{
    float R = w.ring_radius, r = w.tyre_radius;
    const float tri[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const float c[3] = {0.5f, R + r - 0.05f, -0.3f}, a[3] = {1, 0, 0};
    float p[3], n[3];
    float d = contact_torus_triangle_depth(p, n, c, a, R, r, tri);
    float want = r - (sqrtf(0.09f + c[1] * c[1]) - R);
    EXPECT_NEAR(d, want, 1e-4);
    EXPECT_NEAR(p[0], 0.5f, 1e-3);
    EXPECT_NEAR(p[2], 0, 1e-6);
    EXPECT_LT(n[2], 0); // from the edge toward the ring, which lies at -z
    EXPECT_EQ(contact_torus_triangle_probe(p, n, c, a, R, r, tri), 0);
}

TEST_F(Contact, CirclePointOnTheAxleFallsBackToAFixedDirection)
{
    const float c[3] = {1, 2, 3}, a[3] = {1, 0, 0}, q[3] = {5, 2, 3};
    float out[3];
    contact_circle_point_toward(c, a, 0.5f, q, out);
    float d[3] = {out[0] - c[0], out[1] - c[1], out[2] - c[2]};
    EXPECT_NEAR(sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.5f, 1e-6);
    EXPECT_NEAR(d[0], 0, 1e-6);
}

TEST_F(Contact, TileFrictionIsLinearInSquaredSlip)
{
    terrain *t = current_terrain;
    float *k = t->friction_key[1], *v = t->friction_value[1];
    memset(k, 0, sizeof t->friction_key[1]);
    k[0] = 10, k[1] = 20, v[0] = 1, v[1] = 0.5f;
    struct {
        int tile;
        float s2, mu;
    } cases[] = {
        {0, 0, 1}, {0, 400, 1}, {1, 50, 1}, {1, 250, 0.75f}, {1, 400, 0.5f}, {1, 1e6f, 0.5f},
    };
    for (auto &c : cases)
        EXPECT_NEAR(contact_tile_friction(t, c.tile, c.s2), c.mu, 1e-6) << c.s2;
    float pair[2];
    contact_tile_rolling(t, 0, 0.5f, pair);
    EXPECT_FLOAT_EQ(pair[0], 5);
    EXPECT_FLOAT_EQ(pair[1], 15);
}

TEST_F(Contact, RollingResistanceFadesBelowOneFootPerSecond)
{
    float R = w.ring_radius, r = w.tyre_radius, force[3];
    struct {
        float speed;
    } cases[] = {{0.5f}, {1}, {3}};
    for (auto &c : cases) {
        place(10.3f, R + r - 0.1f, 9.7f);
        dBodySetLinearVel(wheel, 0, 0, -c.speed);
        dBodySetForce(wheel, 0, 0, 0);
        ASSERT_EQ(contact_wheel_terrain(current_terrain, &w, 1), 1);
        const dReal *f = dBodyGetForce(wheel);
        force[&c - cases] = (float)f[2];
        dJointGroupEmpty(sim_state.contact_group);
    }
    EXPECT_GT(force[1], 0); // opposes travel toward -z
    EXPECT_NEAR(force[0], force[1] * 0.5f, 1e-4);
    EXPECT_NEAR(force[2], force[1], 1e-4);
}

TEST_F(Contact, SpherePairsTouchOnlyWhenOverlapping)
{
    shape_sphere a{{0, 0, 0}, 1, 1, 2500, 250}, b{{2, 0, 0}, 1, 0.5f, 25000, 2500};
    EXPECT_EQ(contact_sphere_sphere(&a, nullptr, &b, nullptr, 0, nullptr), 0);
    b.centre[0] = 1.5f;
    EXPECT_EQ(contact_sphere_sphere(&a, nullptr, &b, nullptr, 0, nullptr), 1);
    EXPECT_EQ(dBodyGetNumJoints(wheel), 0);
    contact_record rec;
    dBodySetPosition(wheel, 0, 0, 0);
    EXPECT_EQ(contact_sphere_sphere(&a, wheel, &b, nullptr, 0, &rec), 1);
    EXPECT_EQ(dBodyGetNumJoints(wheel), 1);
    EXPECT_FLOAT_EQ(rec.depth, 0.5f);
    EXPECT_FLOAT_EQ(rec.point[0], 0.75f);
    EXPECT_FLOAT_EQ(rec.normal[0], 1);
    // Direct spring mode pushes with a clamped force instead of a joint.
    dBodySetForce(wheel, 0, 0, 0);
    EXPECT_EQ(contact_sphere_sphere(&a, wheel, &b, nullptr, 1, nullptr), 1);
    EXPECT_EQ(dBodyGetNumJoints(wheel), 1);
    EXPECT_FLOAT_EQ((float)dBodyGetForce(wheel)[0], -1000);
}

TEST_F(Contact, ShapeOnTheGroundAndAgainstAWheel)
{
    // One sphere standing 0.1 deep in the ground.
    one_sphere block;
    one_sphere_make(&block);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float pos[3] = {5, 0.4f, 5};
    EXPECT_EQ(contact_shape_terrain(&block.s, nullptr, pos, id, current_terrain), 1);
    float p[3], n[3], d;
    ASSERT_EQ(contact_sphere_terrain_depth(current_terrain, block.sphere.centre, 0.5f, p, n, &d),
              1);
    EXPECT_NEAR(d, 0.1f, 1e-5);
    EXPECT_NEAR(p[1], -0.1f, 1e-5);

    // A statue sphere under a wheel that is off the ground marks it touching.
    float R = w.ring_radius, r = w.tyre_radius;
    place(5, 10, 5);
    pos[1] = 10 - R - r - 0.4f;
    w.depth = 0;
    EXPECT_EQ(contact_shape_wheel(&block.s, nullptr, pos, id, &w, 0), 1);
    EXPECT_NEAR(w.depth, 0.1f, 1e-4);
    EXPECT_NEAR(w.normal[1], -1, 1e-5); // from the tyre toward the obstacle
    w.depth = 0.05f;                    // a ground contact this tick wins
    EXPECT_EQ(contact_shape_wheel(&block.s, nullptr, pos, id, &w, 0), 1);
    EXPECT_FLOAT_EQ(w.depth, 0.05f);
}

TEST_F(Contact, ALoneRaisedSampleIsFoundAtEveryWindowEdge)
{
    // Flat ground with one sample at (20, 20) raised 1.5 ft: bodies held
    // clear of the flat part still meet the spike from every side, and
    // nothing is found just above it.
    std::vector<float> h((size_t)current_terrain->side * current_terrain->side, 0.0f);
    h[(size_t)10 * current_terrain->side + 10] = 1.5f;
    ASSERT_EQ(terrain_set_heights(current_terrain, h.data()), 1);
    struct {
        shape s;
        shape_sphere sp;
    } templ{}, part{};
    templ.sp = {{0, 0, 1.5f}, 0.5f, 1, 2500, 250}; // off the body origin
    templ.s.count = 1;
    templ.s.spheres = &templ.sp;
    templ.s.bound_radius = 2;
    part = templ;
    part.s.spheres = &part.sp;
    part.s.templ = &templ.s;
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float R = w.ring_radius, r = w.tyre_radius;
    // lift: height of the body's lowest point over the spike's top.
    struct {
        float dx, dz, lift;
        int hit;
    } cases[] = {
        {0.05f, 0.05f, -0.15f, 1}, {0.2f, 0, -0.15f, 1},  {-0.2f, 0, -0.15f, 1},
        {0, 0.2f, -0.15f, 1},      {0, -0.2f, -0.15f, 1}, {0, 0, 0.05f, 0},
    };
    for (auto &c : cases) {
        float p[3], n[3], d = 0;
        float centre[3] = {20 + c.dx, 1.5f + 0.5f + c.lift, 20 + c.dz};
        EXPECT_EQ(contact_sphere_terrain_depth(current_terrain, centre, 0.5f, p, n, &d), c.hit)
            << c.dx << " " << c.dz << " " << c.lift;
        float pos[3] = {centre[0], centre[1], centre[2] - 1.5f};
        EXPECT_EQ(contact_shape_terrain(&part.s, nullptr, pos, id, current_terrain), c.hit);
        place(20 + c.dx, 1.5f + R + r + c.lift, 20 + c.dz);
        EXPECT_EQ(contact_wheel_terrain_depth(current_terrain, &w, p, n, &d), c.hit);
    }
    // A sphere beside the spike meets its slopes with the spike on the first
    // or last sample row or column of its window.
    const float side[4][2] = {{0.55f, 0}, {-0.55f, 0}, {0, 0.55f}, {0, -0.55f}};
    for (auto &o : side) {
        float p[3], n[3], d = 0, centre[3] = {20 + o[0], 1.5f, 20 + o[1]};
        EXPECT_EQ(contact_sphere_terrain_depth(current_terrain, centre, 0.5f, p, n, &d), 1)
            << o[0] << " " << o[1];
    }
}

// Bodies far off the terrain or not finite (a damaged track's start gate, a
// bike thrown away by damaged frictions) find no ground and end the search
// at once; one a little beyond the edge still meets the edge drawn out flat.
TEST_F(Contact, GroundSearchesEndForBodiesFarOffOrNotFinite)
{
    float R = w.ring_radius, r = w.tyre_radius, inf = INFINITY, nan = NAN;
    struct {
        float x, y, z;
        int touch;
    } cases[] =
        {
            {1e38f, -5, 10, 0},        {1e31f, -1e31f, 1e31f, 0}, {-1e9f, -1e9f, 10, 0},
            {nan, 0, 10, 0},           {10, 0, -inf, 0},          {10, nan, 10, 0},
            {40, R + r - 0.1f, 10, 1}, // the terrain ends at 32 ft
        };
    one_sphere part;
    one_sphere_make(&part);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (auto &c : cases) {
        place(c.x, c.y, c.z);
        EXPECT_EQ(contact_wheel_terrain(current_terrain, &w, 1), c.touch) << c.x << " " << c.y;
        float p[3], n[3], d = 0, centre[3] = {c.x, c.y - R - r + 0.5f, c.z};
        EXPECT_EQ(contact_sphere_terrain_depth(current_terrain, centre, 0.5f, p, n, &d), c.touch)
            << c.x << " " << c.y;
        float pos[3] = {centre[0], centre[1], centre[2]};
        EXPECT_EQ(contact_shape_terrain(&part.s, nullptr, pos, id, current_terrain), c.touch)
            << c.x << " " << c.y;
        dJointGroupEmpty(sim_state.contact_group);
    }
}
