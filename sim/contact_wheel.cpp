// Wheels against the ground: a torus (ring R, tyre tube r) against the
// terrain triangles, with tile friction by slip speed, depth-dependent
// stiffness, a friction direction and rolling resistance.
#include <math.h>
#include <string.h>

#include "sim/contact_private.h"

void contact_circle_point_toward(const float c[3], const float a[3], float radius, const float q[3],
                                 float out[3])
{
    float v[3];
    v3_sub(v, q, c);
    v3_mad(v, v, a, -v3_dot(v, a));
    // A point on the axle has no nearest circle point: try fixed directions.
    for (int k = 1; v3_len2(v) < radius * 1e-6f && k < 8; k++) {
        float cand[3] = {(k & 1) ? radius : 0, (k & 2) ? radius : 0, (k & 4) ? radius : 0};
        v3_mad(v, cand, a, -v3_dot(cand, a));
    }
    float len = v3_len(v);
    if (!(len > 0)) {
        v3_set(out, c[0], c[1], c[2]);
        return;
    }
    v3_mad(out, c, v, radius / len);
}

namespace {

struct quartic {
    float R2, alpha, beta, delta, a, b;
    float g(float t) const
    {
        float p = alpha * t - beta, s = alpha * t * t - 2 * beta * t + delta, l = a * t - b;
        return R2 * p * p - s * l * l;
    }
    float dg(float t) const
    {
        float p = alpha * t - beta, s = alpha * t * t - 2 * beta * t + delta, l = a * t - b;
        return 2 * R2 * alpha * p - ((2 * alpha * t - 2 * beta) * l * l + s * 2 * a * l);
    }
};

float newton(const quartic &q, float t)
{
    int accepted = 0;
    while (accepted < 4) {
        float d = q.dg(t);
        if (!(fabsf(d) >= 9.313226e-10f))
            break; // 2^-30
        float next = t - q.g(t) / d;
        if (!(fabsf(q.g(next)) <= fabsf(q.g(t))))
            break;
        t = next;
        accepted++;
    }
    return t;
}

// Distance from the edge point at parameter t to the ring, with both points.
float edge_candidate(const float c[3], const float a[3], float R, const float *ti, const float e[3],
                     float t, float ep[3], float cp[3])
{
    t = m_clampf(t, 0, 1);
    v3_mad(ep, ti, e, t);
    contact_circle_point_toward(c, a, R, ep, cp);
    float d[3];
    v3_sub(d, ep, cp);
    return v3_len(d);
}

} // namespace

