// Software composition of a ground texture: nearest-sampled tile images,
// alpha-blended decal quads and the bilinear shading, in fixed point through
// the pixel span routines.
#include <math.h>
#include <string.h>

#include "base/cpu.h"
#include "base/image.h"
#include "base/mathlib.h"
#include "terrain/decal_index.h"
#include "terrain/ground_compose.h"

namespace {

// 16.16 fixed point of a texel coordinate, kept inside int range.
int32_t fixed(float v)
{
    float f = v * 65536.0f;
    // The negated test also sends NaN to the lower limit. The limits are 16384 texels either way;
    // within them 1.5 becomes 98304.
    return !(f > -1073741824.0f) ? -1073741824 : f < 1073741824.0f ? (int32_t)f : 1073741824;
}

// First and last pixel whose centre lies in [a, b), clamped to 0..n-1.
void covered(float a, float b, int n, int *first, int *last)
{
    *first = m_clampi((int)floorf(a - 0.5f) + 1, 0, n);
    *last = m_clampi((int)floorf(b - 0.5f), -1, n - 1);
}

typedef void (*blend_fn)(uint8_t *, int, const uint32_t *, int, int, int32_t, int32_t, int32_t,
                         int32_t);

void compose_tiles(const terrain *t, uint8_t *out, int side, int x0, int z0, int size)
{
    int tiles = terrain_tiles_per_side(t);
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++) {
            int tx = x0 + i, tz = z0 + j;
            if (tx < 0 || tz < 0 || tx >= tiles || tz >= tiles || !t->tile_map)
                continue;
            int type = t->tile_map[tz * tiles + tx];
            const uint8_t *img = type < t->tile_count ? t->tile_pixels[type] : nullptr;
            int w = t->tile_width[type], h = t->tile_height[type];
            if (!img || w < 1 || h < 1)
                continue; // stays black
            // Cell edges in pixels need not be whole. With side 128 and size 3, cell 0 ends and
            // cell 1 begins at 42.67, and covered gives them pixels 0..42 and 43..84, so none is
            // missed or written twice.
            float fx0 = (float)i * side / size, fx1 = (float)(i + 1) * side / size;
            float fz0 = (float)j * side / size, fz1 = (float)(j + 1) * side / size;
            float su = w * 0.875f / (fx1 - fx0), sv = h * 0.875f / (fz1 - fz0);
            int lw = w, lh = h, level = 0;
            // Halves the image until an axis needs at most one texel per pixel. A square 256-texel
            // tile over 16 pixels starts at 14 texels per pixel and ends at 0.875 on level 4, 16
            // texels wide.
            while (lw >= 2 && lh >= 2 && su > 1.0f && sv > 1.0f) {
                level++;
                lw >>= 1;
                lh >>= 1;
                su *= 0.5f;
                sv *= 0.5f;
            }
            int mw, mh;
            const uint8_t *px = img_mip_level((mip_pyramid *)img, w, h, 4, level, &mw, &mh);
            if (!px)
                continue;
            int a0, a1, b0, b1;
            covered(fx0, fx1, side, &a0, &a1);
            covered(fz0, fz1, side, &b0, &b1);
            int32_t du = fixed(su);
            for (int pz = b0; pz <= b1; pz++) {
                int v = m_clampi((int)(((pz + 0.5f) - fz0) * sv + 0.0625f * mh), 0, mh - 1);
                const uint8_t *row = px + (size_t)v * mw * 4;
                // Starts at the first pixel's centre, with 1/16 of the image skipped as in the GL
                // path. Rounding in the repeated du can run past the edge, hence the clamp on each
                // read.
                int32_t u = fixed(((a0 + 0.5f) - fx0) * su + 0.0625f * mw);
                uint8_t *d = out + ((size_t)pz * side + a0) * 3;
                for (int pxi = a0; pxi <= a1; pxi++, u += du, d += 3)
                    memcpy(d, row + (size_t)m_clampi(u >> 16, 0, mw - 1) * 4, 3);
            }
        }
}

