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

// One application of the brush: the mode, its centre, the outer radius and
// the focus radius inside which it works at full weight, the strength, the
// smudge direction and the rectangle of samples it can reach.
struct brush_reach {
    int mode, gradient, submode;
    float cx, cz, radius, focus, strength;
    float smudge[2];
    int x0, z0, x1, z1;
};

static smooth_sum smoothing; // the disc mean of the current application

static int brush_mode(int mode)
{
    return mode >= ED_RAISE && mode <= ED_GRAD_RADIAL_ADD && mode != ED_SNAP;
}

// Smudge drags the ground along from an anchor that trails the pointer by
// one unit; 0 while the pointer is still within that unit of it.
static int smudge_follow(float cx, float cz, float dir[2])
{
    float ax = ed.smudge_anchor[0] - cx, az = ed.smudge_anchor[1] - cz;
    float d = sqrtf(ax * ax + az * az);
    if (d * d < 1.0f)
        return 0;
    ed.smudge_anchor[0] = cx + ax / d;
    ed.smudge_anchor[1] = cz + az / d;
    dir[0] = ax / d;
    dir[1] = az / d;
    return 1;
}

static void reach_rect(const terrain *t, brush_reach *b)
{
    float c = t->cell_size, r = b->radius;
    int m = t->side - 1;
    b->x0 = m_clampi((int)floorf((b->cx - r) / c), 0, m);
    b->x1 = m_clampi((int)ceilf((b->cx + r) / c), 0, m);
    b->z0 = m_clampi((int)floorf((b->cz - r) / c), 0, m);
    b->z1 = m_clampi((int)ceilf((b->cz + r) / c), 0, m);
}

// The smoothing disc: radius the strength in samples, its half widths per row.
static void smooth_begin(smooth_sum *m, float strength)
{
    m->radius = m_clampi((int)strength, 1, 1024);
    for (int l = 0; l < m->radius; l++)
        m->half[l] = (int)sqrt((double)m->radius * m->radius - (double)l * l);
    m->last_i = m->last_j = -1000000;
}

// The application at world point p from the panel's settings; 0 when it
// does nothing (a smudge that has not moved far enough).
static int brush_begin(const terrain *t, const float p[2], brush_reach *b)
{
    b->mode = ed.mode;
    b->gradient = b->mode >= ED_GRAD_LINEAR_PAINT;
    b->submode = ed_widgets[ED_W_SUBMODE].choice;
    b->strength = (float)exp2(ed_widgets[ED_W_STRENGTH].value);
    b->radius = ed_brush_radius();
    b->focus = b->radius * (float)ed_widgets[ED_W_FOCUS].value;
    b->cx = p[0];
    b->cz = p[1];
    b->smudge[0] = b->smudge[1] = 0;
    if (b->mode == ED_SMUDGE && !smudge_follow(b->cx, b->cz, b->smudge))
        return 0;
    reach_rect(t, b);
    if (b->mode == ED_SMOOTH)
        smooth_begin(&smoothing, b->strength);
    return 1;
}

// Weight at distance d: 1 inside the focus, a smooth fall to 0 at the rim.
static float brush_weight(const brush_reach *b, float d)
{
    if (d < b->focus)
        return 1.0f;
    float q = (d - b->focus) / (b->radius - b->focus);
    return 2 * q * q * q - 3 * q * q + 1;
}

// The height the mode aims for at sample (j, i), whose snapshot height is sv.
static float brush_target(const brush_reach *b, int j, int i, float sv)
{
    float c = ed.ter->cell_size, x = (float)j * c, z = (float)i * c;
    switch (b->mode) {
    case ED_RAISE: return sv + b->strength;
    case ED_LOWER: return sv - b->strength;
    case ED_SMOOTH: return smooth_target(&smoothing, j, i);
    case ED_SMUDGE: return smudge_target(j, i, b->smudge, b->strength);
    case ED_GRAD_LINEAR_PAINT: return ed_gradient_linear_value(x, z);
    case ED_GRAD_LINEAR_ADD: return ed_gradient_linear_value(x, z) + sv;
    case ED_GRAD_RADIAL_PAINT: return ed_gradient_radial_value(x, z);
    default: return ed_gradient_radial_value(x, z) + sv;
    }
}

// The new height of a sample now at h: the snapshot height sv moved toward
// the target k by the weight w. 0 (left alone) unless that takes it farther
// from the snapshot than the stroke already has, so one stroke never piles
// up over itself.
static int brush_result(const brush_reach *b, float sv, float h, float k, float w, float *out)
{
    float mv = sv + (k - sv) * w;
    if (!(fabsf(mv - sv) > fabsf(h - sv)))
        return 0;
    if (b->gradient) {
        // Below Strength 0 each application moves only part of the way.
        float f = b->strength < 1.0f ? b->strength : 1.0f, l = (mv - sv) * f;
        mv = l >= 0.0f ? fminf(mv, h + l) : fmaxf(mv, h + l);
    }
    if (b->submode == ED_SUB_RAISE_ONLY && mv < sv)
        mv = sv;
    if (b->submode == ED_SUB_LOWER_ONLY && mv > sv)
        mv = sv;
    *out = mv;
    return 1;
}

static void brush_sample(terrain *t, const brush_reach *b, int j, int i)
{
    float c = t->cell_size;
    float dx = (float)j * c - b->cx, dz = (float)i * c - b->cz;
    float d = sqrtf(dx * dx + dz * dz);
    if (d >= b->radius)
        return;
    float w = brush_weight(b, d), sv = snap_at(t, j, i), mv;
    float k = brush_target(b, j, i, sv);
    if (brush_result(b, sv, t->heights[i * t->side + j], k, w, &mv))
        put_height(t, j, i, mv);
}

void ed_brush_apply(const float p[2])
{
    terrain *t = ed.ter;
    brush_reach b;
    if (!t || !t->heights || !ed.snapshot || !brush_mode(ed.mode) || !brush_begin(t, p, &b))
        return;
    for (int i = b.z0; i <= b.z1; i++)
        for (int j = b.x0; j <= b.x1; j++)
            brush_sample(t, &b, j, i);
    after_edit(t, b.x0, b.z0, b.x1, b.z1);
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
