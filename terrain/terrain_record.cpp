// The static terrain record: its empty state, freeing, and in-memory
// terrains for tools and tests.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"
#include "terrain/terrain_internal.h"

// Constant-initialised: the empty state needs no code at program start.
// The fields not named are zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
static terrain the_terrain = {
    .ground_texture_size = 128,
    .camera_cell = {TERRAIN_NO_CAMERA_CELL, TERRAIN_NO_CAMERA_CELL},
};
#pragma GCC diagnostic pop
// Points at the static record from program start, so height queries work before a load: with no
// heights they return 0.
terrain *current_terrain = &the_terrain;

// Releases nothing: pointers and texture names still in the record are lost, so terrain_free calls
// this last. The non-zero values set at the end must match the initialiser of the_terrain.
void terrain_reset(terrain *t)
{
    // Everything but the large scratch buffer, which holds no state.
    memset(t, 0, offsetof(terrain, scratch));
    // Clears from the first byte after scratch to the end of the record, so fields may be added on
    // either side of scratch without a change here.
    memset((uint8_t *)t + offsetof(terrain, scratch) + sizeof t->scratch, 0,
           sizeof *t - offsetof(terrain, scratch) - sizeof t->scratch);
    t->ground_texture_size = 128;
    t->camera_cell[0] = t->camera_cell[1] = TERRAIN_NO_CAMERA_CELL;
}

// p is the address of the pointer field, not the block itself. Setting the field to null makes a
// second call harmless, since free ignores null.
static void free_ptr(void *p)
{
    void **pp = (void **)p;
    free(*pp);
    *pp = nullptr;
}

// Textures go first, while the arrays with their names and the counts that size them still exist;
// the reset comes last because it wipes both. It also works on an empty record, which is how
// terrain_load and terrain_init_flat begin.
void terrain_free(terrain *t)
{
    terrain_gl_delete_framebuffer(t->framebuffer);
    util_array_free(&t->decals);
    for (int i = 0; i < 2; i++)
        util_array_free(&t->decal_scratch[i]);
    for (int i = 0; i < 64; i++)
        util_array_free(&t->decal_grid[i]);
    terrain_gl_delete_textures(&t->ring_textures[0][0][0], TERRAIN_RING_LEVELS * 16);
    int b = terrain_block_count(t);
    if (t->block_textures)
        terrain_gl_delete_textures(t->block_textures, b * b);
    if (t->low_detail_textures)
        terrain_gl_delete_textures(t->low_detail_textures,
                                   t->low_detail_count * t->low_detail_count);
    free_ptr(&t->block_textures);
    free_ptr(&t->low_detail_textures);
    free_ptr(&t->shadows);
    free_ptr(&t->low_detail_dirty);
    free_ptr(&t->block_dirty);
    free_ptr(&t->tile_map);
    free_ptr(&t->shading);
    free_ptr(&t->heights);
    free_ptr(&t->node_active);
    free_ptr(&t->node_thresholds);
    free_ptr(&t->node_thresholds_next);
    // Tile textures belong to the texture manager; CPU tile images to its
    // image table. Both are only forgotten.
    terrain_reset(t);
}

// Gives type i complete default values without releasing a texture or image it had before. In both
// curves only point 0 ends up with a non-zero key, since the loop clears the keys first.
void terrain_tile_defaults(terrain *t, int i)
{
    for (int k = 0; k < TERRAIN_CURVE_POINTS; k++) {
        t->friction_value[i][k] = 1.0f;
        t->friction_key[i][k] = 0.0f;
        t->roll_value[i][k][0] = 5.0f;
        t->roll_value[i][k][1] = 15.0f;
        t->roll_key[i][k] = 0.0f;
    }
    t->friction_key[i][0] = 1.0f;
    t->roll_key[i][0] = 1.0f;
    for (int k = 0; k < TERRAIN_ROOST_SLOTS; k++)
        terrain_roost_defaults(&t->roost[i][k], 0);
    t->tile_textures[i] = 0;
    t->tile_pixels[i] = nullptr;
    t->tile_width[i] = t->tile_height[i] = 0;
    // The index goes into bits 8 and 16 upward, with the low byte zero: type 3 gives 0x00030300.
    t->tile_codes[i] = ((tile_code)i << 16) | ((tile_code)i << 8);
}

