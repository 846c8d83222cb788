// Lighting of one height sample: the averaged normal of the eight triangles
// around it against the track's sun, darkened by the sample's shadow, plus
// the ambient light; stored at half intensity (byte = light / 2 * 255).
#include <math.h>

#include "terrain/terrain.h"
#include "terrain/track.h"

namespace {

int clampi(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

void normalise(float v[3])
{
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        v[0] /= l; v[1] /= l; v[2] /= l;
    }
}

} // namespace

void terrain_shade_vertex(const terrain *t, int x, int z, uint8_t rgb[3])
{
    static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                   {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
    int m = t->side - 1;
    x = clampi(x, m);
    z = clampi(z, m);
    float c = t->cell_size;
    float ch = t->heights[z * t->side + x];
    float p[8][3];
    for (int k = 0; k < 8; k++) {
        int nx = x + ring[k][0], nz = z + ring[k][1];
        p[k][0] = (float)ring[k][0] * c;
        p[k][1] = t->heights[clampi(nz, m) * t->side + clampi(nx, m)] - ch;
        p[k][2] = (float)ring[k][1] * c;
    }
    float n[3] = {0, 0, 0};
    for (int k = 0; k < 8; k++) {
        const float *a = p[(k + 1) % 8], *b = p[k];
        float f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
        normalise(f);
        n[0] += f[0]; n[1] += f[1]; n[2] += f[2];
    }
    normalise(n);
    const track_lighting *l = &current_lighting;
    float d = n[0] * l->sun_vector[0] + n[1] * l->sun_vector[1] + n[2] * l->sun_vector[2];
    d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
    d *= 1.0f - (float)t->shadows[z * t->side + x] / 255.0f;
    for (int i = 0; i < 3; i++) {
        float v = roundf((l->sun_color[i] * d + l->ambient[i]) * 0.5f * 255.0f);
        rgb[i] = (uint8_t)(v < 0.0f ? 0 : v > 255.0f ? 255 : (int)v);
    }
}
