// Digging and deposits: the heights around a point move by a smooth weight,
// the samples around keep their paint and the ground darkens toward dirt.
#include <math.h>

#include "base/mathlib.h"
#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"

namespace {

// Smooth falloff 1 - 3t^2 + 2t^3 over distance 0..2 cells, 0 beyond.
float falloff(float d)
{
    if (d > 2.0f)
        return 0.0f;
    float s = d * 0.5f;
    return 1.0f - 3.0f * s * s + 2.0f * s * s * s;
}

// Records the paint of the 3 x 3 samples around (x, z), indices clamped.
void record_paint(const terrain *t, int x, int z, int paint[9][3])
{
    int m = t->side - 1;
    for (int k = 0; k < 9; k++) {
        int sx = m_clampi(x + k % 3 - 1, 0, m), sz = m_clampi(z + k / 3 - 1, 0, m);
        uint8_t lit[3];
        terrain_shade_vertex(t, sx, sz, lit);
        const uint8_t *s = t->shading + ((size_t)sz * t->side + sx) * 3;
        for (int i = 0; i < 3; i++)
            paint[k][i] = (int)s[i] - (int)lit[i];
    }
}

void move_height(terrain *t, int x, int z, float delta)
{
    if (t->deformation_locked || x < 0 || z < 0 || x >= t->side || z >= t->side)
        return;
    float *h = &t->heights[(size_t)z * t->side + x];
    *h += delta;
    t->heights_changed = 1;
    if (*h > t->max_height)
        t->max_height = *h;
    if (*h < t->min_height)
        t->min_height = *h;
}

} // namespace

void terrain_deform(terrain *t, float x, float z, float amount)
{
    if (amount == 0.0f || !t->heights || !t->shading || !t->shadows || !(t->cell_size > 0.0f))
        return;
    float fx = x / t->cell_size, fz = z / t->cell_size;
    // Beyond two cells outside the grid nothing lies within reach.
    float lo = -3.0f, hi = (float)t->side + 2.0f;
    if (!(fx >= lo && fx <= hi && fz >= lo && fz <= hi))
        return;
    int ix = (int)floorf(fx), iz = (int)floorf(fz);
    float w[16], total = 0.0f;
    for (int k = 0; k < 16; k++) {
        float dx = (float)(ix - 1 + k % 4) - fx, dz = (float)(iz - 1 + k / 4) - fz;
        w[k] = falloff(sqrtf(dx * dx + dz * dz));
        total += w[k];
    }
    if (!(total > 0.0f))
        return;
    int m = t->side - 1;
    for (int k = 0; k < 16; k++) {
        int sx = ix - 1 + k % 4, sz = iz - 1 + k / 4;
        float share = w[k] / total;
        int paint[9][3];
        record_paint(t, sx, sz, paint);
        move_height(t, sx, sz, amount * share);
        for (int n = 0; n < 9; n++)
            terrain_shade_paint(t, m_clampi(sx + n % 3 - 1, 0, m), m_clampi(sz + n / 3 - 1, 0, m),
                                1.0f, paint[n]);
        terrain_shade_paint(t, sx, sz, share * 0.0625f, terrain_dirt_tint);
    }
}
