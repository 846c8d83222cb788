// Roost: emission counts, dirt only from slipping tyres, splashes at rest,
// flight and landing, digging and depositing, fading, the fixed pool.
#include <math.h>

#include <vector>

#include "sim/roost.h"
#include "world_tick_fixture.h"

namespace {

// The largest height change of any sample since before.
float largest_change(const terrain *t, const std::vector<float> &before)
{
    // before must hold side * side samples taken from the same terrain.
    float most = 0;
    for (int i = 0; i < t->side * t->side; i++)
        most = fmaxf(most, fabsf(t->heights[i] - before[i]));
    return most;
}

double height_sum(const terrain *t)
{
    // Summed in double so that rounding over the whole grid stays well under the 1e-4 the digging
    // test allows.
    double s = 0;
    for (int i = 0; i < t->side * t->side; i++)
        s += t->heights[i];
    return s;
}

} // namespace

// One roost type with round numbers and a robot settled on the ground, so that the tests can work
// out counts, alpha and size by hand. Tests change the type through kind().
class Roost : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        roost_type *k = &current_terrain->roost[0][0];
        *k = roost_type{};
        k->kind = 1;
        k->texture = 5;
        k->count = 1;
        k->dig = 1;
        k->slip_threshold = 3;
        k->slow_angle = 0.2f, k->fast_angle = 0.6f;
        k->slow_speed = 10, k->fast_speed = 100;
        k->size = 0.5f, k->grow = 1, k->vscale = 1, k->randomize = 2;
        k->a = 200, k->fade_a = -2;
        billboard b{};
        // Every pool particle gets its own billboard. Index i matches particle i only because the
        // array starts out empty.
        for (int i = 0; i < ROOST_PARTICLES; i++) {
            util_array_append(&current_track.billboards, &b);
            current_track.roost_billboards[i] = i;
        }
        current_track.loaded = 1;
        roost_reset();
        r = add(0, WORLD_KIND_ROBOT, 500, 500);
        for (int i = 0; i < 256; i++)
            world_tick(); // settle on the ground
        // Drops whatever the tyres threw while the bike was settling.
        roost_reset();
    }
    void TearDown() override
    {
        current_track.loaded = 0;
        World::TearDown();
    }
    roost_type *kind() { return &current_terrain->roost[0][0]; }
    rider *r;
};

TEST_F(Roost, EmissionCountFollowsThePercentage)
{
    kind()->kind = 2; // splash: every draw emits at rest
    kind()->count = 10;
    // The percentage counts in thousandths: 10 * 150 / 1000 is 1.5 particles per wheel, so a draw
    // gives 1 or 2 with equal chance.
    roost_config.percentage = 150;
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 400; i++) {
        roost_reset();
        roost_emit_wheel(&r->rear_contact, 0, 0, 0); // n = 0 emits nothing
        ASSERT_EQ(roost_active_count(), 0);
        roost_emit_rider(r, 0);
        int n = roost_active_count() / 2; // both wheels
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 2);
        seen[n]++;
    }
    // 400 even draws have a standard deviation of 10, so 40 leaves four of them and a chance
    // failure is rare.
    EXPECT_NEAR(seen[2], 200, 40);
    for (const roost_particle *p = roost_active_head(); p; p = p->next) {
        EXPECT_TRUE(sim_finite3(p->position));
        EXPECT_TRUE(sim_finite3(p->velocity)) << "a splash at rest has no travel direction";
    }
}

TEST_F(Roost, DirtComesOnlyFromASlippingTyre)
{
    roost_config.percentage = 1000;
    roost_emit_rider(r, 0);
    EXPECT_EQ(roost_active_count(), 0) << "rolling without slip";
    // Negative x is the forward rolling direction. The bike stands still, so the whole rim speed
    // is slip, far above the threshold of 3; the front tyre still has none and adds nothing.
    dBodySetAngularVel(r->rear_contact.body, -60, 0, 0);
    roost_emit_rider(r, 0);
    EXPECT_EQ(roost_active_count(), 1) << "count 1 per tick";
    const roost_particle *p = roost_active_head();
    EXPECT_GT(p->velocity[1], 0) << "thrown up the back of the tyre";
    EXPECT_EQ(current_track.billboards.count, ROOST_PARTICLES);
    billboard *b = (billboard *)util_array_at(&current_track.billboards, p->billboard);
    EXPECT_EQ(b->texture, 5u);
}

