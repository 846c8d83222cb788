// Spheres against the ground and against each other: collision shapes on
// the terrain, shape pairs and a shape against a wheel's tyre.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "sim/contact_private.h"

// Finds where spheres sink into the terrain, other spheres or a tyre, and turns each touch into a
// joint or a force pair. Ground contacts run from contact_shape_terrain through a search of the
// nearby cells down to this triangle test, and the deepest triangle wins for each sphere. Shape
// pairs and tyres both end in contact_sphere_sphere. Sphere centres live in the shape itself, so
// shape_place must run for the current pose before any of them is read. Cheap bound tests come
// first and only save work.
float contact_sphere_triangle_depth(float point[3], float normal[3], const float c[3], float radius,
                                    const float tri[9])
{
    float e[3][3], n[3], m[3][3], tmp[3];
    for (int i = 0; i < 3; i++)
        v3_sub(e[i], tri + 3 * ((i + 1) % 3), tri + 3 * i);
    float e20[3];
    v3_sub(e20, tri + 6, tri);
    v3_cross(n, e[0], e20);
    float nlen = v3_len(n);
    // A triangle without area has no normal; the depth of 0 counts as no contact, and point and
    // normal stay unset.
    if (!(nlen > 0))
        return 0;
    float nh[3];
    v3_scale(nh, n, 1.0f / nlen);
    int outside = 0;
    for (int i = 0; i < 3; i++) {
        // e x n lies in the plane and points out of the triangle. Only the sign of the dot product
        // is used, so m needs no scaling.
        v3_cross(m[i], e[i], n);
        v3_sub(tmp, c, tri + 3 * i);
        if (v3_dot(tmp, m[i]) > 0)
            outside = 1;
    }
    if (outside) {
        for (int j = 0; j < 3; j++) {
            float el2 = v3_len2(e[j]);
            v3_sub(tmp, c, tri + 3 * j);
            float t = el2 > 0 ? v3_dot(tmp, e[j]) / el2 : -1;
            if (!(t >= 0 && t <= 1))
                continue;
            float w[3];
            v3_mad(w, tmp, e[j], -t);
            float wl = v3_len(w);
            if (wl > 0)
                v3_scale(normal, w, 1.0f / wl);
            else
                v3_set(normal, nh[0], nh[1], nh[2]);
            // The contact point lies on the sphere's surface, one radius from its centre toward
            // the edge. The depth is negative when the edge is out of reach.
            v3_mad(point, c, normal, -radius);
            return radius - wl;
        }
        int best = 0;
        float bd = INFINITY;
        for (int i = 0; i < 3; i++) {
            v3_sub(tmp, c, tri + 3 * i);
            float d2 = v3_len2(tmp);
            if (d2 < bd) {
                bd = d2;
                best = i;
            }
        }
        v3_sub(tmp, c, tri + 3 * best);
        float len = sqrtf(bd);
        if (len > 0)
            v3_scale(normal, tmp, 1.0f / len);
        else
            v3_set(normal, nh[0], nh[1], nh[2]);
        v3_mad(point, c, normal, -radius);
        return radius - len;
    }
    v3_sub(tmp, c, tri);
    // Radius minus the signed height over the plane: with radius 1, a centre 0.4 above gives 0.6
    // and one 0.5 below gives 1.5. Beyond 2, the centre is more than a radius under the face and
    // takes the deep case below.
    float depth = radius - v3_dot(tmp, nh);
    if (depth <= 2 * radius) {
        v3_set(normal, nh[0], nh[1], nh[2]);
        v3_mad(point, c, nh, -radius);
        return depth;
    }
    // Centre deep below the plane: only inside the vertical prism, pushed
    // straight up from the sphere's lowest point.
    for (int i = 0; i < 3; i++) {
        // This is e x (0, 1, 0), the outward direction seen from above. Under a sloping face, a
        // centre can pass the earlier test along the normal and still not be beneath the triangle.
        float mv[3] = {-e[i][2], 0, e[i][0]};
        v3_sub(tmp, c, tri + 3 * i);
        if (v3_dot(tmp, mv) > 0)
            return 0;
    }
    v3_set(normal, 0, 1, 0);
    v3_set(point, c[0], c[1] - radius, c[2]);
    return depth;
}