namespace {

// Distance from c to the segment from p along e.
float segment_distance(const float c[3], const float p[3], const float e[3], float ea)
{
    float q[3], d[3];
    v3_sub(q, c, p);
    float t = m_clampf(v3_dot(q, e) / ea, 0, 1);
    v3_mad(d, q, e, -t);
    return v3_len(d);
}

// The nearest approach of the edge from ti along e (ea = e . e > 0) to the
// ring: where the squared distance is stationary (a quartic in the edge
// parameter), searched by Newton from either side of the ring's foot on the
// edge line; the distance, with the edge point ep and the ring point cp.
float edge_nearest(const float c[3], const float a[3], float R, const float *ti, const float e[3],
                   float ea, float ep[3], float cp[3])
{
    float q[3];
    v3_sub(q, c, ti);
    float eb = v3_dot(e, q), ec = v3_dot(e, a), ed = v3_dot(q, q), ef = v3_dot(q, a);
    float g = 1.0f / v3_dot(a, a);
    quartic qu{R * R, ea - g * ec * ec, eb - g * ec * ef, ed - g * ef * ef, ea, eb};
    float w[3];
    v3_cross(w, e, a);
    v3_cross(w, w, a);
    float w2 = v3_len2(w);
    float delta = w2 >= R * 1e-6f ? fabsf(R * v3_dot(w, e) / sqrtf(w2)) / ea : R * 0.001f;
    float t0 = eb / ea;
    float ep2[3], cp2[3];
    float d1 = edge_candidate(c, a, R, ti, e, newton(qu, t0 - delta), ep, cp);
    float d2 = edge_candidate(c, a, R, ti, e, newton(qu, t0 + delta), ep2, cp2);
    if (d2 < d1) {
        d1 = d2;
        memcpy(ep, ep2, sizeof ep2);
        memcpy(cp, cp2, sizeof cp2);
    }
    return d1;
}

// Distance from corner v to the ring, whose inside disc counts as solid.
float corner_distance(const float c[3], const float a[3], float R, const float *v)
{
    float o[3], d[3];
    v3_sub(o, v, c);
    v3_mad(o, o, a, -v3_dot(o, a));
    float len = v3_len(o);
    if (len > R)
        v3_scale(o, o, R / len);
    v3_add(o, o, c);
    v3_sub(d, v, o);
    return v3_len(d);
}

// The ring passes through edge i at ring point cp: the normal across the
// edge, turned toward the triangle's side n, and the point a tyre radius
// in from the ring.
void through_edge_contact(const float c[3], const float a[3], float r, const float tri[9], int i,
                          const float n[3], const float cp[3], float point[3], float normal[3])
{
    const float *ti = tri + 3 * i, *tj = tri + 3 * ((i + 1) % 3);
    float e[3], w[3], m[3];
    v3_sub(e, tj, ti);
    v3_sub(w, cp, c);
    v3_cross(w, w, a);
    if (v3_dot(w, n) < 0)
        v3_scale(w, w, -1);
    v3_cross(m, e, w);
    if (v3_len2(m) < CONTACT_EPS)
        v3_set(m, n[0], n[1], n[2]);
    float len = v3_len(m);
    v3_scale(normal, m, len > 0 ? 1.0f / len : 0.0f);
    v3_mad(point, cp, normal, -r);
}

// The edge test: the nearest of the three edges and then the three corners
// (ties keep the earlier). Edges that cannot come nearer to the ring than
// cutoff are not searched (the public test uses no cutoff).
float torus_edge(const float c[3], const float a[3], float R, float r, const float tri[9],
                 const float n[3], float point[3], float normal[3], float cutoff)
{
    float best = INFINITY, best_ep[3] = {0, 0, 0}, best_cp[3] = {0, 0, 0};
    int winner = -1; // edge 0..2, corner 3..5
    for (int i = 0; i < 3; i++) {
        const float *ti = tri + 3 * i, *tj = tri + 3 * ((i + 1) % 3);
        float e[3];
        v3_sub(e, tj, ti);
        float ea = v3_dot(e, e);
        if (!(ea > 0) || segment_distance(c, ti, e, ea) - R >= cutoff)
            continue;
        float ep[3], cp[3];
        float dist = edge_nearest(c, a, R, ti, e, ea, ep, cp);
        if (dist < best) {
            best = dist;
            winner = i;
            memcpy(best_ep, ep, sizeof ep);
            memcpy(best_cp, cp, sizeof cp);
        }
    }
    for (int i = 0; i < 3; i++) {
        float dist = corner_distance(c, a, R, tri + 3 * i);
        if (dist < best) {
            best = dist;
            winner = 3 + i;
        }
    }
    if (winner < 0) { // degenerate or out of reach: nothing to touch
        v3_set(normal, 0, 1, 0);
        v3_set(point, c[0], c[1], c[2]);
        return INFINITY;
    }
    if (winner >= 3) {
        const float *v = tri + 3 * (winner - 3);
        float d[3];
        v3_sub(d, v, c);
        v3_set(point, v[0], v[1], v[2]);
        float s = v3_dot(d, a) > 0 ? -1.0f : 1.0f;
        v3_scale(normal, a, s);
        return best;
    }
    if (best > CONTACT_EPS) {
        v3_set(point, best_ep[0], best_ep[1], best_ep[2]);
        v3_sub(normal, best_cp, best_ep);
        return best;
    }
    through_edge_contact(c, a, r, tri, winner, n, best_cp, point, normal);
    return best;
}

} // namespace

float contact_torus_triangle_edge(const float c[3], const float a[3], float R, float r,
                                  const float tri[9], const float n[3], float point[3],
                                  float normal[3])
{
    return torus_edge(c, a, R, r, tri, n, point, normal, INFINITY);
}

