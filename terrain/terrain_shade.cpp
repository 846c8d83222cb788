// Lighting of one height sample: the averaged normal of the eight triangles
// around it against the track's sun, darkened by the sample's shadow, plus
// the ambient light; stored at half intensity (byte = light / 2 * 255).
#include <math.h>

#include "base/mathlib.h"
#include "terrain/terrain.h"
#include "terrain/track.h"

void terrain_shade_vertex(const terrain *t, int x, int z, uint8_t rgb[3])
{
    static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                   {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
    int m = t->side - 1;
    x = m_clampi(x, 0, m);
    z = m_clampi(z, 0, m);
    float c = t->cell_size;
    float ch = t->heights[z * t->side + x];
    float p[8][3];
    for (int k = 0; k < 8; k++) {
        int nx = x + ring[k][0], nz = z + ring[k][1];
        p[k][0] = (float)ring[k][0] * c;
        p[k][1] = t->heights[m_clampi(nz, 0, m) * t->side + m_clampi(nx, 0, m)] - ch;
        p[k][2] = (float)ring[k][1] * c;
    }
    float n[3] = {0, 0, 0};
    for (int k = 0; k < 8; k++) {
        const float *a = p[(k + 1) % 8], *b = p[k];
        float f[3];
        v3_cross(f, a, b);
        v3_normalise(f);
        n[0] += f[0];
        n[1] += f[1];
        n[2] += f[2];
    }
    v3_normalise(n);
    const track_lighting *l = &current_lighting;
    float d = n[0] * l->sun_vector[0] + n[1] * l->sun_vector[1] + n[2] * l->sun_vector[2];
    d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
    d *= 1.0f - (float)t->shadows[z * t->side + x] / 255.0f;
    for (int i = 0; i < 3; i++) {
        float v = roundf((l->sun_color[i] * d + l->ambient[i]) * 0.5f * 255.0f);
        rgb[i] = (uint8_t)(v < 0.0f ? 0 : v > 255.0f ? 255 : (int)v);
    }
}
