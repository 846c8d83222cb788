// The decal bucket grid: sorted insertion, removal, rebuilding and merged
// rectangle queries.
#include <math.h>
#include <string.h>

#include "terrain/decal_index.h"
#include "terrain/terrain_deform.h"

namespace {

// Bucket column (or row) of world coordinate v: floor(v / W * 8) in 0..7.
int bucket_of(float v, float world)
{
    float f = floorf(v / world * 8.0f);
    // The negated test also sends NaN to 0, and clamping before the cast keeps the conversion
    // defined. In a world of 1024, v = 300 gives 2.34 and column 2; v = 1024 gives 8 and is held
    // at 7.
    return !(f >= 0.0f) ? 0 : f > 7.0f ? 7 : (int)f;
}

const decal *decal_at(const terrain *t, int i)
{
    return t->decals.items ? (const decal *)util_array_at(&t->decals, i) : nullptr;
}

void bucket_range(const terrain *t, const decal *d, int r[4])
{
    float hx, hz;
    decal_extent(d, &hx, &hz);
    // The corners are clamped one by one, so a decal hanging over the terrain's edge is listed in
    // the edge buckets.
    r[0] = bucket_of(d->x - hx, t->world_size);
    r[1] = bucket_of(d->z - hz, t->world_size);
    r[2] = bucket_of(d->x + hx, t->world_size);
    r[3] = bucket_of(d->z + hz, t->world_size);
}

// Nearest grid cell of world v, kept in int range far outside the grid.
int cell_of(float v, float c)
{
    float r = roundf(v / c), lim = (float)(1 << 28);
    return !(r > -lim) ? -(1 << 28) : r < lim ? (int)r : 1 << 28;
}

int *ints(const growable_array *a) { return (int *)a->items; }

void bucket_insert(growable_array *b, int v)
{
    int at = 0;
    // Passing equal entries leaves a duplicate just before at, where the next test finds it.
    // Inserting 7 into 2, 5, 9 stops at index 2.
    while (at < b->count && ints(b)[at] <= v)
        at++;
    if (at > 0 && ints(b)[at - 1] == v)
        return;
    if (!util_array_append(b, &v))
        return;
    // count already includes the appended entry, so count - 1 - at old entries move up. The
    // storage is read again through ints because appending may have moved it.
    memmove(ints(b) + at + 1, ints(b) + at, (size_t)(b->count - 1 - at) * sizeof(int));
    ints(b)[at] = v;
}

void bucket_remove(growable_array *b, int v)
{
    for (int k = 0; k < b->count; k++)
        if (ints(b)[k] == v) {
            util_array_remove(b, k);
            return;
        }
}

// out = a merged with b, ascending, equal heads taken once.
void merge(const growable_array *a, const growable_array *b, growable_array *out)
{
    // out must be neither a nor b, since this would empty the input.
    out->count = 0;
    int i = 0, j = 0;
    while (i < a->count && j < b->count) {
        int x = ints(a)[i], y = ints(b)[j];
        util_array_append(out, x <= y ? &x : &y);
        // Equal heads advance both lists: 1, 4 and 4, 6 give 1, 4, 6.
        i += x <= y;
        j += y <= x;
    }
    for (; i < a->count; i++)
        util_array_append(out, &ints(a)[i]);
    for (; j < b->count; j++)
        util_array_append(out, &ints(b)[j]);
}

} // namespace

int decal_grid_init(terrain *t)
{
    int ok = util_array_init(&t->decals, sizeof(decal));
    for (int i = 0; i < 64; i++)
        ok &= util_array_init(&t->decal_grid[i], sizeof(int));
    for (int i = 0; i < 2; i++)
        ok &= util_array_init(&t->decal_scratch[i], sizeof(int));
    return ok;
}

// With sin 0, cos 1, size 2 and aspect 2 the half-extents are hx = 2 and hz = 1, so aspect
// stretches the decal's own x side.
void decal_extent(const decal *d, float *hx, float *hz)
{
    *hx = fabsf(d->sin * d->size / 2) + fabsf(d->cos * d->aspect * d->size / 2);
    *hz = fabsf(d->cos * d->size / 2) + fabsf(d->sin * d->aspect * d->size / 2);
}

// Marks decal i's area dirty and applies visit to every bucket it covers.
static int for_each_bucket(terrain *t, int i, void (*visit)(growable_array *b, int v))
{
    const decal *d = decal_at(t, i);
    if (!d)
        return 0;
    decal_set_dirty(t, i);
    int r[4];
    // The range comes from the table row, so a decal must be removed before its position, size or
    // rotation changes; otherwise its index stays behind in the old buckets.
    bucket_range(t, d, r);
    for (int z = r[1]; z <= r[3]; z++)
        for (int x = r[0]; x <= r[2]; x++)
            visit(&t->decal_grid[z * 8 + x], i);
    return 1;
}

int decal_insert(terrain *t, int i) { return for_each_bucket(t, i, bucket_insert); }

int decal_remove(terrain *t, int i) { return for_each_bucket(t, i, bucket_remove); }

void decal_grid_rebuild(terrain *t)
{
    for (int b = 0; b < 64; b++)
        t->decal_grid[b].count = 0;
    // Going through decal_insert also flags the ground under every decal.
    for (int i = 0; i < t->decals.count; i++)
        decal_insert(t, i);
}

const growable_array *decal_query_rect(terrain *t, float x0, float z0, float x1, float z1)
{
    if (!t->decals.items)
        return nullptr;
    float w = t->world_size;
    int c0 = bucket_of(x0, w), c1 = bucket_of(x1, w), r0 = bucket_of(z0, w), r1 = bucket_of(z1, w);
    // This hands out the live bucket, so a later insert or removal shows in the result.
    if (c0 == c1 && r0 == r1)
        return &t->decal_grid[r0 * 8 + c0];
    growable_array *cur = &t->decal_scratch[0], *other = &t->decal_scratch[1];
    cur->count = other->count = 0;
    for (int z = r0; z <= r1; z++)
        for (int x = c0; x <= c1; x++) {
            // cur holds the union so far. The lists trade places after each bucket because merge
            // cannot write into its own input.
            merge(cur, &t->decal_grid[z * 8 + x], other);
            growable_array *swap = cur;
            cur = other;
            other = swap;
        }
    return cur;
}

void decal_set_dirty(terrain *t, int i)
{
    const decal *d = decal_at(t, i);
    if (!d || !(t->cell_size > 0.0f))
        return;
    float hx, hz, c = t->cell_size;
    decal_extent(d, &hx, &hz);
    ground_flag_cells(t, cell_of(d->x - hx, c), cell_of(d->z - hz, c), cell_of(d->x + hx, c),
                      cell_of(d->z + hz, c));
}
