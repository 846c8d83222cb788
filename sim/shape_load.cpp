// Collision shape files, the shape cache and per-user instances.
#include "sim/shape.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "base/scan.h"
#include "base/stream.h"
#include "base/util_alloc.h"
#include "base/util_array.h"

namespace {

// Reads sphere files into single-block shapes, keeps one cached copy per name and makes private
// instances from it. shape_load searches the cache before opening the file, and shape_instance
// copies the cached block and points back to it through templ. shape_place then computes world
// centres from that template, so the cached shape has to outlive its instances.
growable_array shape_cache; // of const shape *, created on first use
int shape_cache_ready;

// The extra byte is for the name's terminator. The order matches shape_link: header, spheres, then
// the name, which needs no alignment.
size_t shape_block_size(int count, const char *name)
{
    return sizeof(shape) + (size_t)count * sizeof(shape_sphere) + strlen(name) + 1;
}

// Points the header into its own block.
void shape_link(shape *s, int count, size_t block)
{
    s->spheres = (shape_sphere *)(s + 1);
    s->name = (char *)(s->spheres + count);
    (void)block;
}

const shape *shape_cache_find(const char *name)
{
    for (int i = 0; i < shape_cache.count; i++) {
        // The array's elements are pointers, so the element address is a pointer to a pointer.
        const shape *s = *(const shape **)util_array_at(&shape_cache, i);
        if (strcmp(s->name, name) == 0)
            return s;
    }
    return nullptr;
}

// Returns 0 at the first missing or non-finite value and leaves the shape half filled; the caller
// then frees it.
int shape_read_spheres(stream *f, shape *s)
{
    float bound = 0;
    for (int i = 0; i < s->count; i++) {
        shape_sphere *p = &s->spheres[i];
        for (int k = 0; k < 3; k++)
            if (fs_scanf(f, "%f", &p->centre[k]) != 1)
                return 0;
        if (fs_scanf(f, "%f %f %f %f", &p->radius, &p->mu, &p->kp, &p->kd) != 4)
            return 0;
        const float *c = p->centre;
        // A centre of (3, 4, 0) with radius 1 reaches 6. An infinite or NaN centre or radius
        // carries into r, so testing r covers all four values.
        float r = sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) + p->radius;
        if (!isfinite(r) || !isfinite(p->mu) || !isfinite(p->kp) || !isfinite(p->kd))
            return 0;
        if (r > bound)
            bound = r;
    }
    s->bound_radius = bound;
    return 1;
}

} // namespace

const shape *shape_load(const char *name)
{
    if (!name)
        return nullptr;
    if (!shape_cache_ready) {
        util_array_init(&shape_cache, (int)sizeof(const shape *));
        shape_cache_ready = 1;
    }
    const shape *hit = shape_cache_find(name);
    if (hit)
        return hit;
    stream *f = fs_open(name, "rb");
    if (!f)
        return nullptr;
    int count = 0;
    // A count beyond any real shape would make a huge block from a few bytes
    // of file: such files are refused like malformed ones.
    if (fs_scanf(f, "%d", &count) != 1 || count < 0 || count > SHAPE_MAX_SPHERES) {
        fs_close(f);
        return nullptr;
    }
    size_t block = shape_block_size(count, name);
    shape *s = (shape *)mem_alloc_or_die(block);
    shape_link(s, count, block);
    s->count = count;
    s->templ = nullptr;
    s->placed = 0;
    strcpy(s->name, name);
    int ok = shape_read_spheres(f, s);
    fs_close(f);
    if (!ok) {
        free(s);
        return nullptr;
    }
    // Added only after every sphere was read, so a lookup cannot find a partial shape. The array
    // stores the pointer, hence the address of s.
    util_array_append(&shape_cache, &s);
    return s;
}

shape *shape_instance(const char *name)
{
    const shape *c = shape_load(name);
    if (!c)
        return nullptr;
    size_t block = shape_block_size(c->count, c->name);
    shape *s = (shape *)mem_alloc_or_die(block);
    // The copied header still points at the cached spheres and name; without relinking, placing
    // the instance would overwrite the cached shape.
    memcpy(s, c, block);
    shape_link(s, c->count, block);
    s->templ = c;
    s->placed = 0;
    return s;
}

// One free is enough, as spheres and name lie in the same block.
void shape_free(shape *s) { free(s); }

const char *shape_name(const shape *s) { return s->name; }

float shape_bound_radius(const shape *s) { return s->bound_radius; }

void shape_place(shape *s, const float pos[3], const float rot[9])
{
    // Compares bits, not values: 0 and -0 count as different, which costs only a repeated
    // computation.
    if (s->placed && !memcmp(s->placed_pos, pos, sizeof s->placed_pos) &&
        !memcmp(s->placed_rot, rot, sizeof s->placed_rot))
        return;
    // Starts from the template's body-frame centres, since the instance's own may already be world
    // positions and would be transformed twice.
    const shape_sphere *src = s->templ ? s->templ->spheres : s->spheres;
    for (int i = 0; i < s->count; i++) {
        const float *c = src[i].centre;
        float *w = s->spheres[i].centre;
        // Copied first because source and target are the same array when there is no template.
        float x = c[0], y = c[1], z = c[2];
        w[0] = rot[0] * x + rot[1] * y + rot[2] * z + pos[0];
        w[1] = rot[3] * x + rot[4] * y + rot[5] * z + pos[1];
        w[2] = rot[6] * x + rot[7] * y + rot[8] * z + pos[2];
    }
    // A cached shape is its own template: placing it moves the template.
    s->placed = s->templ != nullptr;
    memcpy(s->placed_pos, pos, sizeof s->placed_pos);
    memcpy(s->placed_rot, rot, sizeof s->placed_rot);
}

void shape_cache_free(void)
{
    for (int i = 0; i < shape_cache.count; i++)
        free(*(shape **)util_array_at(&shape_cache, i));
    if (shape_cache_ready)
        util_array_free(&shape_cache);
    // Lets the next shape_load set the array up again.
    shape_cache_ready = 0;
}
