// Terrain level of detail: thresholds from the budgeted pass, and the mesh
// the drawing emits (captured fan by fan, without GL).
#include <math.h>
#include <stdlib.h>

#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/terrain_lod.h"

namespace {

// A terrain record of its own (the record is large: heap, zeroed).
terrain *make_terrain(int n, float c, int bumpy)
{
    // The caller owns the record and hands it to drop_terrain, because terrain_free and the free
    // of the record itself are two separate steps.
    terrain *t = (terrain *)calloc(1, sizeof(terrain));
    terrain_reset(t);
    EXPECT_EQ(terrain_init_flat(t, n, c, 10.0f), 1);
    t->error_scale = 0.02f;
    if (bumpy) {
        // Heights go in row by row, z * side + x. The slow waves give broad hills and the modulo
        // term adds steps of 0 to 12, so neighbouring samples differ sharply and nodes get unequal
        // thresholds.
        std::vector<float> h((size_t)t->side * t->side);
        for (int z = 0; z < t->side; z++)
            for (int x = 0; x < t->side; x++)
                h[(size_t)z * t->side + x] = 20.0f * sinf(x * 0.07f) * cosf(z * 0.05f) +
                                             3.0f * (float)((x * 7 + z * 13) % 5);
        terrain_set_heights(t, h.data());
    }
    return t;
}

void drop_terrain(terrain *t)
{
    terrain_free(t);
    free(t);
}

// Index of the first node of level d in node_thresholds: level k holds 4^k nodes, so the levels
// before d hold (4^d - 1) / 3. That gives 0, 1, 5 for levels 0, 1, 2 and 1365 for level 6.
int level_base(int d) { return (int)(((1LL << (2 * d)) - 1) / 3); }

TEST(TerrainLod, BudgetedPassMatchesOneUnboundedPass)
{
    terrain *whole = make_terrain(6, 2.0f, 1), *parts = make_terrain(6, 2.0f, 1);
    ASSERT_EQ(terrain_lod_precompute(whole, 0x7fffffff), 1);
    int calls = 0;
    // A return of 0 means work is left, so calls counts the unfinished rounds and not the last
    // one.
    while (!terrain_lod_precompute(parts, TERRAIN_LOD_BUDGET))
        calls++;
    EXPECT_GT(calls, 10); // the pass really was split
    int nodes = terrain_node_count(whole);
    // The comparison is exact, not near: where the budget cuts the pass must not change a single
    // bit of the result.
    for (int i = 0; i < nodes; i++)
        ASSERT_EQ(whole->node_thresholds[i], parts->node_thresholds[i]) << "node " << i;
    // Up to date now: nothing more to do, even with no budget.
    EXPECT_EQ(terrain_lod_precompute(parts, 0), 1);
    drop_terrain(whole);
    drop_terrain(parts);
}

TEST(TerrainLod, EditStartsNewPassAndOldThresholdsStayInUse)
{
    // Flat ground gives equal thresholds within a level, so the value read from node (0, 0) also
    // serves as the old value of node (2, 2).
    terrain *t = make_terrain(6, 2.0f, 0);
    ASSERT_EQ(terrain_lod_precompute(t, 0x7fffffff), 1);
    int last = level_base(6);
    float flat = t->node_thresholds[last];
    t->heights[5 * t->side + 5] += 50.0f; // inside level-6 node (2, 2)
    // The pass learns of a direct write to heights through this counter; without the increment the
    // finished thresholds would still count as up to date.
    t->heights_generation++;
    EXPECT_EQ(terrain_lod_precompute(t, 100), 0);
    EXPECT_EQ(t->node_thresholds[last + 2 * 64 + 2], flat); // still the old array
    while (!terrain_lod_precompute(t, TERRAIN_LOD_BUDGET)) {
    }
    // Level 6 has 64 nodes a side, so node (2, 2) is entry 1365 + 130 = 1495. It covers samples 4
    // to 6 and the raised sample 5 is its middle. Node (0, 0) ends at sample 2 and must keep its
    // value.
    EXPECT_GT(t->node_thresholds[last + 2 * 64 + 2], flat);
    EXPECT_EQ(t->node_thresholds[last], flat);
    drop_terrain(t);
}

TEST(TerrainLod, FlatThresholdsFollowNodeSize)
{
    terrain *t = make_terrain(6, 2.0f, 0);
    ASSERT_EQ(terrain_lod_precompute(t, 0x7fffffff), 1);
    for (int d = 0; d <= 6; d++) {
        // Half the diagonal of a level-d node. With a 256 ft terrain a level-6 node is 4 ft wide,
        // w is about 2.83 and the threshold, a squared distance, is 8.
        float w = t->world_size * ldexpf(1.0f, -d) * 0.70710677f;
        // Node (k, k) with k = 2^d / 2, in the middle of its level: at level 6 k is 32, so 32 * 65
        // = 2080 = 32 * 64 + 32. At level 0 it is the root.
        float got = t->node_thresholds[level_base(d) + ((1 << d) >> 1) * ((1 << d) + 1)];
        // The finest level must hit the size bound exactly; for coarser levels the bound is
        // checked as a minimum.
        if (d == 6)
            EXPECT_FLOAT_EQ(got, w * w);
        else
            EXPECT_GE(got, w * w);
    }
    drop_terrain(t);
}

TEST(TerrainLod, BadErrorScaleGivesFiniteThresholds)
{
    // Zero, negative, NaN and infinite scales are run over bumpy ground, so that the scale meets
    // height errors that are not zero.
    static const float scales[] = {0.0f, -1.0f, NAN, INFINITY};
    for (float e : scales) {
        terrain *t = make_terrain(6, 2.0f, 1);
        t->error_scale = e;
        ASSERT_EQ(terrain_lod_precompute(t, 0x7fffffff), 1);
        for (int i = 0; i < terrain_node_count(t); i++)
            ASSERT_TRUE(isfinite(t->node_thresholds[i])) << "scale " << e << " node " << i;
        drop_terrain(t);
    }
}

// --- the emitted mesh ---

struct capture {
    std::vector<terrain_fan> fans;
};

// Copies the fan record into the capture that the hook context points at, so the test can inspect
// the mesh after the draw returns.
void keep_fan(void *ctx, const terrain_fan *f) { ((capture *)ctx)->fans.push_back(*f); }

capture draw_from(terrain *t, float x, float y, float z, const float view[3])
{
    capture cap;
    terrain_fan_hook = keep_fan;
    terrain_fan_hook_ctx = &cap;
    t->camera_pos[0] = x;
    t->camera_pos[1] = y;
    t->camera_pos[2] = z;
    for (int i = 0; i < 3; i++)
        t->view_dir[i] = view[i];
    EXPECT_EQ(terrain_draw(t), 1);
    // The context is the address of the local cap, so the hook must be cleared before returning or
    // a later draw would write into a dead object.
    terrain_fan_hook = nullptr;
    return cap;
}

typedef std::pair<int, int> sample;
// Endpoints are stored smaller first, so two triangles that run along an edge in opposite
// directions find the same key.
typedef std::pair<sample, sample> edge;

// Checks that the fans tile the whole grid without cracks: every edge
// inside the grid is shared by exactly two triangles, whose node levels
// differ by at most one, and the areas add up to the grid.
void expect_closed_mesh(const terrain *t, const capture &cap)
{
    std::map<edge, std::vector<int>> edges;
    // Twice the area, which keeps the sum in whole numbers: a triangle's cross product is twice
    // its area.
    long area2 = 0;
    int last = t->side - 1;
    for (const terrain_fan &f : cap.fans) {
        // A fan of count vertices holds count - 2 triangles, each made of vertex 0 and two
        // consecutive rim vertices.
        for (int i = 1; i + 1 < f.count; i++) {
            sample v[3] = {{f.samples[0][0], f.samples[0][1]},
                           {f.samples[i][0], f.samples[i][1]},
                           {f.samples[i + 1][0], f.samples[i + 1][1]}};
            long cross = (long)(v[1].first - v[0].first) * (v[2].second - v[0].second) -
                         (long)(v[1].second - v[0].second) * (v[2].first - v[0].first);
            area2 += labs(cross);
            for (int k = 0; k < 3; k++) {
                sample a = v[k], b = v[(k + 1) % 3];
                edges[a < b ? edge(a, b) : edge(b, a)].push_back(f.level);
            }
        }
    }
    // For a side of 257 samples last is 256 and the sum must be 131072. Overlaps raise it and
    // holes lower it; labs means winding is not checked.
    EXPECT_EQ(area2, 2L * last * last);
    int bad = 0;
    for (const auto &e : edges) {
        sample a = e.first.first, b = e.first.second;
        // An edge is on the border when both ends lie on the same outer side; there is no second
        // triangle beyond it.
        int border = (a.first == b.first && (a.first == 0 || a.first == last)) ||
                     (a.second == b.second && (a.second == 0 || a.second == last));
        size_t want = border ? 1 : 2;
        // A crack shows up here as a long edge on one side and two half edges on the other, each
        // used once instead of twice. The size is tested first so that entry 1 exists when the
        // levels are compared.
        if (e.second.size() != want || (want == 2 && abs(e.second[0] - e.second[1]) > 1))
            bad++;
    }
    EXPECT_EQ(bad, 0);
}

// No horizontal part, so this view favours no side of the terrain; the closed mesh check relies on
// it culling nothing.
const float DOWN[3] = {0, -1, 0};

TEST(TerrainLod, MeshIsClosedAlongCameraPath)
{
    terrain *t = make_terrain(7, 2.0f, 1); // 512 ft square
    struct {
        float x, y, z;
    } path[] = {
        {256, 40, 256},
        {3, 15, 5},
        {509, 15, 2},
        {130, 30, 400},
        {255.9f, 12, 128.1f},
        {64, 100, 448},
        {0, 20, 0},
        {512, 20, 512},
        // outside the terrain, near and far
        {-40, 20, 256},
        {600, 20, -90},
        {256, 20, 5000},
        {-1e6f, 50, 1e6f},
        {1e12f, 5, -1e12f},
    };
    // The last positions divided by the cell size do not fit a 32-bit int, so the drawing has to
    // limit the camera before turning it into a cell. The whole grid must still come out closed.
    for (const auto &p : path) {
        SCOPED_TRACE(testing::Message() << "camera " << p.x << ", " << p.z);
        capture cap = draw_from(t, p.x, p.y, p.z, DOWN);
        ASSERT_FALSE(cap.fans.empty());
        expect_closed_mesh(t, cap);
    }
    drop_terrain(t);
}

TEST(TerrainLod, DetailFollowsCamera)
{
    terrain *t = make_terrain(7, 2.0f, 1);
    capture cap = draw_from(t, 10, 20, 10, DOWN);
    int near_fine = 0, far_fine = 0;
    for (const terrain_fan &f : cap.fans) {
        if (f.level == 7 && f.samples[0][0] < 16 && f.samples[0][1] < 16)
            near_fine++;
        if (f.level == 7 && f.samples[0][0] > 200 && f.samples[0][1] > 200)
            far_fine++;
    }
    // A level-7 node spans two cells, so the 16 x 16 cells in the corner hold 8 x 8 = 64 nodes,
    // one fan each.
    EXPECT_EQ(near_fine, 64); // every tile cell near the camera at full detail
    EXPECT_EQ(far_fine, 0);
    drop_terrain(t);
}

TEST(TerrainLod, NodesBehindCameraAreCulled)
{
    terrain *t = make_terrain(7, 2.0f, 1);
    const float east[3] = {1, 0, 0};
    capture cap = draw_from(t, 256, 30, 256, east);
    ASSERT_FALSE(cap.fans.empty());
    for (const terrain_fan &f : cap.fans) {
        // Some vertex of each fan lies on or in front of the camera plane.
        float best = -1e9f;
        // Looking along +x from x = 256, the signed distance in front of the camera is simply x -
        // 256.
        for (int i = 0; i < f.count; i++)
            best = fmaxf(best, f.xyz[i][0] - 256);
        ASSERT_GE(best, 0);
    }
    capture all = draw_from(t, 256, 30, 256, DOWN);
    EXPECT_LT(cap.fans.size(), all.fans.size());
    drop_terrain(t);
}

TEST(TerrainLod, NodeTouchingCameraPlaneIsDrawn)
{
    terrain *t = make_terrain(7, 2.0f, 1);
    const float west[3] = {-1, 0, 0};
    capture cap = draw_from(t, 0, 30, 256, west); // on the west border, looking out
    ASSERT_FALSE(cap.fans.empty());
    for (const terrain_fan &f : cap.fans) {
        int touches = 0;
        for (int i = 0; i < f.count; i++)
            touches |= f.samples[i][0] == 0;
        // The camera plane is x = 0 and the terrain lies behind it, so a node survives just by
        // touching the plane. A culling test that also dropped distance zero would leave nothing
        // to draw.
        ASSERT_TRUE(touches); // only the nodes along the border remain
    }
    drop_terrain(t);
}

TEST(TerrainLod, SmallTerrainIsNotDrawn)
{
    terrain *t = make_terrain(5, 2.0f, 0);
    // The camera stands over the 128 ft terrain, so its position is no reason for the refusal.
    t->camera_pos[0] = t->camera_pos[2] = 10;
    EXPECT_EQ(terrain_draw(t), 0);
    drop_terrain(t);
}

TEST(TerrainLod, WindowsClipToTheirLevel)
{
    terrain *t = make_terrain(7, 2.0f, 0);
    struct {
        // Level, camera cell, then the window as first x, first z, end x, end z, with the ends
        // exclusive. Level 5 has 32 nodes of 8 cells: cell 255 is at the far side, and the window
        // slides back to 28..32 to stay four wide.
        int d, cx, cz;
        int want[4];
    } cases[] = {
        {1, 100, 100, {0, 0, 2, 2}},
        {2, 0, 0, {0, 0, 4, 4}},
        {7, 128, 128, {62, 62, 66, 66}},
        {7, -5000, 9000, {0, 124, 4, 128}}, // outside: nearest border nodes
        {5, 255, 0, {28, 0, 32, 4}},
    };
    for (const auto &c : cases) {
        int win[4];
        terrain_lod_window(t, c.d, c.cx, c.cz, win);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(win[i], c.want[i]) << "level " << c.d << " item " << i;
    }
    drop_terrain(t);
}

TEST(TerrainLod, FrameCounterSkipsZero)
{
    terrain *t = make_terrain(6, 2.0f, 0);
    terrain_fan_hook = [](void *, const terrain_fan *) {};
    // The largest int: the next frame number must come out as 1, neither negative nor 0.
    t->frame_counter = 0x7fffffff;
    t->view_dir[1] = -1;
    ASSERT_EQ(terrain_draw(t), 1);
    EXPECT_EQ(t->frame_counter, 1);
    terrain_fan_hook = nullptr;
    drop_terrain(t);
}

} // namespace