namespace {

// A triangle as the torus test sees it: corners, edges T(i+1) - Ti, the
// plane normal n = e0 x (T2 - T0) with its length and unit nh, and the
// outward edge normals m = e x n.
struct torus_face {
    const float *t[3];
    float e[3][3];
    float n[3], nlen, nh[3];
    float m[3][3];
};

// 0 for a triangle without area.
int torus_face_of(const float tri[9], torus_face *f)
{
    for (int i = 0; i < 3; i++)
        f->t[i] = tri + 3 * i;
    v3_sub(f->e[0], f->t[1], f->t[0]);
    v3_sub(f->e[1], f->t[2], f->t[1]);
    v3_sub(f->e[2], f->t[0], f->t[2]);
    float e20[3];
    v3_sub(e20, f->t[2], f->t[0]);
    v3_cross(f->n, f->e[0], e20);
    f->nlen = v3_len(f->n);
    if (!(f->nlen > 0))
        return 0;
    for (int i = 0; i < 3; i++)
        v3_cross(f->m[i], f->e[i], f->n);
    v3_scale(f->nh, f->n, 1.0f / f->nlen);
    return 1;
}

// 1 when p lies outside the triangle across any edge (seen along n).
int outside_any_edge(const torus_face *f, const float p[3])
{
    int outside = 0;
    for (int i = 0; i < 3; i++) {
        float tmp[3];
        v3_sub(tmp, p, f->t[i]);
        if (v3_dot(tmp, f->m[i]) > 0)
            outside = 1;
    }
    return outside;
}

// The unit direction in the wheel's plane that points most against the
// triangle's normal: toward the ring's lowest point on the plane.
void lowest_ring_direction(const torus_face *f, const float a[3], float d[3])
{
    v3_cross(d, f->n, a);
    v3_cross(d, d, a);
    if (v3_dot(d, f->n) > 0)
        v3_scale(d, d, -1);
    float dlen = v3_len(d);
    if (!(dlen > 1e-6f * f->nlen)) {
        // Wheel lying flat on this triangle's plane: every ring point is
        // equally low, so any in-plane direction serves.
        float side[3] = {1, 0, 0};
        if (fabsf(a[0]) > 0.9f)
            v3_set(side, 0, 0, 1);
        v3_mad(d, side, a, -v3_dot(side, a));
        dlen = v3_len(d);
    }
    v3_scale(d, d, 1.0f / dlen);
}

// The lowest ring point pd is above the plane (by below / nlen): a contact
// at its foot when that lies on the triangle; 0 leaves it to the edges.
int ring_above_plane(const torus_face *f, const float c[3], const float a[3], float R, float r,
                     const float pd[3], float below, float point[3], float normal[3], float *depth)
{
    if (outside_any_edge(f, pd))
        return 0;
    float foot[3], cp[3];
    v3_mad(foot, pd, f->nh, -below / f->nlen);
    contact_circle_point_toward(c, a, R, foot, cp);
    v3_set(normal, f->nh[0], f->nh[1], f->nh[2]);
    v3_mad(point, cp, f->nh, -r);
    *depth = r - below / f->nlen;
    return 1;
}

// The whole ring is below the plane: deep only with the centre over the
// triangle (seen from above); 0 leaves it to the edges.
int ring_below_plane(const torus_face *f, const float c[3], float R, const float pd[3],
                     float point[3], float normal[3], float *depth)
{
    for (int i = 0; i < 3; i++) {
        const float *e = f->e[i];
        float mv[3] = {-e[2], 0, e[0]}; // e x (0, 1, 0)
        float tmp[3];
        v3_sub(tmp, c, f->t[i]);
        if (v3_dot(tmp, mv) > 0)
            return 0;
    }
    v3_set(normal, 0, 1, 0);
    v3_set(point, pd[0], pd[1], pd[2]);
    *depth = 2 * R;
    return 1;
}

// The ring crosses the plane where the line from the centre along d meets
// it. Over the triangle: the lowest point's depth. Outside, an edge that
// the wheel's plane cuts inside the ring gives a contact across that edge
// (the probe takes none); 0 leaves it to the edge test.
int ring_crosses_plane(const torus_face *f, const float c[3], const float a[3], float R, float r,
                       const float d[3], const float pd[3], float below, int probe, float point[3],
                       float normal[3], float *depth)
{
    float tmp[3], x[3];
    v3_sub(tmp, f->t[0], c);
    v3_mad(x, c, d, v3_dot(tmp, f->n) / v3_dot(d, f->n));
    int outside[3], any = 0;
    for (int i = 0; i < 3; i++) {
        v3_sub(tmp, x, f->t[i]);
        outside[i] = v3_dot(tmp, f->m[i]) > 0;
        any |= outside[i];
    }
    if (!any) {
        v3_set(normal, f->nh[0], f->nh[1], f->nh[2]);
        v3_mad(point, pd, f->nh, -r);
        *depth = -below / f->nlen + r;
        return 1;
    }
    int side[3]; // which side of the wheel's plane each corner lies on
    for (int i = 0; i < 3; i++) {
        v3_sub(tmp, f->t[i], c);
        side[i] = v3_dot(tmp, a) <= 0;
    }
    for (int i = 0; i < 3; i++) {
        if (!outside[i] || side[i] == side[(i + 1) % 3])
            continue;
        const float *ti = f->t[i], *e = f->e[i];
        float ea = v3_dot(e, a);
        if (ea == 0)
            continue;
        v3_sub(tmp, c, ti);
        float y[3], yc[3], q[3];
        v3_mad(y, ti, e, v3_dot(tmp, a) / ea);
        v3_sub(yc, y, c);
        if (!(v3_len(yc) < R))
            continue;
        if (probe)
            return 0;
        v3_cross(q, yc, a);
        if (v3_dot(q, f->n) < 0)
            v3_scale(q, q, -1);
        float nm[3];
        v3_cross(nm, e, q);
        float len = v3_len(nm);
        if (!(len > 0))
            v3_set(nm, f->nh[0], f->nh[1], f->nh[2]);
        else
            v3_scale(nm, nm, 1.0f / len);
        float cp[3];
        contact_circle_point_toward(c, a, R, y, cp);
        v3_set(normal, nm[0], nm[1], nm[2]);
        v3_mad(point, cp, nm, -r);
        *depth = r - CONTACT_EPS;
        return 1;
    }
    return 0;
}

// Shared body of the torus test: the face's own contact where the ring's
// lowest point decides it, else the edge test (none when probing). The
// edge test searches only edges that may come nearer to the ring than
// edge_cutoff (r finds every positive depth).
float torus_triangle(float point[3], float normal[3], const float c[3], const float a[3], float R,
                     float r, const float tri[9], int probe, float edge_cutoff)
{
    torus_face f;
    if (!torus_face_of(tri, &f))
        return 0;
    float d[3], pd[3], pu[3], tmp[3];
    lowest_ring_direction(&f, a, d);
    v3_mad(pd, c, d, R);
    v3_mad(pu, c, d, -R);
    v3_sub(tmp, pd, f.t[0]);
    float below = v3_dot(tmp, f.n), depth;
    v3_sub(tmp, pu, f.t[0]);
    int found;
    if (!(below <= 0)) // the lowest ring point above the plane (a NaN pose touches nothing)
        found = ring_above_plane(&f, c, a, R, r, pd, below, point, normal, &depth);
    else if (v3_dot(tmp, f.n) > 0) // the highest ring point is above it
        found = ring_crosses_plane(&f, c, a, R, r, d, pd, below, probe, point, normal, &depth);
    else
        found = ring_below_plane(&f, c, R, pd, point, normal, &depth);
    if (found)
        return depth;
    if (probe)
        return 0;
    return r - torus_edge(c, a, R, r, tri, f.n, point, normal, edge_cutoff);
}

// Only an edge nearer to the ring than r - best can beat the deepest
// contact so far (strictly deeper wins); the margin keeps the edges whose
// searched distance could round below that.
float edge_cutoff(float r, float best) { return fminf(r, r - best + 1e-4f); }

// The wheel against the ground: centre, axle (unit), ring and tyre radii,
// and whether it only probes (first contact centre-out, no edges).
struct wheel_torus {
    float c[3], a[3];
    float R, r;
    int probe;
};

// The deepest contact so far (depth 0: none).
struct ground_hit {
    float depth;
    float point[3], normal[3];
};

// Index i of n in visiting order: ascending, or probing from the middle
// outward (m, m + 1, m - 1, m + 2, ...).
int visit_order(int i, int n, int probe)
{
    if (!probe)
        return i;
    int mid = (n - 1) / 2, k = (i + 1) / 2;
    return mid + ((i & 1) ? k : -k);
}

// The two triangles of cell (cx, u) against the wheel; 1 when one of them
// gave the probe its contact.
int cell_contact(const terrain *t, int cx, int u, const wheel_torus *w, ground_hit *best)
{
    float tris[2][9];
    contact_cell_triangles(t, cx, u, tris[0], tris[1]);
    for (int k = 0; k < 2; k++) {
        // A triangle wholly below the torus cannot touch it.
        const float *q = tris[k];
        if (fmaxf(q[1], fmaxf(q[4], q[7])) < w->c[1] - w->R - w->r)
            continue;
        float p[3], n[3];
        float d = torus_triangle(p, n, w->c, w->a, w->R, w->r, tris[k], w->probe,
                                 edge_cutoff(w->r, best->depth));
        if (d > best->depth && isfinite(d)) {
            best->depth = d;
            memcpy(best->point, p, sizeof p);
            memcpy(best->normal, n, sizeof n);
            if (w->probe)
                return 1;
        }
    }
    return 0;
}

// Deepest (or, probing, first centre-out) contact of the wheel's window.
int wheel_ground(const terrain *t, const wheel_contact *wc, float point[3], float normal[3],
                 float *depth, int probe)
{
    wheel_torus w;
    body_pos(wc->body, w.c);
    body_to_world(wc->body, wc->axle[0], wc->axle[1], wc->axle[2], w.a);
    w.R = wc->ring_radius;
    w.r = wc->tyre_radius;
    w.probe = probe;
    float reach = w.R + w.r;
    // A wheel clear above every sample of its window touches nothing there.
    if (sim_finite3(w.c) && contact_ground_below(t, w.c[0], w.c[2], reach, w.c[1] - w.R - w.r))
        return 0;
    contact_window win;
    contact_window_of(t, w.c[0], w.c[2], reach, &win);
    int nu = win.u1 - win.u0 + 1, nt = win.t1 - win.t0 + 1, hit = 0;
    ground_hit best = {};
    for (int iu = 0; iu < nu && !hit; iu++)
        for (int it = 0; it < nt && !hit; it++)
            hit = cell_contact(t, win.t0 + visit_order(it, nt, probe),
                               win.u0 + visit_order(iu, nu, probe), &w, &best);
    if (!(best.depth > 0))
        return 0;
    memcpy(point, best.point, sizeof best.point);
    memcpy(normal, best.normal, sizeof best.normal);
    contact_repair_normal(normal);
    *depth = best.depth;
    return 1;
}

// Piecewise-linear friction in the squared slip speed.
} // namespace

