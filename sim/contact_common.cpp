// Shared pieces of contact generation: the terrain's cell window and
// triangles, the normal repair, soft parameters and the guarded joint.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "base/mathlib.h"
#include "sim/contact_private.h"
#include "sim/sim.h"

void contact_soft_params(dSurfaceParameters *surface, float kp, float kd)
{
    float hkp = kp * RIDER_STEP;
    surface->soft_erp = hkp / (hkp + kd);
    surface->soft_cfm = 1.0f / (hkp + kd);
}

void contact_body_frame(dBodyID body, float pos[3], float rot[9])
{
    const dReal *p = dBodyGetPosition(body);
    const dReal *R = dBodyGetRotation(body);
    v3_from(pos, p);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            rot[r * 3 + c] = (float)R[r * 4 + c];
}

// Every ground search is bounded: cells a terrain's width or more beyond its
// edge are never searched. The ground out there is only the edge drawn out
// flat, and a body that far out (a start gate at 1e38 ft, a bike thrown to
// 1e31 ft by damaged frictions, a NaN) would give a window of billions of
// cells, or none that converts to an int. A window that misses the bounded
// range is empty; within it the cells are the body's own, unchanged.
void contact_window_of(const terrain *t, float x, float z, float rho, contact_window *w)
{
    float inv = 1.0f / t->cell_size;
    float t0 = floorf((x - rho) * inv), t1 = ceilf((x + rho) * inv) - 1;
    float u0 = floorf((z - rho) * inv), u1 = ceilf((z + rho) * inv) - 1;
    float lo = -(float)t->side, hi = 2.0f * (float)t->side;
    if (!(t0 <= hi && t1 >= lo && u0 <= hi && u1 >= lo)) { // also every NaN
        w->t0 = w->u0 = 0;
        w->t1 = w->u1 = -1;
        return;
    }
    w->t0 = (int)fmaxf(t0, lo);
    w->t1 = (int)fminf(t1, hi);
    w->u0 = (int)fmaxf(u0, lo);
    w->u1 = (int)fminf(u1, hi);
}

int contact_ground_below(const terrain *t, float x, float z, float rho, float y)
{
    contact_window w;
    contact_window_of(t, x, z, rho, &w);
    if (w.t1 < w.t0 || w.u1 < w.u0)
        return 1; // no ground within reach
    int side = t->side;
    for (int u = w.u0; u <= w.u1 + 1; u++) {
        int row = side * (u < 0 ? 0 : u >= side ? side - 1 : u);
        for (int i = w.t0; i <= w.t1 + 1; i++)
            if (!(t->heights[row + (i < 0 ? 0 : i >= side ? side - 1 : i)] < y))
                return 0;
    }
    return 1;
}

static inline int clamp_index(int i, int side) { return m_clampi(i, 0, side - 1); }

static void sample(const terrain *t, int i, int j, float *o)
{
    int side = t->side;
    o[0] = (float)i * t->cell_size;
    o[1] = t->heights[clamp_index(i, side) + side * clamp_index(j, side)];
    o[2] = (float)j * t->cell_size;
}

void contact_cell_triangles(const terrain *t, int cx, int cz, float tri1[9], float tri2[9])
{
    int flag = ((cx ^ cz) & 1) == 0;
    sample(t, cx, cz, tri1);
    sample(t, cx, cz + 1, tri1 + 3);
    sample(t, cx + 1, cz + flag, tri1 + 6);
    sample(t, cx + 1, cz + 1, tri2);
    sample(t, cx + 1, cz, tri2 + 3);
    sample(t, cx, cz + 1 - flag, tri2 + 6);
}

void contact_repair_normal(float n[3])
{
    if (n[1] < 0) {
        if (n[0] * n[0] + n[2] * n[2] >= 1.0f / 1024)
            n[1] = 0;
        else
            v3_set(n, 0, 1, 0);
    }
    float len = v3_len(n);
    if (!(len > 0) || !isfinite(len))
        v3_set(n, 0, 1, 0);
    else
        v3_scale(n, n, 1.0f / len);
}

dJointID contact_make(int mode, float mu, float kp, float kd, const float pos[3],
                      const float normal[3], float depth, const float *fdir1, dBodyID b1,
                      dBodyID b2)
{
    if (!sim_finite3(pos) || !sim_finite3(normal) || !isfinite(depth) || !isfinite(mu) ||
        !isfinite(kp) || !isfinite(kd) || !(kp * RIDER_STEP + kd > 0) ||
        (fdir1 && !sim_finite3(fdir1))) {
        sim_dropped_values++;
        return nullptr;
    }
    dContact c;
    memset(&c, 0, sizeof c);
    c.surface.mode = mode | (fdir1 ? dContactFDir1 : 0);
    c.surface.mu = mu;
    contact_soft_params(&c.surface, kp, kd);
    for (int i = 0; i < 3; i++) {
        c.geom.pos[i] = pos[i];
        c.geom.normal[i] = normal[i];
        if (fdir1)
            c.fdir1[i] = fdir1[i];
    }
    c.geom.depth = depth;
    dJointID j = dJointCreateContact(sim_state.world, sim_state.contact_group, &c);
    sim_state.contact_joints++;
    // Its constraint rows (friction adds two), for the benchmarks' count of
    // what each island asks of the solver.
    dJointSetData(j, (void *)(intptr_t)(mu > 0 ? 3 : 1));
    dJointAttach(j, b1, b2);
    return j;
}
