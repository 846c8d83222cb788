// The world the builder makes around each course: the terrain reaches well
// beyond everything of the course, the land rises to steep hills along the
// border, and a bike ridden flat out at them gets nowhere near their top. So
// from anywhere a bike can get the whole border stands far above the eye, and
// the world's edge never shows: hills against the sky in every direction.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "tests/tools/db_race_fixture.h"

namespace {

// Feet between the border and anything of the course.
const float kMargin = 150;
// Feet the whole border stands above the highest point of the course.
const float kRimAbove = 150;

struct place {
    float x, z, reach; // reach: how far the thing extends around (x, z)
};

// Where the course is: the start positions, the timing gates (out to their
// radius), every statue and every flagger.
std::vector<place> course_places(void)
{
    const track_state &t = current_track;
    std::vector<place> p;
    for (int i = 0; i < t.start_gate_count; i++)
        p.push_back({t.start_gates[i].x, t.start_gates[i].z, 0});
    for (int i = 0; i < t.checkpoint_count; i++)
        p.push_back(
            {t.checkpoints[i].post_a[0], t.checkpoints[i].post_a[2], t.checkpoints[i].radius});
    for (int i = 0; i < t.statues.count; i++) {
        const statue *s = (const statue *)util_array_at(&t.statues, i);
        p.push_back({s->x, s->z, 0});
    }
    for (int i = TRACK_ROOST_BILLBOARDS; i < t.first_file_billboard; i++) {
        const billboard *b = (const billboard *)util_array_at(&t.billboards, i);
        p.push_back({b->x, b->z, 0});
    }
    return p;
}

float to_border(float x, float z)
{
    float w = current_terrain->world_size;
    return fminf(fminf(x, w - x), fminf(z, w - z));
}

float height(float x, float z) { return terrain_height_at(current_terrain, x, z); }

// The lowest point of the border.
float lowest_border(void)
{
    float w = current_terrain->world_size, low = 1e30f;
    for (float s = 0; s <= w; s += current_terrain->cell_size)
        low =
            fminf(low, fminf(fminf(height(s, 0), height(s, w)), fminf(height(0, s), height(w, s))));
    return low;
}

int no_gate(int) { return GATE_EMPTY; }
int player_on_first(int g) { return g == 0 ? GATE_HUMAN : GATE_EMPTY; }

} // namespace

class WorldEdge : public BuiltRace {};

TEST_F(WorldEdge, TheTerrainReachesWellBeyondTheCourse)
{
    for (const char *track : db_built_tracks) {
        race_on(track, no_gate);
        std::vector<place> course = course_places();
        ASSERT_GT(course.size(), 10u) << track;
        for (const place &p : course)
            EXPECT_GE(to_border(p.x, p.z) - p.reach, kMargin)
                << track << ": something of the course at " << p.x << " " << p.z;
    }
}

// Along the whole border the ground stands high above the course; away from
// the corners (where the hills of two sides meet) it rises ever more steeply
// over the last 150 ft toward the border.
TEST_F(WorldEdge, TheLandRisesToHillsAlongTheBorder)
{
    for (const char *track : db_built_tracks) {
        race_on(track, no_gate);
        float highest = -1e30f;
        for (const place &p : course_places())
            highest = fmaxf(highest, height(p.x, p.z));
        EXPECT_GE(lowest_border(), highest + kRimAbove) << track;
        float w = current_terrain->world_size;
        int flat = 0;
        for (float s = 200; s <= w - 200; s += 4 * current_terrain->cell_size) {
            // From each side's point (x, z) inward along (dx, dz).
            const float sides[4][4] = {{s, 0, 0, 1}, {s, w, 0, -1}, {0, s, 1, 0}, {w, s, -1, 0}};
            for (const auto &b : sides) {
                float h[4];
                for (int k = 0; k < 4; k++)
                    h[k] = height(b[0] + b[2] * 50 * k, b[1] + b[3] * 50 * k);
                flat += !(h[0] - h[1] > h[1] - h[2] && h[1] - h[2] > h[2] - h[3] && h[2] > h[3]);
            }
        }
        EXPECT_EQ(flat, 0) << track << ": border points whose land does not steepen toward them";
    }
}

// The player's bike sent at 100 ft/s (faster than anyone gets on these
// courses) straight at the hills, under full throttle for 15 s, from the
// outermost reach of the course on every side and into every corner: it
// stays well away from the border, and every eye of it (the chase camera is
// at most some 25 ft above the bike on a slope) stays far below the border's
// lowest point.
TEST_F(WorldEdge, NoBikeRiddenAtTheHillsClimbsNearTheirTop)
{
    for (const char *track : db_built_tracks) {
        race_on(track, player_on_first);
        rider *r = world_state.slot_riders[0];
        ASSERT_NE(r, nullptr) << track;
        float w = current_terrain->world_size, from = w;
        for (const place &p : course_places())
            from = fminf(from, to_border(p.x, p.z) - p.reach);
        struct ride {
            float x, z, dx, dz;
        };
        std::vector<ride> rides;
        for (int k = 1; k <= 3; k++) {
            float t = w * 0.25f * (float)k;
            rides.push_back({from, t, -1, 0});
            rides.push_back({w - from, t, 1, 0});
            rides.push_back({t, from, 0, -1});
            rides.push_back({t, w - from, 0, 1});
        }
        for (int c = 0; c < 4; c++) {
            float sx = c & 1 ? 1.0f : -1.0f, sz = c & 2 ? 1.0f : -1.0f;
            rides.push_back({w / 2 + sx * (w / 2 - from), w / 2 + sz * (w / 2 - from),
                             sx * 0.70710678f, sz * 0.70710678f});
        }
        float low = lowest_border(), nearest = w, top = -1e30f;
        for (const ride &d : rides) {
            float heading = atan2f(-d.dx, -d.dz), y = height(d.x, d.z);
            do {
                rider_reset_pose(r);
                rider_rotate(r, 0, 1, 0, heading);
                rider_translate(r, d.x, y, d.z);
                y += 0.25f;
            } while (rider_collide_terrain(r, current_terrain));
            dJointGroupEmpty(sim_state.contact_group);
            for (int i = 0; i < RIDER_BODY_COUNT; i++)
                dBodySetLinearVel(r->rider_bodies[i], 100 * d.dx, 0, 100 * d.dz);
            for (int t = 0; t < 15 * 128; t++) {
                rider_set_throttle(r, 1);
                world_tick();
                const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
                nearest = fminf(nearest, to_border((float)p[0], (float)p[2]));
                top = fmaxf(top, (float)p[1]);
            }
        }
        EXPECT_GT(nearest, 30) << track << ": ft from the border";
        EXPECT_LT(top + 25, low - 100) << track << ": the highest eye against the lowest border";
    }
}