// Rectangle corners and texture mapping of decal d in the region's pixels.
void decal_quad(const decal *d, float ox, float oz, float k, int w, int h, ground_point c[4],
                ground_uv_map *m)
{
    float a = d->size * d->aspect / 2, b = d->size / 2;
    float lx = d->cos * a, lz = -d->sin * a, sx = d->sin * b, sz = d->cos * b;
    // The corners go round the rectangle, because ground_raster_quad takes each neighbouring pair
    // as an edge.
    const float sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++) {
        c[i].x = (d->x + sign[i][0] * lx + sign[i][1] * sx - ox) * k;
        c[i].y = (d->z + sign[i][0] * lz + sign[i][1] * sz - oz) * k;
    }
    // Texels per pixel along each axis: 64 texels over 8 feet at 8 pixels per foot give 1. The
    // divisions are why compose_decals skips decals without a positive size and aspect.
    float ru = w / (2 * a * k), rv = h / (2 * b * k);
    m->du_dx = d->cos * ru;
    m->du_dy = -d->sin * ru;
    m->dv_dx = d->sin * rv;
    m->dv_dy = d->cos * rv;
    // Texture position at the region's corner, pixel (0, 0): the offset from the decal's centre
    // projected on its axes, with the centre itself at w / 2 and h / 2.
    m->u = ((ox - d->x) * d->cos - (oz - d->z) * d->sin) / (2 * a) * w + w / 2.0f;
    m->v = ((ox - d->x) * d->sin + (oz - d->z) * d->cos) / (2 * b) * h + h / 2.0f;
}

void compose_decals(terrain *t, uint8_t *out, int side, int x0, int z0, int size)
{
    float cell = t->tile_cell_size, ox = x0 * cell, oz = z0 * cell;
    const growable_array *found =
        decal_query_rect(t, ox, oz, (x0 + size) * cell, (z0 + size) * cell);
    if (!found)
        return;
    t->tiles_composed += found->count;
    float k = side / (cell * size);
    for (int n = 0; n < found->count; n++) {
        const decal *d = (const decal *)util_array_at(&t->decals, ((const int *)found->items)[n]);
        if (!d || !d->pixels || d->width < 1 || d->height < 1 || !(d->size > 0.0f) ||
            !(d->aspect > 0.0f))
            continue;
        ground_point c[4];
        ground_uv_map m;
        decal_quad(d, ox, oz, k, d->width, d->height, c, &m);
        int level = 0, w = d->width, h = d->height;
        // Goes down a level while a pixel step in either direction covers two texels or more; the
        // lengths are squared, hence 4. A step of 5 texels becomes 2.5, then 1.25.
        while (w >= 2 && h >= 2 &&
               (m.du_dx * m.du_dx + m.dv_dx * m.dv_dx >= 4.0f ||
                m.du_dy * m.du_dy + m.dv_dy * m.dv_dy >= 4.0f)) {
            level++;
            int nw = w >> 1, nh = h >> 1;
            // The true ratio, since an odd width does not halve evenly: 5 texels become 2, a
            // factor of 0.4.
            float fu = (float)nw / w, fv = (float)nh / h;
            m.u *= fu;
            m.du_dx *= fu;
            m.du_dy *= fu;
            m.v *= fv;
            m.dv_dx *= fv;
            m.dv_dy *= fv;
            w = nw;
            h = nh;
        }
        int lw, lh;
        const uint8_t *px = img_mip_level(d->pixels, d->width, d->height, 4, level, &lw, &lh);
        if (px)
            ground_raster_quad(out, side, px, lw, lh, c, &m);
    }
}