float contact_tile_friction(const terrain *t, int tile, float s2)
{
    const float *k = t->friction_key[tile], *v = t->friction_value[tile];
    int i = 0;
    while (i < TERRAIN_CURVE_POINTS && k[i] != 0 && !(s2 < k[i] * k[i]))
        i++;
    if (i == 0)
        return v[0];
    if (i == TERRAIN_CURVE_POINTS || k[i] == 0)
        return v[i - 1];
    float lo = k[i - 1] * k[i - 1], span = k[i] * k[i] - lo;
    if (!(span > 0))
        return v[i]; // repeated keys
    return v[i - 1] + (v[i] - v[i - 1]) * m_clampf((s2 - lo) / span, 0, 1);
}

// Rolling resistance pair (light touch, full depth), linear in speed.
void contact_tile_rolling(const terrain *t, int tile, float s, float out[2])
{
    const float *k = t->roll_key[tile];
    const float(*v)[2] = t->roll_value[tile];
    int i = 0;
    while (i < TERRAIN_CURVE_POINTS && k[i] != 0 && !(s < k[i]))
        i++;
    if (i == 0 || i == TERRAIN_CURVE_POINTS || k[i] == 0) {
        int j = i == 0 ? 0 : i - 1;
        out[0] = v[j][0];
        out[1] = v[j][1];
        return;
    }
    float span = k[i] - k[i - 1];
    float f = span > 0 ? m_clampf((s - k[i - 1]) / span, 0, 1) : 1;
    out[0] = v[i - 1][0] + (v[i][0] - v[i - 1][0]) * f;
    out[1] = v[i - 1][1] + (v[i][1] - v[i - 1][1]) * f;
}