// The two angles are pi/2 and pi/16, that is 90 and 11.25 degrees in radians.
void terrain_roost_defaults(roost_type *r, unsigned int texture)
{
    r->kind = 0;
    r->texture = texture;
    r->count = 10.0f;
    r->dig = 1.0f;
    r->slip_threshold = 4.0f;
    r->slow_angle = 1.5707964f;
    r->fast_angle = 0.19634955f;
    r->slow_speed = 0.0f;
    r->fast_speed = 64.0f;
    r->size = 0.25f;
    r->grow = 4.0f;
    r->drag = 0.5f;
    r->vscale = 1.0f;
    r->randomize = 15.0f;
    r->r = r->g = r->b = r->a = 255;
    r->fade_r = r->fade_g = r->fade_b = 0;
    r->fade_a = -2;
}

// Has to pass before terrain_set_size, which shifts by n + 1 without checking. NaN and infinite
// cell sizes are refused as well.
int terrain_size_ok(int n, float c)
{
    return n >= TERRAIN_MIN_LEVELS && n <= TERRAIN_MAX_LEVELS && isfinite(c) && c > 0.0f &&
           c <= TERRAIN_MAX_CELL_SIZE;
}

// With n = 6 and c = 1 there are 128 grid cells a side, so side is 129, the world is 128 wide and
// a tile cell is 2.
void terrain_set_size(terrain *t, int n, float c)
{
    t->levels = n;
    t->cell_size = c;
    t->side = (1 << (n + 1)) + 1;
    t->world_size = (float)(1 << (n + 1)) * c;
    t->tile_cell_size = 2.0f * c;
    // Must not be 0: a reset record has 0 as its finished generation, so the threshold pass would
    // take itself as done. The pass also marks itself as running by negating this number, which
    // needs it positive.
    t->heights_generation = 1;
}

// The old terrain is freed even when the arguments are refused. No threshold arrays are made here;
// terrain_lod_alloc adds them when the first pass asks for them.
int terrain_init_flat(terrain *t, int n, float c, float h)
{
    terrain_free(t);
    if (!terrain_size_ok(n, c) || !isfinite(h))
        return 0;
    terrain_set_size(t, n, c);
    size_t samples = (size_t)t->side * t->side;
    int s = terrain_tiles_per_side(t);
    t->heights = (float *)mem_alloc_or_die(samples * sizeof(float));
    for (size_t i = 0; i < samples; i++)
        t->heights[i] = h;
    t->min_height = t->max_height = h;
    t->shading = (uint8_t *)mem_alloc_or_die(samples * 3);
    memset(t->shading, 128, samples * 3);
    t->shadows = (uint8_t *)mem_alloc_or_die(samples);
    memset(t->shadows, 0, samples);
    t->tile_map = (uint8_t *)mem_alloc_or_die((size_t)s * s);
    memset(t->tile_map, 0, (size_t)s * s);
    terrain_tile_defaults(t, 0);
    t->tile_count = 1;
    return 1;
}

// Needs side x side floats, rows by z, in memory that does not overlap the record's own heights.
int terrain_set_heights(terrain *t, const float *heights)
{
    if (!t->heights)
        return 0;
    size_t samples = (size_t)t->side * t->side;
    memcpy(t->heights, heights, samples * sizeof(float));
    terrain_update_height_range(t);
    // Makes the thresholds out of date. A pass already running ends under its old number, say 1,
    // and the next call finds 2 here and starts again.
    t->heights_generation++;
    return 1;
}

void terrain_update_height_range(terrain *t)
{
    size_t samples = (size_t)t->side * t->side;
    if (!t->heights || samples == 0)
        return;
    float lo = t->heights[0], hi = t->heights[0];
    for (size_t i = 1; i < samples; i++) {
        // fminf and fmaxf return the other operand when one is NaN, so a stray NaN sample does not
        // spread into the range.
        lo = fminf(lo, t->heights[i]);
        hi = fmaxf(hi, t->heights[i]);
    }
    t->min_height = lo;
    t->max_height = hi;
}