int contact_sphere_terrain_depth(const terrain *t, const float c[3], float radius, float point[3],
                                 float normal[3], float *depth)
{
    if (!t->heights)
        return 0;
    if (sim_finite3(c) && contact_ground_below(t, c[0], c[2], radius, c[1] - radius))
        return 0;
    contact_window win;
    // With 1 ft cells, x = 2.3 and radius 0.5 search columns 1 and 2. An empty window skips the
    // loops.
    contact_window_of(t, c[0], c[2], radius, &win);
    float best = 0;
    for (int u = win.u0; u <= win.u1; u++)
        for (int cx = win.t0; cx <= win.t1; cx++) {
            float tris[2][9];
            contact_cell_triangles(t, cx, u, tris[0], tris[1]);
            for (int k = 0; k < 2; k++) {
                // A triangle wholly below the sphere cannot touch it.
                const float *q = tris[k];
                if (fmaxf(q[1], fmaxf(q[4], q[7])) < c[1] - radius)
                    continue;
                float p[3], n[3];
                float d = contact_sphere_triangle_depth(p, n, c, radius, tris[k]);
                // Starting from 0 with a strict comparison drops misses and NaN depths and keeps
                // the first of equal depths. When nothing is found, the caller's point, normal and
                // depth are untouched.
                if (d > best && isfinite(d)) {
                    best = d;
                    memcpy(point, p, sizeof p);
                    memcpy(normal, n, sizeof n);
                }
            }
        }
    if (!(best > 0))
        return 0;
    // An edge or corner above the sphere's centre gives a downward normal, which would push the
    // sphere further into the ground.
    contact_repair_normal(normal);
    *depth = best;
    return 1;
}

int contact_shape_terrain(shape *s, dBodyID body, const float pos[3], const float rot[9],
                          const terrain *t)
{
    if (!s)
        return 0;
    // Every sphere lies within the bound of the shape's origin; the margin
    // covers the rounding of the placed centres.
    float bound = s->bound_radius * 1.001f + 0.001f;
    if (t->heights && sim_finite3(pos) &&
        contact_ground_below(t, pos[0], pos[2], bound, pos[1] - bound))
        return 0;
    // The search below reads the placed centres, so this cannot move after the loop.
    shape_place(s, pos, rot);
    int hit = 0;
    for (int i = 0; i < s->count; i++) {
        const shape_sphere *p = &s->spheres[i];
        float point[3], normal[3], depth;
        if (!contact_sphere_terrain_depth(t, p->centre, p->radius, point, normal, &depth))
            continue;
        hit = 1;
        // Ground contacts use a fixed stiffness and damping, not the sphere's own kp and kd: h kp
        // = 2500 / 128 = 19.5, so ERP is 19.5 / 269.5 = 0.072 and CFM 0.0037. A null body makes
        // the call a pure overlap test.
        if (body)
            contact_make(CONTACT_MODE_GROUND, p->mu, 2500, 250, point, normal, depth, nullptr, body,
                         nullptr);
    }
    return hit;
}

namespace {

void point_vel(dBodyID b, const float p[3], float out[3])
{
    // No body means fixed scenery, which has no velocity.
    if (!b) {
        v3_set(out, 0, 0, 0);
        return;
    }
    dVector3 v;
    dBodyGetPointVel(b, p[0], p[1], p[2], v);
    v3_from(out, v);
}

} // namespace

namespace {

enum { SHAPE_NEAR_MAX = 64 }; // spheres a shape pair filters on the stack

// Whether sphere p can overlap any sphere of a shape of bound radius bound
// placed at pos: every such sphere lies within the bound, and the margin
// covers the rounding of the placed centres (values that are not finite
// are left to the pair test).
int sphere_may_reach(const shape_sphere *p, const float pos[3], float bound)
{
    float d[3];
    v3_sub(d, p->centre, pos);
    // Radius 0.5 against a bound of 2 gives a limit of 2.5035.
    float limit = (p->radius + bound) * 1.001f + 0.001f;
    return !(v3_len2(d) >= limit * limit);
}

} // namespace

int contact_sphere_sphere(const shape_sphere *a, dBodyID body_a, const shape_sphere *b,
                          dBodyID body_b, int direct_spring, contact_record *out)
{
    float d[3];
    v3_sub(d, b->centre, a->centre);
    float rs = a->radius + b->radius, d2 = v3_len2(d);
    if (rs * rs <= d2)
        return 0;
    // Nothing can be pushed here, and out is left unwritten. A caller that reads out must pass at
    // least one body, as contact_shape_wheel does with the wheel's.
    if (!body_a && !body_b)
        return 1;
    float len = sqrtf(d2);
    float n[3], point[3];
    if (len > 0)
        v3_scale(n, d, 1.0f / len);
    else
        v3_set(n, 0, 1, 0); // concentric: any direction parts them
    float depth = rs - len;
    // The middle of the overlap: radii 1 and 0.5 with centres 1.2 apart give depth 0.3 and a point
    // 0.85 from A's centre, halfway between the surfaces at 0.7 and 1.0.
    v3_mad(point, a->centre, n, a->radius - depth * 0.5f);
    if (out) {
        memcpy(out->point, point, sizeof point);
        point_vel(body_a, point, out->point_velocity);
        memcpy(out->normal, n, sizeof n);
        out->depth = depth;
    }
    float mu = fminf(a->mu, b->mu), kp = fminf(a->kp, b->kp), kd = fminf(a->kd, b->kd);
    if (!direct_spring) {
        // n runs from A to B and ODE expects the normal to point into the first body, so B is
        // attached first.
        contact_make(CONTACT_MODE_GROUND, mu, kp, kd, point, n, depth, nullptr, body_b, body_a);
        return 1;
    }
    float va[3], vb[3], dv[3];
    point_vel(body_a, point, va);
    point_vel(body_b, point, vb);
    v3_sub(dv, va, vb);
    // The speed term is positive while the bodies close in. With kp 2500 and kd 250, depth 0.01
    // and closing speed 2 give 25 + 500 = 525; depth 0.5 alone would give 1250 and is cut to 1000.
    float f = m_clampf(v3_dot(dv, n) * kd + depth * kp, -1000, 1000);
    float fb[3], fa[3];
    v3_scale(fb, n, f);
    v3_scale(fa, n, -f);
    if (body_b && dBodyIsEnabled(body_b))
        sim_add_force_at_pos(body_b, fb, point);
    if (body_a && dBodyIsEnabled(body_a))
        sim_add_force_at_pos(body_a, fa, point);
    return 1;
}