namespace {

int tile_at(const terrain *t, const float p[3])
{
    if (!t->tile_map)
        return 0;
    int S = terrain_tiles_per_side(t);
    float inv = 1.0f / t->cell_size;
    int ix = (int)m_clampf(p[0] * inv * 0.5f, 0, (float)(S - 1));
    int iz = (int)m_clampf(p[2] * inv * 0.5f, 0, (float)(S - 1));
    int tile = t->tile_map[iz * S + ix];
    return tile < TERRAIN_MAX_TILES ? tile : 0;
}

} // namespace

float contact_torus_triangle_depth(float point[3], float normal[3], const float c[3],
                                   const float a[3], float R, float r, const float tri[9])
{
    return torus_triangle(point, normal, c, a, R, r, tri, 0, r);
}

float contact_torus_triangle_probe(float point[3], float normal[3], const float c[3],
                                   const float a[3], float R, float r, const float tri[9])
{
    return torus_triangle(point, normal, c, a, R, r, tri, 1, r);
}

int contact_wheel_terrain_depth(const terrain *t, const wheel_contact *w, float point[3],
                                float normal[3], float *depth)
{
    return wheel_ground(t, w, point, normal, depth, 0);
}

int contact_wheel_ground_probe(const terrain *t, const wheel_contact *w, float point[3],
                               float normal[3], float *depth)
{
    return wheel_ground(t, w, point, normal, depth, 1);
}

