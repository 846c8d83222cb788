// The statue grid: which buckets a statue enters and the merged candidate
// lists of a rider's search square.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <set>
#include <vector>

#include "terrain/statue_grid.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "tests/support/ts_wiring.h"

namespace {

int fake_shape; // statues only need a non-null shape here
float fixed_radius(const shape *) { return 1.0f; }

} // namespace

class StatueGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // World size 1024: buckets are 96 ft wide from 128 to 896.
        ASSERT_EQ(terrain_init_flat(current_terrain, 7, 4.0f, 0.0f), 1);
        util_array_init(&current_track.statues, sizeof(statue));
        ASSERT_EQ(statue_grid_init(), 1);
        ts_wire({{"track.shape_radius", "the statues carry a stand-in shape, not a loaded one",
                  [](ts_wiring *w) { w->track.shape_radius = fixed_radius; }}});
    }
    void TearDown() override
    {
        statue_grid_free();
        util_array_free(&current_track.statues);
        terrain_free(current_terrain);
    }
    void add(float x, float z, int with_shape)
    {
        statue s;
        memset(&s, 0, sizeof s);
        s.x = x, s.z = z;
        s.shp = with_shape ? (shape *)&fake_shape : nullptr;
        util_array_append(&current_track.statues, &s);
    }
    std::set<int> buckets_of(int i)
    {
        std::set<int> out;
        for (int b = 0; b < STATUE_GRID_BUCKETS; b++) {
            const growable_array *a = statue_grid_bucket(b);
            for (int k = 0; k < a->count; k++)
                if (((int *)a->items)[k] == i)
                    out.insert(b);
        }
        return out;
    }
};

TEST_F(StatueGrid, CoordinatesCoverTheMiddleThreeQuarters)
{
    struct {
        float v;
        int c;
    } cases[] = {
        {-50, 0}, {127, 0},  {128, 0}, {223.9f, 0},   {224.1f, 1},
        {895, 7}, {5000, 7}, {NAN, 0}, {INFINITY, 7}, {-INFINITY, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(statue_grid_coord(c.v), c.c) << c.v;
}

TEST_F(StatueGrid, StatuesEnterEveryBucketTheyTouchAndOnlyWithAShape)
{
    add(224, 500, 1);  // on the boundary of columns 0 and 1
    add(500, 500, 0);  // no shape
    add(-40, 2000, 1); // outside: the corner bucket
    statue_grid_rebuild();
    EXPECT_EQ(buckets_of(0), (std::set<int>{3 * 8 + 0, 3 * 8 + 1}));
    EXPECT_TRUE(buckets_of(1).empty());
    EXPECT_EQ(buckets_of(2), (std::set<int>{7 * 8 + 0}));
    statue_grid_rebuild();
    EXPECT_EQ(statue_grid_bucket(3 * 8 + 0)->count, 1) << "a rebuild starts empty";
    EXPECT_EQ(statue_grid_bucket(64), nullptr);
}

TEST_F(StatueGrid, QueriesMergeBucketsAscendingWithoutDuplicates)
{
    add(224, 500, 1);
    add(210, 500, 1);
    add(300, 510, 1);
    add(800, 800, 1);
    statue_grid_rebuild();
    struct {
        float x, z;
        std::vector<int> want;
    } cases[] = {
        {224, 500, {0, 1, 2}}, // two buckets: statue 0 listed once
        {180, 500, {0, 1}},    // one bucket, its list as it is
        {-500, -500, {}},      // outside: the corner bucket, empty
        {NAN, NAN, {}},        // a blown-up body: bucket 0
        {805, 805, {3}},
    };
    for (auto &c : cases) {
        int n;
        const int *list = statue_grid_query(c.x, c.z, 6, &n);
        std::vector<int> got(list, list + n);
        EXPECT_EQ(got, c.want) << c.x << ", " << c.z;
    }
}
