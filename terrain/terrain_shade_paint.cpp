// Relighting of sample rectangles and paint moves of single samples.
#include <math.h>

#include "base/mathlib.h"
#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"
#include "terrain/track.h"

const int terrain_dirt_tint[3] = {-32, -64, -64};

namespace {

// Dither threshold in 0..1 from the tick and the sample position.
float dither(int x, int z)
{
    uint32_t tick = track_hook.race_tick ? (uint32_t)track_hook.race_tick() : 0u;
    // The unsigned sum and product wrap modulo 2^32. Samples with equal x + z share a threshold
    // within one tick.
    uint32_t h = (tick + (uint32_t)x + (uint32_t)z) * 1103515245u + 12345u;
    return (float)((h >> 16) & 0xFFF) / 4095.0f;
}

} // namespace

// Recomputes the inclusive rectangle from heights and shadows, which discards earlier painting
// there.
void terrain_reshade_rect(terrain *t, int x0, int z0, int x1, int z1)
{
    if (!t->heights || !t->shading || !t->shadows)
        return;
    int m = t->side - 1;
    x0 = m_clampi(x0, 0, m);
    x1 = m_clampi(x1, 0, m);
    z0 = m_clampi(z0, 0, m);
    z1 = m_clampi(z1, 0, m);
    for (int z = z0; z <= z1; z++)
        for (int x = x0; x <= x1; x++)
            terrain_shade_vertex(t, x, z, t->shading + ((size_t)z * t->side + x) * 3);
    ground_set_dirty_rect(t, x0, z0, x1, z1);
}

// Moves one sample's paint, its difference from the plain lit colour, by the fraction amount
// towards target. No texture is flagged for rebuilding here.
void terrain_shade_paint(terrain *t, int x, int z, float amount, const int target[3])
{
    if (!t->heights || !t->shading || !t->shadows)
        return;
    int m = t->side - 1;
    x = m_clampi(x, 0, m);
    z = m_clampi(z, 0, m);
    uint8_t lit[3];
    terrain_shade_vertex(t, x, z, lit);
    uint8_t *s = t->shading + ((size_t)z * t->side + x) * 3;
    float threshold = dither(x, z);
    for (int i = 0; i < 3; i++) {
        int offset = (int)s[i] - (int)lit[i];
        float v = (float)(target[i] - offset) * amount;
        float f = floorf(v);
        // Dithering carries the fraction a byte cannot hold: target -64, offset 0 and amount 0.1
        // give v = -6.4, floor -7 and remainder 0.6, so the step is -6 when the threshold is below
        // 0.6, else -7.
        int step = (int)f + (v - f > threshold ? 1 : 0);
        s[i] = (uint8_t)m_clampi((int)s[i] + step, 0, 255);
    }
}
