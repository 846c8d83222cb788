// Split thresholds of the terrain quadtree: the resumable, budgeted pass
// that measures each node's height error and turns it into a threshold.
//
// A pass walks the levels from n (finest) to 0, the nodes of a level row by
// row. Each node's square is approximated by two triangles cut along the
// node's diagonal (the chessboard of the cell triangulation continued
// upward); the error is the largest distance between a sample and that
// approximation. The pass can stop after any triangle row and keeps its
// place in the terrain record (level, node, triangle, row, error so far).
#include <math.h>
#include <string.h>

#include "base/util_alloc.h"
#include "platform/wenk_log.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_lod.h"

namespace {

const float DEFAULT_ERROR_SCALE = 0.02f;

int level_base(int d) { return (int)(((1LL << (2 * d)) - 1) / 3); }

// Running: pre_finished_generation holds the pass's generation negated.
int pass_running(const terrain *t) { return t->pre_finished_generation < 0; }

float height(const terrain *t, int x, int z) { return t->heights[(size_t)z * t->side + x]; }

// Right-angle corner and the two legs of triangle tri (0 or 1) of node
// (x, z) at half-size h: corner (cx, cz), legs step sx along x, sz along z.
void triangle_corner(int x, int z, int h, int tri, int *cx, int *cz, int *sx, int *sz)
{
    int x0 = 2 * x * h, x1 = x0 + 2 * h, z0 = 2 * z * h, z1 = z0 + 2 * h;
    if (((x ^ z) & 1) == 0) {
        // Cut from (x1, z0) to (x0, z1): right angles at (x0, z0), (x1, z1).
        *cx = tri ? x1 : x0;
        *cz = tri ? z1 : z0;
    } else {
        // Cut from (x0, z0) to (x1, z1): right angles at (x1, z0), (x0, z1).
        *cx = tri ? x0 : x1;
        *cz = tri ? z1 : z0;
    }
    *sx = *cx == x0 ? 1 : -1;
    *sz = *cz == z0 ? 1 : -1;
}

// Largest error over row i of a triangle.
float row_error(const terrain *t, int cx, int cz, int sx, int sz, int h, int i)
{
    int n2 = 2 * h;
    float hc = height(t, cx, cz);
    float dx = (height(t, cx + sx * n2, cz) - hc) / (float)n2;
    float dz = (height(t, cx, cz + sz * n2) - hc) / (float)n2;
    float worst = 0;
    for (int k = 0; k <= n2 - i; k++) {
        float want = hc + (float)k * dx + (float)i * dz;
        float e = fabsf(height(t, cx + sx * k, cz + sz * i) - want);
        if (e > worst)
            worst = e;
    }
    return worst;
}

float threshold_at(const float *a, int d, int x, int z)
{
    int size = 1 << d;
    if (x < 0 || z < 0 || x >= size || z >= size)
        return 0;
    return a[level_base(d) + z * size + x];
}

// Turns the node's error into its threshold, raised by its children and by
// the finer nodes that border them.
float node_threshold(const terrain *t, int d, int x, int z, float e)
{
    float w = t->world_size * ldexpf(1.0f, -d);
    float base = e / terrain_lod_error_scale(t) + w * 0.70710677f;
    float th = base * base;
    if (d == t->levels)
        return th;
    const float *a = t->node_thresholds_next;
    static const int kids[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static const int around[8][2] = {{0, -1}, {1, -1}, {2, 0},  {2, 1},
                                     {1, 2},  {0, 2},  {-1, 1}, {-1, 0}};
    for (int i = 0; i < 4; i++)
        th = fmaxf(th, threshold_at(a, d + 1, 2 * x + kids[i][0], 2 * z + kids[i][1]));
    float m = 0;
    for (int i = 0; i < 8; i++)
        m = fmaxf(m, threshold_at(a, d + 1, 2 * x + around[i][0], 2 * z + around[i][1]));
    float reach = t->world_size * ldexpf(1.0f, -(d + 1)) * 3.1622777f * 0.50048828125f + sqrtf(m);
    return fmaxf(th, reach * reach);
}

void start_pass(terrain *t)
{
    t->pre_finished_generation = -t->heights_generation;
    t->pre_level = t->levels;
    t->pre_x = t->pre_z = 0;
    t->pre_triangle = 0;
    t->pre_row = 0;
    t->pre_error = 0;
}

void finish_pass(terrain *t, int generation)
{
    float *in_use = t->node_thresholds;
    t->node_thresholds = t->node_thresholds_next;
    t->node_thresholds_next = in_use;
    t->pre_finished_generation = generation;
    t->pre_level = t->levels;
    t->pre_x = t->pre_z = t->pre_triangle = t->pre_row = 0;
    t->pre_error = 0;
}

// Works on the current node from the stored place; 1 when the node is
// done, 0 when the budget ran out (place stored).
int work_node(terrain *t)
{
    int d = t->pre_level, x = t->pre_x, z = t->pre_z;
    int h = (t->side - 1) >> (d + 1);
    for (; t->pre_triangle < 2; t->pre_triangle++, t->pre_row = 0) {
        int cx, cz, sx, sz;
        triangle_corner(x, z, h, t->pre_triangle, &cx, &cz, &sx, &sz);
        if (t->pre_row == 0)
            t->pre_budget -= 10;
        while (t->pre_row <= 2 * h) {
            int i = t->pre_row++;
            t->pre_error = fmaxf(t->pre_error, row_error(t, cx, cz, sx, sz, h, i));
            t->pre_budget -= 2 * h - (i + 1);
            if (t->pre_budget < 0)
                return 0;
        }
    }
    return 1;
}

void next_node(terrain *t)
{
    int size = 1 << t->pre_level;
    t->pre_triangle = t->pre_row = 0;
    t->pre_error = 0;
    if (++t->pre_x < size)
        return;
    t->pre_x = 0;
    if (++t->pre_z < size)
        return;
    t->pre_z = 0;
    t->pre_level--;
}

} // namespace

float terrain_lod_error_scale(const terrain *t)
{
    static int logged = 0;
    float e = t->error_scale;
    if (isfinite(e) && e > 0)
        return e;
    if (!logged) {
        logged = 1;
        wenk_log("Bad terrain detail scale %g, using %g\n", (double)e, (double)DEFAULT_ERROR_SCALE);
    }
    return DEFAULT_ERROR_SCALE;
}

int terrain_lod_alloc(terrain *t)
{
    if (!t->heights || t->levels < 0)
        return 0;
    size_t nodes = (size_t)terrain_node_count(t);
    if (!t->node_thresholds) {
        t->node_thresholds = (float *)mem_alloc_or_die(nodes * sizeof(float));
        memset(t->node_thresholds, 0, nodes * sizeof(float));
    }
    if (!t->node_thresholds_next) {
        t->node_thresholds_next = (float *)mem_alloc_or_die(nodes * sizeof(float));
        memset(t->node_thresholds_next, 0, nodes * sizeof(float));
    }
    if (!t->node_active) {
        t->node_active = (uint8_t *)mem_alloc_or_die((nodes + 7) / 8);
        memset(t->node_active, 0, (nodes + 7) / 8);
    }
    return 1;
}

int terrain_lod_precompute(terrain *t, int budget)
{
    if (!terrain_lod_alloc(t))
        return 0;
    if (!pass_running(t)) {
        if (t->pre_finished_generation == t->heights_generation)
            return 1;
        start_pass(t);
    }
    t->pre_budget = budget;
    while (t->pre_level >= 0) {
        if (!work_node(t))
            return 0;
        int d = t->pre_level;
        int index = level_base(d) + t->pre_z * (1 << d) + t->pre_x;
        t->node_thresholds_next[index] = node_threshold(t, d, t->pre_x, t->pre_z, t->pre_error);
        next_node(t);
    }
    finish_pass(t, -t->pre_finished_generation);
    return 1;
}

// The per-frame terrain work: a slice of the threshold pass and one changed
// low-detail texture passed on to the composed ground.
void terrain_lod_step(terrain *t)
{
    terrain_lod_precompute(t, TERRAIN_LOD_BUDGET);
    ground_refresh_low_detail(t, 1);
}

void terrain_lod_finish(terrain *t)
{
    terrain_lod_precompute(t, 0x7fffffff);
    ground_refresh_low_detail(t, 0);
    t->camera_cell[0] = TERRAIN_NO_CAMERA_CELL;
}