int contact_wheel_terrain(const terrain *t, wheel_contact *w, float friction_scale)
{
    float point[3], normal[3], depth = 0;
    if (!t->heights || !contact_wheel_terrain_depth(t, w, point, normal, &depth)) {
        w->depth = 0;
        return 0;
    }
    dVector3 pv;
    dBodyGetPointVel(w->body, point[0], point[1], point[2], pv);
    memcpy(w->point, point, sizeof point);
    memcpy(w->normal, normal, sizeof normal);
    w->depth = depth;
    v3_from(w->point_velocity, pv);

    int tile = tile_at(t, point);
    float mu = contact_tile_friction(t, tile, v3_len2(w->point_velocity)) * friction_scale;
    float m = fminf(depth / w->tyre_radius, 1.0f), m3 = m * m * m;
    float kp = m3 * 24000 + 1000, kd = m3 * 2300 + 200;
    float f[3], axle[3];
    v3_cross(f, normal, w->point_velocity);
    if (v3_len2(f) < 1.0f / 1024) {
        body_to_world(w->body, w->axle[0], w->axle[1], w->axle[2], axle);
        v3_cross(f, normal, axle);
    }
    float f2 = v3_len2(f);
    if (f2 > 0)
        v3_scale(f, f, 1.0f / sqrtf(f2));
    dJointID j = contact_make(CONTACT_MODE_GROUND, mu, kp, kd, point, normal, depth,
                              f2 > 0 ? f : nullptr, w->body, nullptr);
    if (j)
        dJointSetFeedback(j, &w->feedback);

    float v[3], roll[2];
    body_vel(w->body, v);
    v3_mad(v, v, normal, -v3_dot(v, normal));
    float s = v3_len(v);
    contact_tile_rolling(t, tile, s, roll);
    if (s > 1)
        v3_scale(v, v, 1.0f / s); // below 1 ft/s the force fades with speed
    float k = -(roll[0] + (roll[1] - roll[0]) * m);
    sim_add_force(w->body, v[0] * k, v[1] * k, v[2] * k);
    return 1;
}
