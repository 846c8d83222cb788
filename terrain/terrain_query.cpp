// Surface queries: height, normal and object orientation on the
// chessboard-diagonal triangulation of the height grid.
#include <math.h>

#include "base/mathlib.h"
#include "terrain/terrain.h"

namespace {

// Corner samples of the triangle under a point and the barycentric weights of
// P1 (u) and P2 (v); P0 = (xa, za), P1 = (xb, za), P2 = (xa, zb).
struct tri {
    int xa, xb, za, zb;
    float u, v;
};

// Far outside the grid every corner clamps to the border, where the answer no
// longer depends on the exact cell; pulling the cell index in keeps floor()
// inside int range for huge inputs and maps non-finite ones to 0.
inline float grid_coord(float w, float inv_c, int side)
{
    if (!isfinite(w))
        return 0.0f;
    float f = w * inv_c;
    return f < -2.0f ? -2.0f : f > (float)side + 1.0f ? (float)side + 1.0f : f;
}

inline void tri_lookup(const terrain *t, float x, float z, tri *r)
{
    float inv_c = 1.0f / t->cell_size;
    float fx = grid_coord(x, inv_c, t->side);
    float fz = grid_coord(z, inv_c, t->side);
    int ix = (int)floorf(fx), iz = (int)floorf(fz);
    float u = fx - (float)ix, v = fz - (float)iz;
    if (((ix ^ iz) & 1) == 0) {
        u = 1.0f - u;
        r->xa = ix + 1;
        r->xb = ix;
    } else {
        r->xa = ix;
        r->xb = ix + 1;
    }
    r->za = iz;
    r->zb = iz + 1;
    if (u + v > 1.0f) {
        u = 1.0f - u;
        v = 1.0f - v;
        int s = r->xa;
        r->xa = r->xb;
        r->xb = s;
        s = r->za;
        r->za = r->zb;
        r->zb = s;
    }
    r->u = u;
    r->v = v;
}

inline float sample(const terrain *t, int ix, int iz)
{
    int m = t->side - 1;
    return t->heights[m_clampi(iz, 0, m) * t->side + m_clampi(ix, 0, m)];
}

} // namespace

float terrain_height_at(const terrain *t, float x, float z)
{
    if (!t->heights)
        return 0.0f;
    tri r;
    tri_lookup(t, x, z, &r);
    float h0 = sample(t, r.xa, r.za);
    float h1 = sample(t, r.xb, r.za);
    float h2 = sample(t, r.xa, r.zb);
    return h0 + r.u * (h1 - h0) + r.v * (h2 - h0);
}

void terrain_normal_at(const terrain *t, float x, float z, float n[3])
{
    if (!t->heights) {
        n[0] = 0.0f;
        n[1] = 1.0f;
        n[2] = 0.0f;
        return;
    }
    tri r;
    tri_lookup(t, x, z, &r);
    float c = t->cell_size;
    float h0 = sample(t, r.xa, r.za);
    float ax = c * (float)(r.xb - r.xa), ay = sample(t, r.xb, r.za) - h0;
    float by = sample(t, r.xa, r.zb) - h0, bz = c * (float)(r.zb - r.za);
    // A = (ax, ay, 0), B = (0, by, bz): A x B, turned upward.
    n[0] = ay * bz;
    n[1] = -ax * bz;
    n[2] = ax * by;
    if (n[1] < 0.0f) {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
}

void terrain_orient_matrix(float m[9], float x, float z, float yaw)
{
    if (yaw >= 3.25f) {
        for (int i = 0; i < 9; i++)
            m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    float a[3] = {cosf(yaw), 0.0f, -sinf(yaw)};
    float up[3] = {0.0f, 1.0f, 0.0f};
    if (yaw > -6.2831855f) {
        const terrain *t = current_terrain;
        float h0 = terrain_height_at(t, x, z);
        float h1 = terrain_height_at(t, x + 1.0f, z);
        float h2 = terrain_height_at(t, x, z + 1.0f);
        float dx = (x + 1.0f) - x, dz = (z + 1.0f) - z;
        up[0] = -(h1 - h0) * dz;
        up[1] = dx * dz;
        up[2] = -(h2 - h0) * dx;
        v3_normalise(up);
    }
    float b[3];
    v3_cross(b, a, up);
    v3_normalise(b);
    v3_cross(a, up, b);
    for (int row = 0; row < 3; row++) {
        m[row * 3 + 0] = a[row];
        m[row * 3 + 1] = up[row];
        m[row * 3 + 2] = b[row];
    }
}
