// Height brushes, Snap and the coarse sampling of the stroke snapshot.
#include <math.h>

#include "base/mathlib.h"
#include "editor/ed.h"
#include "terrain/terrain_deform.h"

static float snap_at(const terrain *t, int j, int i)
{
    int m = t->side - 1;
    return ed.snapshot[m_clampi(i, 0, m) * t->side + m_clampi(j, 0, m)];
}

// Triangle of the block grid (d samples per block) under the fractional
// sample point (fx, fz), cut like a terrain cell by the parity of the
// block's indices.
static float block_height(float fx, float fz, int d)
{
    const terrain *t = ed.ter;
    float bx = floorf(fx / (float)d), bz = floorf(fz / (float)d);
    int ix = (int)bx, iz = (int)bz;
    float u = fx / (float)d - bx, v = fz / (float)d - bz;
    int xa, xb, za = iz, zb = iz + 1;
    if (((ix ^ iz) & 1) == 0) {
        u = 1.0f - u;
        xa = ix + 1;
        xb = ix;
    } else {
        xa = ix;
        xb = ix + 1;
    }
    if (u + v > 1.0f) {
        u = 1.0f - u;
        v = 1.0f - v;
        int s = xa;
        xa = xb;
        xb = s;
        s = za;
        za = zb;
        zb = s;
    }
    float h0 = snap_at(t, xa * d, za * d);
    float h1 = snap_at(t, xb * d, za * d);
    float h2 = snap_at(t, xa * d, zb * d);
    return h0 + (h1 - h0) * u + (h2 - h0) * v;
}

static int block_samples(int level)
{
    int k = ed.ter->levels - level;
    return k <= 0 ? 1 : k > 20 ? 1 << 20 : 1 << k;
}

float ed_coarse_height(int level, int j, int i)
{
    return block_height((float)j, (float)i, block_samples(level));
}

float ed_height_at_level(int level, float x, float z)
{
    float c = ed.ter->cell_size;
    return block_height(x / c, z / c, block_samples(level));
}

// Writes one sample when it lies on the grid and the ground is not locked.
static void put_height(terrain *t, int j, int i, float m)
{
    if (j < 0 || i < 0 || j >= t->side || i >= t->side || t->deformation_locked)
        return;
    t->heights_changed = 1;
    if (m > t->max_height)
        t->max_height = m;
    if (m < t->min_height)
        t->min_height = m;
    t->heights[i * t->side + j] = m;
}

static void after_edit(terrain *t, int x0, int z0, int x1, int z1)
{
    ed.dirty = 1;
    ed.status = "Update needed!";
    terrain_reshade_rect(t, x0, z0, x1, z1);
    t->heights_generation++;
}

// Disc mean of the snapshot with a running sum along the row.
struct smooth_sum {
    int radius;     // I
    int half[1024]; // w(L)
    double sum;
    int count;
    int last_j, last_i;
};

static void smooth_full(smooth_sum *m, int j, int i)
{
    const terrain *t = ed.ter;
    m->sum = 0.0;
    m->count = 0;
    for (int l = -(m->radius - 1); l <= m->radius - 1; l++) {
        int w = m->half[l < 0 ? -l : l];
        for (int x = j - w; x <= j + w; x++) {
            m->sum += snap_at(t, x, i + l);
            m->count++;
        }
    }
}

static float smooth_target(smooth_sum *m, int j, int i)
{
    const terrain *t = ed.ter;
    if (m->last_i == i && m->last_j == j - 1) {
        for (int l = -(m->radius - 1); l <= m->radius - 1; l++) {
            int w = m->half[l < 0 ? -l : l];
            m->sum += snap_at(t, j + w, i + l) - snap_at(t, j - w - 1, i + l);
        }
    } else {
        smooth_full(m, j, i);
    }
    m->last_j = j;
    m->last_i = i;
    return (float)(m->sum / m->count);
}

static float smudge_target(int j, int i, const float u[2], float s)
{
    const terrain *t = ed.ter;
    float c = t->cell_size, x = (float)j * c, z = (float)i * c;
    double sum = 0.0;
    int n = 0;
    for (int k = 0; 0.5f * c * (float)k < c * s; k++) {
        float d = 0.5f * c * (float)k;
        sum += ed_height_at_level(t->levels, x + d * u[0], z + d * u[1]);
        n++;
    }
    return n ? (float)(sum / n) : snap_at(t, j, i);
}

float ed_brush_radius(void)
{
    int w, h;
    ed_window_size(&w, &h);
    return ed_span() / (float)h * (float)ed_widgets[ED_W_RADIUS].value;
}

