// Drawing the terrain quadtree: active bits from the forced windows and the
// thresholds, then fans emitted back to front with the ground texture of
// each fan bound only when it changes.
//
// A node whose children are all inactive is one fan of up to nine border
// samples around its centre. A node with some active children draws its fan
// only over the quadrants of the inactive ones, split so that the pieces
// and the children go out farthest first. Edge midpoints are left out where
// the neighbour of the same level does not exist (a coarser leaf is there),
// which is what keeps the mesh free of cracks.
#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include "platform/wenk_log.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain_lod.h"

void (*terrain_fan_hook)(void *ctx, const terrain_fan *fan) = nullptr;
void *terrain_fan_hook_ctx = nullptr;
int terrain_novertexarrays = 0;
int terrain_first_ring_level = 0;

namespace {

// Octant steps around a node centre, in units of the half-size.
const int OCTANT[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
// Children nearest the camera first, by camera quadrant; octant offsets.
const int CHILD_ORDER[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
const int QUADRANT_OFFSET[4] = {0, 6, 2, 4};
const int CHILD_STEP[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// One step of a partial node: a fan piece (start octant, count) or a child.
struct emit_op {
    int8_t child; // -1: fan piece; else index into the child order
    int8_t start, count;
};
const emit_op MASK_OPS[16][5] = {
    {},
    {{-1, 2, 7}, {0, 0, 0}},
    {{-1, 3, 4}, {1, 0, 0}, {-1, 0, 4}},
    {{-1, 2, 5}, {1, 0, 0}, {0, 0, 0}},
    {{-1, 4, 4}, {2, 0, 0}, {-1, 7, 4}},
    {{-1, 4, 5}, {2, 0, 0}, {0, 0, 0}},
    {{-1, 4, 3}, {1, 0, 0}, {2, 0, 0}, {-1, 0, 3}},
    {{-1, 4, 3}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    {{3, 0, 0}, {-1, 6, 7}},
    {{3, 0, 0}, {-1, 6, 3}, {-1, 2, 3}, {0, 0, 0}},
    {{3, 0, 0}, {1, 0, 0}, {-1, 0, 5}},
    {{3, 0, 0}, {1, 0, 0}, {-1, 2, 3}, {0, 0, 0}},
    {{3, 0, 0}, {2, 0, 0}, {-1, 6, 5}},
    {{3, 0, 0}, {2, 0, 0}, {-1, 6, 3}, {0, 0, 0}},
    {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {-1, 0, 3}},
    {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
};
const int MASK_OP_COUNT[16] = {0, 2, 3, 3, 3, 3, 4, 4, 2, 4, 3, 4, 3, 4, 4, 4};

// The frame being drawn.
struct draw_state {
    terrain *t;
    int cell[2];     // camera grid cell
    int view_octant; // bit 0 view x >= 0, 1 view y >= 0, 2 view z >= 0
    int ring_window[TERRAIN_RING_LEVELS][2];
    unsigned int last_texture;
    int last_ring;
    int uv_ring; // texture level the coordinates follow
    GLfloat xyz[TERRAIN_FAN_MAX_VERTICES][3];
    GLfloat uv[TERRAIN_FAN_MAX_VERTICES][2];
};
draw_state ds;

int level_base(int d) { return (int)(((1LL << (2 * d)) - 1) / 3); }
int node_index(int d, int x, int z) { return level_base(d) + z * (1 << d) + x; }

// Upper bound first: a level smaller than its window clips to its start.
int clampi(int v, int lo, int hi)
{
    int m = v > hi ? hi : v;
    return m < lo ? lo : m;
}

int active(const terrain *t, int d, int x, int z)
{
    int i = node_index(d, x, z);
    return (t->node_active[i >> 3] >> (i & 7)) & 1;
}

void set_active(terrain *t, int d, int x, int z)
{
    int i = node_index(d, x, z);
    t->node_active[i >> 3] |= (uint8_t)(1 << (i & 7));
}

int half_size(const terrain *t, int d) { return (t->side - 1) >> (d + 1); }

// A grid cell from a world coordinate, kept well inside int range.
int camera_cell_of(float v, float c)
{
    float f = floorf(v / c);
    if (!(f > -(float)(1 << 28)))
        return f != f ? 0 : -(1 << 28);
    return f < (float)(1 << 28) ? (int)f : 1 << 28;
}

// Window start of ring level r (units of 2^(r+1) grid cells) along one axis.
int window_start(int cell, int r, int units)
{
    return clampi(((cell - (1 << r)) >> (r + 1)) - 1, 0, units - 4);
}

void set_forced_nodes(terrain *t)
{
    int n = t->levels;
    for (int d = 0; d <= n - TERRAIN_LOD_DRAW_MIN_LEVELS; d++)
        for (int i = level_base(d); i < level_base(d + 1); i++)
            t->node_active[i >> 3] |= (uint8_t)(1 << (i & 7));
    int prev[4] = {0, 0, 0, 0};
    for (int d = n; d >= 1; d--) {
        int win[4];
        terrain_lod_window(t, d, ds.cell[0], ds.cell[1], win);
        if (d < n) {
            for (int a = 0; a < 2; a++) {
                if (2 * win[a] == prev[a] && win[a] > 0)
                    win[a]--;
                if (2 * win[a + 2] == prev[a + 2] && win[a + 2] < (1 << d))
                    win[a + 2]++;
            }
        }
        for (int z = win[1]; z < win[3]; z++)
            for (int x = win[0]; x < win[2]; x++)
                set_active(t, d, x, z);
        memcpy(prev, win, sizeof prev);
    }
}

void refine(terrain *t, int d, int x, int z)
{
    int h = half_size(t, d);
    float c = t->cell_size;
    float dx = (float)((2 * x + 1) * h) * c - t->camera_pos[0];
    float dz = (float)((2 * z + 1) * h) * c - t->camera_pos[2];
    if (!(t->node_thresholds[node_index(d, x, z)] > dx * dx + dz * dz))
        return;
    set_active(t, d, x, z);
    if (d == t->levels)
        return;
    for (int i = 0; i < 4; i++)
        refine(t, d + 1, 2 * x + CHILD_STEP[i][0], 2 * z + CHILD_STEP[i][1]);
}

// 1 when the node lies wholly behind the camera plane.
int behind_camera(const terrain *t, int d, int x, int z)
{
    float w = (float)(2 * half_size(t, d)) * t->cell_size;
    float corner[3] = {
        (float)((ds.view_octant & 1) ? x + 1 : x) * w,
        (ds.view_octant & 2) ? t->max_height : t->min_height,
        (float)((ds.view_octant & 4) ? z + 1 : z) * w,
    };
    float dot = 0;
    for (int i = 0; i < 3; i++)
        dot += (corner[i] - t->camera_pos[i]) * t->view_dir[i];
    return dot < 0;
}

// Texture level of a fan whose first tile cell is (tx, tz), searched from
// level r0: the first ready ring texture whose window holds the cell, else
// the block texture.
int texture_level(const terrain *t, int tx, int tz, int r0)
{
    if (r0 < terrain_first_ring_level)
        r0 = terrain_first_ring_level;
    for (int r = r0 < 0 ? 0 : r0; r < TERRAIN_RING_LEVELS; r++) {
        int ux = (tx >> r) - ds.ring_window[r][0], uz = (tz >> r) - ds.ring_window[r][1];
        if (ux >= 0 && ux < 4 && uz >= 0 && uz < 4 && t->ring_ready[r][uz][ux])
            return r;
    }
    return TERRAIN_BLOCK_RING_LEVEL;
}

// Picks the texture of ring level r for the node. Until its block texture has
// been composed, a block-level fan shows the tile type of its first tile cell
// directly, repeated once per tile cell.
unsigned int ground_texture(const terrain *t, int d, int x, int z, int r, int *uv_ring)
{
    int tx = x << (t->levels - d), tz = z << (t->levels - d);
    *uv_ring = r;
    if (r < TERRAIN_BLOCK_RING_LEVEL) {
        int sx = (tx >> r) - ds.ring_window[r][0], sz = (tz >> r) - ds.ring_window[r][1];
        return t->ring_textures[r][sz & 3][sx & 3];
    }
    unsigned int composed = ground_block_texture(t, tx, tz);
    if (composed)
        return composed;
    int tiles = terrain_tiles_per_side(t);
    if (t->tile_map && tx < tiles && tz < tiles) {
        unsigned int tile = terrain_tile_texture(t, t->tile_map[tz * tiles + tx]);
        if (tile) {
            *uv_ring = 0;
            return tile;
        }
    }
    int b = terrain_block_count(t);
    if (!t->block_textures || b == 0)
        return 0;
    return t->block_textures[(tz >> 6) * b + (tx >> 6)];
}

void bind_ground_texture(const terrain *t, int d, int x, int z, int r)
{
    int uv_ring = r;
    unsigned int tex = ground_texture(t, d, x, z, r, &uv_ring);
    ds.uv_ring = uv_ring;
    if (tex == ds.last_texture && r == ds.last_ring)
        return;
    ds.last_texture = tex;
    ds.last_ring = r;
    if (terrain_fan_hook)
        return;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (uv_ring != r) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
}

void send_fan(const terrain_fan *f)
{
    if (terrain_fan_hook) {
        terrain_fan_hook(terrain_fan_hook_ctx, f);
        return;
    }
    if (terrain_novertexarrays) {
        glBegin(GL_TRIANGLE_FAN);
        for (int i = 0; i < f->count; i++) {
            glTexCoord2fv(f->uv[i]);
            glVertex3fv(f->xyz[i]);
        }
        glEnd();
        return;
    }
    memcpy(ds.xyz, f->xyz, sizeof ds.xyz);
    memcpy(ds.uv, f->uv, sizeof ds.uv);
    glDrawArrays(GL_TRIANGLE_FAN, 0, f->count);
}

void fan_vertex(const terrain *t, terrain_fan *f, int sx, int sz, int ox, int oz, float span)
{
    int i = f->count++;
    f->samples[i][0] = sx;
    f->samples[i][1] = sz;
    f->xyz[i][0] = (float)sx * t->cell_size;
    f->xyz[i][1] = t->heights[(size_t)sz * t->side + sx];
    f->xyz[i][2] = (float)sz * t->cell_size;
    f->uv[i][0] = (float)(sx - ox) / span;
    f->uv[i][1] = (float)(sz - oz) / span;
}

void fan(terrain *t, int d, int x, int z, int start, int count)
{
    if (count < 1)
        return;
    int h = half_size(t, d), size = 1 << d;
    int cx = (2 * x + 1) * h, cz = (2 * z + 1) * h;
    int span = 2 << ds.uv_ring;
    int ox = cx & ~(span - 1), oz = cz & ~(span - 1);
    terrain_fan f;
    f.level = d;
    f.x = x;
    f.z = z;
    f.count = 0;
    f.texture = ds.last_texture;
    f.ring = ds.last_ring;
    fan_vertex(t, &f, cx, cz, ox, oz, (float)span);
    for (int i = 0; i < count; i++) {
        int o = (start + i) & 7;
        if ((o & 1) == 0) {
            int nx = x + OCTANT[o][0], nz = z + OCTANT[o][1];
            int outside = nx < 0 || nz < 0 || nx >= size || nz >= size;
            if (!outside && !active(t, d, nx, nz))
                continue;
        }
        fan_vertex(t, &f, cx + h * OCTANT[o][0], cz + h * OCTANT[o][1], ox, oz, (float)span);
        t->border_vertices++;
    }
    if (f.count >= 3)
        send_fan(&f);
}

void emit(terrain *t, int d, int x, int z)
{
    if (behind_camera(t, d, x, z))
        return;
    int n = t->levels;
    if (d == n) {
        bind_ground_texture(t, d, x, z, texture_level(t, x, z, 0));
        fan(t, d, x, z, 1, 9);
        return;
    }
    int h = half_size(t, d);
    int q = ((2 * x + 1) * h <= ds.cell[0] ? 1 : 0) | ((2 * z + 1) * h <= ds.cell[1] ? 2 : 0);
    int mask = 0;
    for (int i = 0; i < 4; i++) {
        int c = CHILD_ORDER[q][i];
        if (active(t, d + 1, 2 * x + CHILD_STEP[c][0], 2 * z + CHILD_STEP[c][1]))
            mask |= 1 << i;
    }
    int r = texture_level(t, x << (n - d), z << (n - d), n - d);
    if (mask == 0) {
        bind_ground_texture(t, d, x, z, r);
        fan(t, d, x, z, 1, 9);
        return;
    }
    for (int k = 0; k < MASK_OP_COUNT[mask]; k++) {
        const emit_op *op = &MASK_OPS[mask][k];
        if (op->child < 0) {
            bind_ground_texture(t, d, x, z, r);
            fan(t, d, x, z, (op->start + QUADRANT_OFFSET[q]) & 7, op->count);
        } else {
            int c = CHILD_ORDER[q][(int)op->child];
            emit(t, d + 1, 2 * x + CHILD_STEP[c][0], 2 * z + CHILD_STEP[c][1]);
        }
    }
}

void begin_frame(terrain *t)
{
    ds.t = t;
    ds.last_texture = 0;
    ds.last_ring = -1;
    ds.uv_ring = TERRAIN_BLOCK_RING_LEVEL;
    ds.cell[0] = camera_cell_of(t->camera_pos[0], t->cell_size);
    ds.cell[1] = camera_cell_of(t->camera_pos[2], t->cell_size);
    ds.view_octant = (t->view_dir[0] >= 0 ? 1 : 0) | (t->view_dir[1] >= 0 ? 2 : 0) |
                     (t->view_dir[2] >= 0 ? 4 : 0);
    for (int r = 0; r < TERRAIN_RING_LEVELS; r++) {
        int units = 1 << (t->levels - r);
        ds.ring_window[r][0] = window_start(ds.cell[0], r, units);
        ds.ring_window[r][1] = window_start(ds.cell[1], r, units);
    }
    t->border_vertices = 0;
    memset(t->node_active, 0, (size_t)(terrain_node_count(t) + 7) / 8);
}

void arrays_on(void)
{
    if (terrain_fan_hook || terrain_novertexarrays)
        return;
    glColor4ub(255, 255, 255, 255);
    glVertexPointer(3, GL_FLOAT, 0, ds.xyz);
    glTexCoordPointer(2, GL_FLOAT, 0, ds.uv);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

void arrays_off(void)
{
    if (terrain_fan_hook || terrain_novertexarrays)
        return;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

int drawable(terrain *t)
{
    static int refused_generation = -1;
    static const float *refused_heights = nullptr;
    if (t->heights && t->levels >= TERRAIN_LOD_DRAW_MIN_LEVELS && terrain_lod_alloc(t))
        return 1;
    if (refused_heights != t->heights || refused_generation != t->heights_generation) {
        refused_heights = t->heights;
        refused_generation = t->heights_generation;
        wenk_log("Terrain of %d levels can't be drawn (at least %d needed)\n", t->levels,
                 TERRAIN_LOD_DRAW_MIN_LEVELS);
    }
    return 0;
}

} // namespace

void terrain_lod_window(const terrain *t, int d, int cx, int cz, int win[4])
{
    int r = t->levels - d, size = 1 << d;
    win[0] = window_start(cx, r, size);
    win[1] = window_start(cz, r, size);
    win[2] = win[0] + 4 < size ? win[0] + 4 : size;
    win[3] = win[1] + 4 < size ? win[1] + 4 : size;
}

int terrain_draw(terrain *t)
{
    if (!drawable(t))
        return 0;
    // Thresholds that were never computed would leave only the forced
    // windows; compute them at once the first time.
    if (t->pre_finished_generation == 0)
        terrain_lod_precompute(t, 0x7fffffff);
    begin_frame(t);
    arrays_on();
    set_forced_nodes(t);
    refine(t, 0, 0, 0);
    emit(t, 0, 0, 0);
    arrays_off();
    t->frame_counter = t->frame_counter >= 0x7fffffff ? 1 : t->frame_counter + 1;
    return 1;
}