TEST_F(Roost, WheelspinInTheWorldTickThrowsDirt)
{
    roost_config.percentage = 1000;
    r->controls.throttle = 1;
    // The peak is kept, not the final count, because particles may land before the second is over.
    int most = 0;
    for (int i = 0; i < 128; i++) {
        world_tick();
        most = std::max(most, roost_active_count());
    }
    EXPECT_GT(most, 0);
}

TEST_F(Roost, ParticlesFlyUntilTheyFallBelowTheGroundAndDigOnlyWithErosion)
{
    struct {
        float erosion;
        int locked;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.erosion + c.locked * 10);
        roost_reset();
        roost_config.erosion = c.erosion;
        current_terrain->deformation_locked = c.locked;
        // Two measures are needed: the sum shows that no soil is gained or lost, but it would also
        // hold if nothing moved, so the copied heights show that some sample really changed.
        double before = height_sum(current_terrain);
        std::vector<float> heights(current_terrain->heights,
                                   current_terrain->heights +
                                       current_terrain->side * current_terrain->side);
        // Starts 1 ft under the ground but moving up, so a landing test on height alone would end
        // the flight on the first update.
        const float below[3] = {500, -1, 500}, up[3] = {4, 20, 0};
        ASSERT_EQ(roost_spawn(below, up, 0.1f, kind()), 1);
        EXPECT_EQ(roost_active_head()->amount, 102);
        int ticks = 0;
        // The cap turns a particle that never lands into a failure instead of a hang.
        while (roost_active_count() > 0 && ticks < 1000) {
            roost_update();
            ticks++;
        }
        EXPECT_GT(ticks, 100) << "kept flying while rising";
        EXPECT_LT(ticks, 1000);
        if (c.erosion != 0 && !c.locked) {
            EXPECT_GT(largest_change(current_terrain, heights), 0.01f);
        }
        double changed = fabs(height_sum(current_terrain) - before);
        if (c.erosion == 0 || c.locked) {
            // Exact equality is right here: without erosion, or on locked terrain, no height may
            // be written at all.
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_NEAR(changed, 0, 1e-4) << "what is dug is dropped";
        }
    }
    // The last row leaves the terrain locked.
    current_terrain->deformation_locked = 0;
}

TEST_F(Roost, AlphaFadesToZeroAndThePoolIsFixed)
{
    // At 1000 ft up nothing can land during the 101 updates, so the particle and its billboard
    // stay in use.
    const float at[3] = {500, 1000, 500}, still[3] = {0, 0, 0};
    ASSERT_EQ(roost_spawn(at, still, 0.05f, kind()), 1);
    billboard *b =
        (billboard *)util_array_at(&current_track.billboards, roost_active_head()->billboard);
    // Alpha starts at 200 and loses 2 an update, reaching 0 after exactly 100; one more update
    // checks that it does not go negative or wrap.
    for (int i = 0; i < 100; i++)
        roost_update();
    EXPECT_EQ(b->a, 0);
    roost_update();
    EXPECT_EQ(b->a, 0) << "stays at 0";
    // Size grows by 1 a second, that is 1/128 an update.
    EXPECT_FLOAT_EQ(b->size, 0.5f + 101.0f / 128);
    // Counts from 1 because the faded particle still holds its place: fading out does not free it.
    for (int i = 1; i < ROOST_PARTICLES; i++)
        ASSERT_EQ(roost_spawn(at, still, 0, kind()), 1);
    // A full pool refuses the new particle instead of replacing an old one.
    EXPECT_EQ(roost_spawn(at, still, 0, kind()), 0);
    const float bad[3] = {NAN, 0, 0};
    // Empties the pool first, so that the refusal below can only come from the NaN.
    roost_reset();
    EXPECT_EQ(roost_spawn(bad, still, 0, kind()), 0) << "nothing non-finite flies";
}