void ed_brush_apply(const float p[2])
{
    terrain *t = ed.ter;
    if (!t || !t->heights || !ed.snapshot)
        return;
    int mode = ed.mode;
    if (mode < ED_RAISE || mode > ED_GRAD_RADIAL_ADD || mode == ED_SNAP)
        return;
    int gradient = mode >= ED_GRAD_LINEAR_PAINT;
    float c = t->cell_size, s = (float)exp2(ed_widgets[ED_W_STRENGTH].value);
    float r = ed_brush_radius(), ri = r * (float)ed_widgets[ED_W_FOCUS].value;
    float cx = p[0], cz = p[1], u[2] = {0, 0};
    if (mode == ED_SMUDGE) {
        float ax = ed.smudge_anchor[0] - cx, az = ed.smudge_anchor[1] - cz;
        float d = sqrtf(ax * ax + az * az);
        if (d * d < 1.0f)
            return;
        ed.smudge_anchor[0] = cx + ax / d;
        ed.smudge_anchor[1] = cz + az / d;
        u[0] = ax / d;
        u[1] = az / d;
    }
    int m = t->side - 1;
    int x0 = m_clampi((int)floorf((cx - r) / c), 0, m),
        x1 = m_clampi((int)ceilf((cx + r) / c), 0, m);
    int z0 = m_clampi((int)floorf((cz - r) / c), 0, m),
        z1 = m_clampi((int)ceilf((cz + r) / c), 0, m);
    static smooth_sum sm;
    if (mode == ED_SMOOTH) {
        sm.radius = m_clampi((int)s, 1, 1024);
        for (int l = 0; l < sm.radius; l++)
            sm.half[l] = (int)sqrt((double)sm.radius * sm.radius - (double)l * l);
        sm.last_i = sm.last_j = -1000000;
    }
    int sub = ed_widgets[ED_W_SUBMODE].choice;
    for (int i = z0; i <= z1; i++) {
        for (int j = x0; j <= x1; j++) {
            float dx = (float)j * c - cx, dz = (float)i * c - cz;
            float d = sqrtf(dx * dx + dz * dz);
            if (d >= r)
                continue;
            float w = 1.0f;
            if (d >= ri) {
                float q = (d - ri) / (r - ri);
                w = 2 * q * q * q - 3 * q * q + 1;
            }
            float sv = snap_at(t, j, i), k;
            switch (mode) {
            case ED_RAISE: k = sv + s; break;
            case ED_LOWER: k = sv - s; break;
            case ED_SMOOTH: k = smooth_target(&sm, j, i); break;
            case ED_SMUDGE: k = smudge_target(j, i, u, s); break;
            case ED_GRAD_LINEAR_PAINT:
                k = ed_gradient_linear_value((float)j * c, (float)i * c);
                break;
            case ED_GRAD_LINEAR_ADD:
                k = ed_gradient_linear_value((float)j * c, (float)i * c) + sv;
                break;
            case ED_GRAD_RADIAL_PAINT:
                k = ed_gradient_radial_value((float)j * c, (float)i * c);
                break;
            default: k = ed_gradient_radial_value((float)j * c, (float)i * c) + sv; break;
            }
            float mv = sv + (k - sv) * w;
            float h = t->heights[i * t->side + j];
            if (!(fabsf(mv - sv) > fabsf(h - sv)))
                continue;
            if (gradient) {
                // Below Strength 0 each application moves only part of the way.
                float f = s < 1.0f ? s : 1.0f, l = (mv - sv) * f;
                mv = l >= 0.0f ? fminf(mv, h + l) : fmaxf(mv, h + l);
            }
            if (sub == ED_SUB_RAISE_ONLY && mv < sv)
                mv = sv;
            if (sub == ED_SUB_LOWER_ONLY && mv > sv)
                mv = sv;
            put_height(t, j, i, mv);
        }
    }
    after_edit(t, x0, z0, x1, z1);
}

void ed_snap_apply(const float p[2])
{
    terrain *t = ed.ter;
    if (!t || !t->heights || !ed.snapshot)
        return;
    float c = t->cell_size, s = (float)exp2(ed_widgets[ED_W_STRENGTH].value);
    int k = 0;
    if (c < s)
        for (k = 1; c * (float)(1 << k) < s && k < 30; k++) {
        }
    int b = 1 << k, level = t->levels - k, m = t->side - 1;
    int fx = (int)floorf(p[0] / c), fz = (int)floorf(p[1] / c);
    int x0 = fx < 0 ? 0 : (fx & -b) < m ? (fx & -b) : m;
    int z0 = fz < 0 ? 0 : (fz & -b) < m ? (fz & -b) : m;
    int x1 = x0 + b < m ? x0 + b : m, z1 = z0 + b < m ? z0 + b : m;
    for (int i = z0; i <= z1; i++)
        for (int j = x0; j <= x1; j++)
            put_height(t, j, i, ed_coarse_height(level, j, i));
    after_edit(t, x0 - 1, z0 - 1, x1 + 1, z1 + 1);
}