void compose_shading(const terrain *t, uint8_t *out, int side, int x0, int z0, int size)
{
    if (!t->shading)
        return;
    auto modulate = cpu_mmx ? cpu_mmx_span_modulate : cpu_plain_span_modulate;
    // Two samples per cell: 8 cells over 128 pixels give 32, an eighth of a sample per pixel.
    int32_t step = (int32_t)(((int64_t)size << 17) / side) >> 8; // 8.8 samples per pixel
    // Just short of the last sample, so that interpolating with the next one stays inside the
    // grid: a side of 9 gives 2047, which is sample 7 and 255/256.
    int32_t limit = (t->side - 1) * 256 - 1;
    int32_t u0 = 2 * x0 * 256, v0 = 2 * z0 * 256;
    // Pixels of a row whose position stays below the limit; the rest clamp.
    int inside = 0;
    while (inside < side && u0 + (int64_t)inside * step <= limit && u0 + inside * step >= 0)
        inside++;
    for (int l = 0; l < side; l++) {
        int32_t v = m_clampi(v0 + l * step, 0, limit) << 8;
        uint8_t *row = out + (size_t)l * side * 3;
        if (u0 < 0) {
            modulate(row, side, t->shading, t->side, 0, v, 0);
            continue;
        }
        if (inside > 0)
            modulate(row, inside, t->shading, t->side, u0 << 8, v, step << 8);
        // Pixels past the terrain's edge repeat the limit position with a step of 0.
        if (inside < side)
            modulate(row + inside * 3, side - inside, t->shading, t->side, limit << 8, v, 0);
    }
}

} // namespace

// Fills the quad row by row: edges crossing the row's centre give the span, and the map gives the
// texel at its first pixel. The quad must be convex with its corners in order, since just the
// leftmost and rightmost crossings count.
void ground_raster_quad(uint8_t *dst, int side, const uint8_t *rgba, int w, int h,
                        const ground_point c[4], const ground_uv_map *m)
{
    if (!rgba || w < 1 || h < 1)
        return;
    int nearest = m->du_dx * m->du_dx + m->dv_dx * m->dv_dx >= 1.0f &&
                  m->du_dy * m->du_dy + m->dv_dy * m->dv_dy >= 1.0f;
    blend_fn blend = nearest
                         ? (cpu_mmx ? cpu_mmx_span_blend_nearest : cpu_plain_span_blend_nearest)
                         : (cpu_mmx ? cpu_mmx_span_blend_bilinear : cpu_plain_span_blend_bilinear);
    float top = c[0].y, bottom = c[0].y;
    for (int i = 1; i < 4; i++) {
        top = fminf(top, c[i].y);
        bottom = fmaxf(bottom, c[i].y);
    }
    int r0, r1;
    covered(top, bottom, side, &r0, &r1);
    int32_t du = fixed(m->du_dx), dv = fixed(m->dv_dx);
    for (int py = r0; py <= r1; py++) {
        float yc = py + 0.5f, left = 1e30f, right = -1e30f;
        for (int i = 0; i < 4; i++) {
            const ground_point &a = c[i], &b = c[(i + 1) & 3];
            // Skips edges that do not cross the row's centre, horizontal ones included, so the
            // divisor below is not zero. An edge from (2, 0) to (6, 4) meets centre 1.5 at x =
            // 3.5.
            if ((a.y <= yc) == (b.y <= yc))
                continue;
            float x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
            left = fminf(left, x);
            right = fmaxf(right, x);
        }
        int p0, p1;
        covered(left, right, side, &p0, &p1);
        if (p1 < p0)
            continue;
        float xc = p0 + 0.5f;
        // Start coordinates are computed afresh for each row, which keeps the rounding of du and
        // dv from building up down the quad.
        blend(dst + ((size_t)py * side + p0) * 3, p1 - p0 + 1, (const uint32_t *)rgba, w, h,
              fixed(m->u + xc * m->du_dx + yc * m->du_dy),
              fixed(m->v + xc * m->dv_dx + yc * m->dv_dy), du, dv);
    }
}

// The layers must go in this order: decals blend over tiles, and the shading scales both. out
// holds side * side RGB triples, and places without a tile stay black unless a decal falls there.
void ground_compose_rgb(terrain *t, uint8_t *out, int side, int x0, int z0, int size)
{
    memset(out, 0, (size_t)side * side * 3);
    if (side < 1 || size < 1)
        return;
    compose_tiles(t, out, side, x0, z0, size);
    t->tiles_composed += size * size;
    if (t->decals.items)
        compose_decals(t, out, side, x0, z0, size);
    compose_shading(t, out, side, x0, z0, size);
}