int contact_shape_shape(shape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9],
                        shape *b, dBodyID body_b, const float pos_b[3], const float rot_b[9],
                        int direct_spring)
{
    if (!a || !b)
        return 0;
    float d[3];
    v3_sub(d, pos_b, pos_a);
    if (!(v3_len(d) < a->bound_radius + b->bound_radius))
        return 0;
    shape_place(a, pos_a, rot_a);
    shape_place(b, pos_b, rot_b);
    // Only spheres that reach into the other shape's bound can meet one of
    // its spheres; pairs are still tried in order, A's spheres outermost.
    uint8_t near_a[SHAPE_NEAR_MAX];
    int filtered = b->count <= SHAPE_NEAR_MAX;
    // B's spheres are checked once here instead of once per sphere of A. With more than 64 of them
    // the filter is off and every one is tried, which costs time but finds the same contacts.
    for (int k = 0; filtered && k < b->count; k++)
        near_a[k] = sphere_may_reach(&b->spheres[k], pos_a, a->bound_radius);
    int hit = 0;
    for (int i = 0; i < a->count; i++) {
        const shape_sphere *sa = &a->spheres[i];
        if (!sphere_may_reach(sa, pos_b, b->bound_radius))
            continue;
        // Every overlapping pair must be visited, since each adds its own joint or forces; hit
        // only gathers the result.
        for (int k = 0; k < b->count; k++)
            if (!filtered || near_a[k])
                hit |= contact_sphere_sphere(sa, body_a, &b->spheres[k], body_b, direct_spring,
                                             nullptr);
    }
    return hit;
}

int contact_shape_wheel(shape *s, dBodyID body, const float pos[3], const float rot[9],
                        wheel_contact *w, int direct_spring)
{
    if (!s)
        return 0;
    float c[3], a[3], d[3];
    body_pos(w->body, c);
    v3_sub(d, pos, c);
    if (!(v3_len(d) < w->tyre_radius + w->ring_radius + s->bound_radius))
        return 0;
    body_to_world(w->body, w->axle[0], w->axle[1], w->axle[2], a);
    shape_place(s, pos, rot);
    contact_record best{}, rec;
    int hit = 0;
    for (int i = 0; i < s->count; i++) {
        // The tyre tube lies within R + r of the wheel's centre.
        if (!sphere_may_reach(&s->spheres[i], c, w->ring_radius + w->tyre_radius))
            continue;
        shape_sphere tyre{};
        // The ring point nearest to the sphere stands in for the whole tyre, as a sphere of the
        // tube's radius. It differs for each sphere, so it is found anew each time.
        contact_circle_point_toward(c, a, w->ring_radius, s->spheres[i].centre, tyre.centre);
        tyre.radius = w->tyre_radius;
        tyre.mu = 1;
        // These equal the stiffness and damping contact_wheel_terrain reaches at full depth (24000
        // + 1000 and 2300 + 200). The pair test takes the lower values, so a softer shape sphere
        // decides.
        tyre.kp = 25000;
        tyre.kd = 2500;
        // The tyre goes in as A so that the recorded velocity is that of the wheel's body.
        if (!contact_sphere_sphere(&tyre, w->body, &s->spheres[i], body, direct_spring, &rec))
            continue;
        hit = 1;
        if (rec.depth > best.depth)
            best = rec;
    }
    // A depth of 0 means the ground found nothing, so contact_wheel_terrain has to run earlier in
    // the tick. A shape recorded here likewise blocks later ones from replacing it.
    if (best.depth > 0 && w->depth == 0) {
        memcpy(w->point, best.point, sizeof best.point);
        memcpy(w->point_velocity, best.point_velocity, sizeof best.point_velocity);
        memcpy(w->normal, best.normal, sizeof best.normal);
        w->depth = best.depth;
        // No joint made here reports into this feedback, so forces from an earlier ground contact
        // would otherwise remain beside the new point.
        memset(&w->feedback, 0, sizeof w->feedback);
    }
    return hit;
}
