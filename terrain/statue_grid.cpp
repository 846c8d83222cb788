// The statue grid: buckets of statue indices and their merged queries.
#include "terrain/statue_grid.h"

#include <math.h>

#include "terrain/terrain.h"
#include "terrain/track.h"


namespace {

// Keeps a list of statue indices per grid cell, so that a lookup near a point reads a few short
// lists. Rebuilding fills the buckets from the current track, entering each statue with a shape in
// the cells its bounding square meets; a query returns one bucket directly or merges several into
// the scratch pair. The lists must be created by statue_grid_init first, and merging depends on
// each being ascending.
growable_array buckets[STATUE_GRID_BUCKETS];
growable_array scratch[2];

int bucket_ready(void) { return buckets[0].items != nullptr; }

// Ascending merge of a and b into out, equal heads taken once.
void merge(const growable_array *a, const growable_array *b, growable_array *out)
{
    const int *x = (const int *)a->items, *y = (const int *)b->items;
    int i = 0, j = 0;
    // Emptied before the inputs are read, so out must be neither a nor b.
    out->count = 0;
    while (i < a->count || j < b->count) {
        int v;
        if (j >= b->count || (i < a->count && x[i] < y[j]))
            v = x[i++];
        else if (i >= a->count || y[j] < x[i])
            v = y[j++];
        else
            v = x[i++], j++;
        util_array_append(out, &v);
    }
}

} // namespace

int statue_grid_init(void)
{
    statue_grid_free(); // a second init (a new track) must not leak the old lists
    int ok = 1;
    for (growable_array &b : buckets)
        ok &= util_array_init(&b, sizeof(int));
    for (growable_array &s : scratch)
        ok &= util_array_init(&s, sizeof(int));
    return ok;
}

void statue_grid_free(void)
{
    for (growable_array &b : buckets)
        util_array_free(&b);
    for (growable_array &s : scratch)
        util_array_free(&s);
}

int statue_grid_coord(float v)
{
    float s = current_terrain->world_size;
    if (!(s > 0))
        return 0;
    // Cell 0 starts at an eighth of the world and eight cells span three quarters. In a world of
    // 800 feet, 100 gives 0, 400 gives 4 and 700 gives 8, which is clamped to 7.
    float g = floorf((v / s - 0.125f) * 1.3333334f * 8);
    if (isnan(g))
        return 0;
    return g < 0 ? 0 : g > 7 ? 7 : (int)g;
}

void statue_grid_insert(int i)
{
    statue *s = (statue *)util_array_at(&current_track.statues, i);
    if (!s || !s->shp || !bucket_ready())
        return;
    float r = track_hook.shape_radius ? track_hook.shape_radius(s->shp) : 0;
    int x0 = statue_grid_coord(s->x - r), x1 = statue_grid_coord(s->x + r);
    int z0 = statue_grid_coord(s->z - r), z1 = statue_grid_coord(s->z + r);
    // Appending keeps the buckets ascending just as long as statues arrive in index order.
    for (int cz = z0; cz <= z1; cz++)
        for (int cx = x0; cx <= x1; cx++)
            util_array_append(&buckets[cz * 8 + cx], &i);
}

void statue_grid_rebuild(void)
{
    for (growable_array &b : buckets)
        b.count = 0;
    for (int i = 0; i < current_track.statues.count; i++)
        statue_grid_insert(i);
}

const int *statue_grid_query(float x, float z, float reach, int *count)
{
    *count = 0;
    if (!bucket_ready())
        return nullptr;
    int x0 = statue_grid_coord(x - reach), x1 = statue_grid_coord(x + reach);
    int z0 = statue_grid_coord(z - reach), z1 = statue_grid_coord(z + reach);
    if (x0 == x1 && z0 == z1) {
        const growable_array *b = &buckets[z0 * 8 + x0];
        *count = b->count;
        return (const int *)b->items;
    }
    int cur = 0;
    scratch[0].count = 0;
    for (int cz = z0; cz <= z1; cz++)
        for (int cx = x0; cx <= x1; cx++) {
            // The list so far and the next bucket go into the other scratch list, then cur flips.
            // A statue lying in several buckets comes out once.
            merge(&scratch[cur], &buckets[cz * 8 + cx], &scratch[cur ^ 1]);
            cur ^= 1;
        }
    *count = scratch[cur].count;
    return (const int *)scratch[cur].items;
}

const growable_array *statue_grid_bucket(int b)
{
    return b >= 0 && b < STATUE_GRID_BUCKETS ? &buckets[b] : nullptr;
}
