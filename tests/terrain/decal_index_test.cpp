// The decal bucket grid: sorted buckets, merged queries, border decals,
// removal and rebuilding.
#include <math.h>

#include <gtest/gtest.h>

#include "terrain/decal_index.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"

namespace {

// A terrain of world size 256 (buckets 32 feet wide) with an empty decal
// table; software compositor, clean block flags.
terrain *with_grid()
{
    terrain *t = current_terrain;
    EXPECT_TRUE(terrain_init_flat(t, 6, 2.0f, 0.0f));
    t->render_mode = 1;
    terrain_build_placeholders(t);
    t->block_dirty[0] = 0;
    EXPECT_TRUE(decal_grid_init(t));
    return t;
}

// Adds a decal row (not yet indexed).
void add(terrain *t, float x, float z, float size, float aspect, float angle)
{
    decal d = {};
    d.x = x;
    d.z = z;
    d.size = size;
    d.aspect = aspect;
    d.angle = angle;
    d.sin = sinf(angle);
    d.cos = cosf(angle);
    ASSERT_TRUE(util_array_append(&t->decals, &d));
}

std::vector<int> list(const growable_array *a)
{
    if (!a)
        return {};
    const int *v = (const int *)a->items;
    return std::vector<int>(v, v + a->count);
}

// Decals 0..9 alternately in bucket (1, 1) and straddling (1, 1) / (2, 1).
TEST(DecalIndex, QueriesAreSortedUnions)
{
    terrain *t = with_grid();
    const float small[][2] = {{40, 40}, {63, 40}, {50, 50}, {64, 45}, {33, 60},
                              {63, 60}, {40, 33}, {80, 40}, {45, 45}, {62, 50}};
    for (const auto &p : small)
        add(t, p[0], p[1], 2.0f, 2.0f, 0.0f);
    decal_grid_rebuild(t);
    const struct {
        float x0, z0, x1, z1;
        std::vector<int> want;
    } cases[] = {
        {33, 33, 60, 60, {0, 1, 2, 3, 4, 5, 6, 8, 9}},    // bucket (1, 1)
        {70, 33, 90, 60, {1, 3, 5, 7, 9}},                // bucket (2, 1)
        {33, 33, 90, 60, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // both, merged
        {0, 0, 255, 255, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // every bucket
        {200, 200, 250, 250, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list(decal_query_rect(t, c.x0, c.z0, c.x1, c.z1)), c.want) << c.x0 << "," << c.z0;
}

TEST(DecalIndex, InsertRemoveAndBorders)
{
    terrain *t = with_grid();
    for (int i = 0; i < 10; i++)
        add(t, 10.0f, 10.0f, 4.0f, 1.0f, 0.3f);
    // Bucket 0 holds 2 and 7; inserting 5 keeps it sorted.
    decal_insert(t, 2);
    decal_insert(t, 7);
    decal_insert(t, 5);
    EXPECT_EQ(list(&t->decal_grid[0]), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(t->block_dirty[0] & 1, 1); // the ground under it is flagged
    // Removing one that is not there changes nothing.
    decal_remove(t, 4);
    EXPECT_EQ(list(&t->decal_grid[0]), (std::vector<int>{2, 5, 7}));
    decal_remove(t, 5);
    EXPECT_EQ(list(&t->decal_grid[0]), (std::vector<int>{2, 7}));
    EXPECT_EQ(decal_insert(t, 10), 0);
    // A decal past the terrain's corner goes into the border buckets only.
    terrain *u = with_grid();
    add(u, 250.0f, 300.0f, 40.0f, 3.0f, 0.5f);
    decal_insert(u, 0);
    for (int b = 0; b < 64; b++)
        EXPECT_EQ(u->decal_grid[b].count, b >= 61 ? 1 : 0) << b; // row 7, columns 5..7
    // A table row removed: the rebuild renumbers, removal alone does not.
    add(u, 10.0f, 10.0f, 2.0f, 1.0f, 0.0f);
    decal_insert(u, 1);
    decal_remove(u, 0);
    util_array_remove(&u->decals, 0);
    EXPECT_EQ(list(&u->decal_grid[0]), (std::vector<int>{1}));
    decal_grid_rebuild(u);
    EXPECT_EQ(list(&u->decal_grid[0]), (std::vector<int>{0}));
    EXPECT_EQ(u->decal_grid[63].count, 0);
    terrain_free(u);
}

} // namespace
