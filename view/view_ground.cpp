// Camera heights over the ground: the terrain averaged over a disc, so a
// camera skimming a bumpy track does not jitter with every sample.
#include <math.h>

#include "base/mathlib.h"
#include "terrain/terrain.h"
#include "view/view.h"

namespace {

// A grid index from a coordinate in cells, kept inside int range.
int cell_index(float v)
{
    if (!(v > -1e9f))
        return v != v ? 0 : -1000000000;
    return v < 1e9f ? (int)v : 1000000000;
}

float sample(const terrain *t, int i, int j)
{
    i = m_clampi(i, 0, t->side - 1);
    j = m_clampi(j, 0, t->side - 1);
    return t->heights[(size_t)j * t->side + i];
}

} // namespace

float ground_disc_height(const terrain *t, float x, float z, float r)
{
    if (!t->heights || t->side < 1)
        return 0;
    if (!isfinite(x))
        x = 0;
    if (!isfinite(z))
        z = 0;
    float c = t->cell_size, outer = r + c;
    int i0 = cell_index(floorf((x - r) / c)), i1 = cell_index(ceilf((x + r) / c));
    int j0 = cell_index(floorf((z - r) / c)), j1 = cell_index(ceilf((z + r) / c));
    double sum = 0, weight = 0;
    for (int j = j0; j <= j1; j++) {
        for (int i = i0; i <= i1; i++) {
            float dx = (float)i * c - x, dz = (float)j * c - z, d2 = dx * dx + dz * dz;
            float w = 0;
            if (d2 < r * r)
                w = 1;
            else if (d2 < outer * outer)
                w = (outer - sqrtf(d2)) / c;
            if (w > 0) {
                sum += w * sample(t, i, j);
                weight += w;
            }
        }
    }
    if (weight == 0)
        return sample(t, i0, j0);
    return (float)(sum / weight);
}
