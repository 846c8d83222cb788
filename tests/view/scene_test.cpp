// Scene pieces without GL: billboard order and batching, rider fades,
// flaggers, statue culling and viewer-facing turns.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "sim/rider.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "view/scene.h"
#include "view/statue_draw.h"
#include "view_fixture.h"

namespace {

// Camera looking along -z (rotation identity) from the origin.
const float EYE[3] = {0, 5, 0};
// The third column (elements 2, 5 and 8) is the camera's backward axis, here +z.
const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Tests compare billboard indices, not positions. The reserved entries take the first
// TRACK_ROOST_BILLBOARDS indices, so whatever add() appends is numbered after them.
struct SceneBillboards : testing::Test {
    void SetUp() override
    {
        util_array_init(&current_track.billboards, sizeof(billboard));
        // The roost billboards come first; leave them empty (texture 0).
        for (int i = 0; i < TRACK_ROOST_BILLBOARDS; i++)
            util_array_append(&current_track.billboards, nullptr);
    }
    void TearDown() override { util_array_free(&current_track.billboards); }
    int add(float x, float z, unsigned int tex, float size = 1, float aspect = 1)
    {
        // The height stays 0, which is 5 below the eye.
        billboard b = {};
        b.x = x, b.z = z, b.size = size, b.aspect = aspect, b.texture = tex;
        b.r = b.g = b.b = b.a = 255;
        util_array_append(&current_track.billboards, &b);
        return current_track.billboards.count - 1;
    }
    // The output has room for every billboard, the most a sort without repeats can return, and is
    // then cut to the count reported. A lookahead of 1 leaves plain depth order, while 8 lets a
    // later billboard move up to join one with its texture.
    std::vector<int> sorted(int lookahead, const float *rot = IDENTITY)
    {
        std::vector<int> out(current_track.billboards.count);
        int n = scene_sort_billboards(EYE, rot, lookahead, out.data(), (int)out.size());
        out.resize(n);
        return out;
    }
};

TEST_F(SceneBillboards, FarthestFirstAndOnlyInFront)
{
    int near = add(0, -5, 1), far = add(0, -50, 1), behind = add(0, 10, 1), mid = add(0, -20, 1);
    // At depth 30 this would fall between far and mid, so only its zero texture keeps it out.
    int hidden = add(0, -30, 0);
    (void)behind;
    (void)hidden;
    std::vector<int> want = {far, mid, near};
    EXPECT_EQ(sorted(1), want);
}

TEST_F(SceneBillboards, StraightDownDrawsNone)
{
    // The board is 5 below the eye and therefore in front of a camera looking down. A depth test
    // alone would keep it, so the empty result has to come from the vertical view.
    add(0, -5, 1);
    const float down[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0}; // backward axis = +y
    EXPECT_TRUE(sorted(8, down).empty());
}

TEST_F(SceneBillboards, SameTextureBatchedWhenNothingOverlaps)
{
    // Texture 7 at the far left and again five places on, the others spread
    // to the right so that none overlaps the second 7 on screen.
    int a = add(-40, -60, 7);
    // Depths fall from 60 to 35 in steps of 5, so creation order is also depth order. Sideways
    // offset over depth gives about -0.67 for a, 0.18 to 1.0 for the four others and -0.86 for c,
    // which is why c can be drawn before them without changing the picture.
    int b1 = add(10, -55, 2), b2 = add(20, -50, 3), b3 = add(30, -45, 4), b4 = add(40, -40, 5);
    int c = add(-30, -35, 7);
    std::vector<int> spread = {a, b1, b2, b3, b4, c};
    EXPECT_EQ(sorted(1), spread);
    std::vector<int> batched = {a, c, b1, b2, b3, b4};
    EXPECT_EQ(sorted(8), batched);
}

TEST_F(SceneBillboards, OverlappingBillboardKeepsOrder)
{
    // The large middle board lies straight between the two that share texture 7. Drawing l early
    // to batch it with a would let the farther m paint over it.
    int a = add(0, -60, 7), m = add(0, -50, 2, 10, 2), l = add(0, -40, 7);
    std::vector<int> want = {a, m, l};
    EXPECT_EQ(sorted(8), want);
}

struct SceneRiders : testing::Test {
    dWorldID world;
    rider *r[3];
    void SetUp() override
    {
        dInitODE2(0);
        world = dWorldCreate();
        clear_world();
        world_state.own_slot = -1;
        for (int i = 0; i < 3; i++) {
            // These riders are zeroed memory with just a frame body, so code tested with this
            // fixture must not need any other part of them.
            r[i] = (rider *)calloc(1, sizeof(rider));
            r[i]->rider_bodies[RIDER_FRAME] = dBodyCreate(world);
            world_state.slot_riders[i] = r[i];
        }
        scene_config.ghost_fade_distance = 10;
    }
    void TearDown() override
    {
        // The bodies belong to the ODE world and go with dWorldDestroy, so only the rider memory
        // is freed here.
        for (rider *x : r)
            free(x);
        clear_world();
        dWorldDestroy(world);
        dCloseODE();
    }
};

TEST_F(SceneRiders, GhostFadesNearThePlayer)
{
    world_state.slot_kinds[0] = 0; // the player
    world_state.slot_kinds[1] = 1; // a ghost
    world_state.slot_kinds[2] = 2; // a robot: never faded
    struct {
        // The ghost is gone up to half the fade distance, then returns linearly: at 7.5 of 10 it
        // is (7.5 - 5) / 5 = 0.5. From 10 on it stays at 1.
        float distance, want;
    } cases[] = {{0, 0}, {5, 0}, {7.5f, 0.5f}, {10, 1}, {40, 1}};
    for (const auto &c : cases) {
        // The player's body is never moved from the origin, so the x coordinate is the distance
        // between the two.
        dBodySetPosition(r[1]->rider_bodies[RIDER_FRAME], c.distance, 0, 0);
        dBodySetPosition(r[2]->rider_bodies[RIDER_FRAME], 0.1f, 0, 0);
        float fade[TRACK_SLOTS];
        scene_rider_fades(fade);
        EXPECT_NEAR(fade[1], c.want, 1e-5f) << "distance " << c.distance;
        EXPECT_EQ(fade[0], 1);
        EXPECT_EQ(fade[2], 1);
    }
    scene_config.ghost_fade_distance = 0; // no distance: no division, no fade
    float fade[TRACK_SLOTS];
    scene_rider_fades(fade);
    EXPECT_EQ(fade[1], 1);
}

TEST_F(SceneRiders, StaleRemoteRiderHidden)
{
    world_state.online = 1;
    world_state.own_slot = 0;
    sim_state.tick = 1000;
    world_state.slot_kinds[1] = 1;
    world_state.slot_kinds[2] = 1;
    // At 128 ticks a second, an age of 128 already hides the rider and 127 does not. All bodies
    // still share the origin, so the 1 expected for slot 2 also shows that closeness does not fade
    // an online rider.
    world_state.last_state_tick[1] = 1000 - 128; // a second old
    world_state.last_state_tick[2] = 1000 - 127;
    float fade[TRACK_SLOTS];
    scene_rider_fades(fade);
    EXPECT_EQ(fade[1], 0);
    EXPECT_EQ(fade[2], 1);
}

TEST(Flaggers, StartFlaggerShowsBoardAndWalks)
{
    terrain_init_flat(current_terrain, 6, 2.0f, 3.0f);
    util_array_init(&current_track.billboards, sizeof(billboard));
    util_array_append(&current_track.billboards, nullptr);
    start_flagger &s = current_track.start_flag;
    s.billboard = 0;
    for (int i = 0; i < 5; i++)
        s.textures[i] = 100 + i;
    const float a[3] = {10, 1, 10}, b[3] = {30, 1, 10};
    memcpy(s.point_a, a, sizeof a);
    memcpy(s.point_b, b, sizeof b);
    s.walk_time = 2;
    // A negative index means no finish flagger. Zero would make it share the start flagger's only
    // billboard.
    current_track.finish_flag.billboard = -1;
    current_track.first_lap_count = 3;
    // This is 5 seconds at 128 ticks a second, the moment from which the cases below count.
    scene_world.start_board_tick = 640;
    struct {
        float seconds;
        unsigned int texture;
        // The walk from x 10 to x 30 takes 2 seconds. Being half way at 7 s and done at 8 s puts
        // its start at 6 s, one second after the board time. Later times stay at the end point.
        float x;
    } cases[] = {{0, 100, 10}, {5.05f, 100, 10}, {5.2f, 101, 10}, {5.5f, 102, 10},
                 {7, 103, 20}, {8, 104, 30},     {60, 104, 30}};
    for (const auto &c : cases) {
        sim_state.tick = (int)lroundf(c.seconds * 128);
        scene_update_flaggers();
        const billboard *bb = (const billboard *)util_array_at(&current_track.billboards, 0);
        EXPECT_EQ(bb->texture, c.texture) << c.seconds << " s";
        EXPECT_NEAR(bb->x, c.x, 1e-3f) << c.seconds << " s";
        // The height is the flat ground at 3 plus the 1 given in the walk points.
        EXPECT_NEAR(bb->y, 4.0f, 1e-4f);
    }
    // Without timing gates nothing changes.
    current_track.first_lap_count = current_track.normal_lap_count = 0;
    billboard *bb = (billboard *)util_array_at(&current_track.billboards, 0);
    // The marker value 55 is none of the flagger's textures. At tick 0 an update would write 100,
    // so its survival proves the billboard was left alone.
    bb->texture = 55;
    sim_state.tick = 0;
    scene_update_flaggers();
    EXPECT_EQ(bb->texture, 55u);
    util_array_free(&current_track.billboards);
    memset(&current_track.start_flag, 0, sizeof current_track.start_flag);
    clear_world();
    terrain_free(current_terrain);
}

// A track with 3 first-lap and 4 normal-lap gates, a finish flagger on
// billboard 0 and a corner flagger on billboard 1 watching checkpoint 5.
struct SceneFlags : testing::Test {
    rider *leader = nullptr;
    void SetUp() override
    {
        util_array_init(&current_track.billboards, sizeof(billboard));
        util_array_init(&current_track.flaggers, sizeof(flagger));
        util_array_append(&current_track.billboards, nullptr);
        util_array_append(&current_track.billboards, nullptr);
        current_track.start_flag.billboard = -1;
        current_track.finish_flag.billboard = 0;
        for (int i = 0; i < 4; i++)
            current_track.finish_flag.textures[i] = 10 + i;
        // The flagger uses billboard 1, with texture 20 at rest and 21 as the warning. The -1
        // entries are unused checkpoint places.
        flagger f = {1, 20, 21, {5, -1, -1, -1}};
        util_array_append(&current_track.flaggers, &f);
        current_track.first_lap_count = 3;
        current_track.normal_lap_count = 4;
        current_track.checkpoint_count = 8;
        // Entries 0 to 2 are the first lap and 3 to 6 the normal lap, which repeats.
        const int laps[] = {0, 1, 2, 3, 4, TRACK_UNCOUNTED_GATE + 5, 6};
        memcpy(current_track.laps, laps, sizeof laps);
        clear_world();
        leader = (rider *)calloc(1, sizeof(rider));
        // The leader is found through standings[0], which holds slot 4, so both assignments must
        // agree.
        world_state.slot_riders[4] = leader;
        scene_world.standings[0] = 4;
        scene_world.standings_count = 1;
        scene_world.half_way_lap = 1;
        scene_world.final_lap = 3;
    }
    void TearDown() override
    {
        free(leader);
        util_array_free(&current_track.billboards);
        util_array_free(&current_track.flaggers);
        memset(&current_track.finish_flag, 0, sizeof current_track.finish_flag);
        current_track.first_lap_count = current_track.normal_lap_count = 0;
        current_track.checkpoint_count = 0;
        clear_world();
    }
    unsigned int shown(int i)
    {
        return ((billboard *)util_array_at(&current_track.billboards, i))->texture;
    }
};

TEST_F(SceneFlags, FinishFlaggerFollowsLeaderLaps)
{
    struct {
        int gates;
        // The texture changes one gate before each lap's last is passed: at 2 of the 3 first-lap
        // gates, then every 4 more, at 6 and 10. After that it stays at the last one.
        unsigned int texture;
    } cases[] = {{0, 10}, {1, 10}, {2, 11}, {6, 12}, {10, 13}, {50, 13}};
    for (const auto &c : cases) {
        leader->gates_passed = c.gates;
        scene_update_flaggers();
        EXPECT_EQ(shown(0), c.texture) << c.gates << " gates";
    }
}

TEST_F(SceneFlags, CornerFlaggerWarnsOfSpoiledRun)
{
    struct {
        int gates, spoiled;
        unsigned int texture;
    } cases[] = {
        {5, 1, 21},  // heading for lap entry 5: the uncounted gate 5
        {9, 1, 21},  // the same entry a lap later
        {5, 0, 20},  // a clean run warns nobody
        {4, 1, 20},  // heading for gate 4
        {-3, 1, 20}, // nonsense counts are ignored
    };
    for (const auto &c : cases) {
        leader->gates_passed = c.gates;
        leader->run_spoiled = c.spoiled;
        scene_update_flaggers();
        EXPECT_EQ(shown(1), c.texture) << c.gates << " gates";
        EXPECT_EQ(current_track.checkpoints[5].flag, c.texture == 21 ? 1 : 0);
    }
    // No normal lap: nothing to divide by, the first lap still works.
    current_track.normal_lap_count = 0;
    // The run is still spoiled from the last case, and 40 gates lie well beyond the first lap, so
    // this reaches the place where the normal lap's length would be the divisor.
    leader->gates_passed = 40;
    scene_update_flaggers();
    EXPECT_EQ(shown(1), 20u);
}

TEST(Statues, ModelDetailCullsFarStatues)
{
    statue s = {};
    const float eye[3] = {0, 0, 0};
    struct {
        float distance, detail;
        // At detail 5 the limit lies between 499 and 501. Detail 50 keeps a statue a million away,
        // and detail 0 culls even one at distance 1.
        int culled;
    } cases[] = {{499, 5, 0}, {501, 5, 1}, {501, 11, 0}, {1e6f, 50, 0}, {1, 0, 1}};
    for (const auto &c : cases) {
        s.x = c.distance;
        EXPECT_EQ(statue_culled(&s, eye, c.detail), c.culled) << c.distance << " at " << c.detail;
    }
}

TEST(Statues, CutOutTurnsToDistantViewer)
{
    statue s = {};
    s.facing = 16; // 2^4
    memcpy(s.orientation, IDENTITY, sizeof IDENTITY);
    const float far_east[3] = {100, 0, 0};
    EXPECT_EQ(statue_face_viewer(&s, far_east, 0, 1), 1);
    // Its backward axis (third column) now points at the viewer.
    EXPECT_NEAR(s.orientation[2], 1, 1e-6f);
    EXPECT_NEAR(s.orientation[8], 0, 1e-6f);
    float kept[9];
    memcpy(kept, s.orientation, sizeof kept);
    const float above[3] = {0, 100, 0}; // straight above: nothing to face, no NaN
    // A return of 0 means no turn was made, and the orientation must then stay the same to the
    // byte.
    EXPECT_EQ(statue_face_viewer(&s, above, 0, 1), 0);
    EXPECT_EQ(memcmp(kept, s.orientation, sizeof kept), 0);
    const float close[3] = {3, 0, 0}; // within the facing distance: keeps its turn
    EXPECT_EQ(statue_face_viewer(&s, close, 0, 1), 0);
    // A zero facing value marks a statue that does not turn, even for the viewer that turned the
    // first one.
    statue plain = {};
    EXPECT_EQ(statue_face_viewer(&plain, far_east, 0, 1), 0);
}

} // namespace
