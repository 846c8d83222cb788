// Mesh building and the ".rk" and ".shp" writers.
#include "tools/databuilder/db_model.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Assembles triangle meshes in memory and prints them as model text. The primitives compute
// positions, outward normals and texture coordinates, then append them through db_mesh_vertex and
// db_mesh_triangle, which grow the arrays of the mesh. Since new vertices go at the end, a caller
// notes m->nv before adding a part and hands it to db_mesh_transform or db_mesh_bone to edit from
// that part on. Vertices start with zero bone weights, so parts of a skinned model need
// db_mesh_bone before db_model_write. The collision spheres of db_shape_write are independent of
// the meshes.
static const float DB_PI = 3.14159265f;

// Capacity is counted in elements and doubles from 64, so a need of 65 gives 128 and repeated
// appends seldom reallocate. The block may move, so the caller must store the returned pointer in
// place of the old one. Running out of memory ends the program, which is why callers test nothing.
static void *db_grow(void *p, int *cap, int need, size_t elem)
{
    if (need <= *cap)
        return p;
    int c = *cap ? *cap : 64;
    while (c < need)
        c *= 2;
    void *q = realloc(p, (size_t)c * elem);
    if (!q) {
        fprintf(stderr, "databuilder: out of memory\n");
        exit(1);
    }
    *cap = c;
    return q;
}

db_mesh db_mesh_make(float shininess, float r, float g, float b)
{
    db_mesh m;
    // Null arrays with zero capacity make the first append allocate, as realloc of null acts like
    // malloc.
    memset(&m, 0, sizeof m);
    m.shininess = shininess, m.alpha = 1, m.r = r, m.g = g, m.b = b;
    return m;
}

// Clears the whole struct, material included, so a second call only frees null pointers. A plain
// copy of a db_mesh shares its arrays, so just one of the copies may be freed.
void db_mesh_free(db_mesh *m)
{
    free(m->v);
    free(m->tri);
    memset(m, 0, sizeof *m);
}

// Normals may come in at any length and are scaled to unit length here, which lets the primitives
// pass raw cross products and sums. Growing can move the array, so keep the returned index rather
// than a pointer to a vertex.
int db_mesh_vertex(db_mesh *m, const float p[3], const float n[3], float u, float v)
{
    m->v = (db_vertex *)db_grow(m->v, &m->cap_v, m->nv + 1, sizeof(db_vertex));
    db_vertex *x = &m->v[m->nv];
    memset(x, 0, sizeof *x);
    float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero normal, as from a quad with no area, becomes (0, 1, 0) instead of dividing by zero.
    for (int i = 0; i < 3; i++)
        x->p[i] = p[i], x->n[i] = l > 0 ? n[i] / l : (i == 1);
    x->uv[0] = u, x->uv[1] = v;
    return m->nv++;
}

void db_mesh_triangle(db_mesh *m, int a, int b, int c)
{
    // cap_t counts ints, not triangles: the 22nd triangle needs 66 and grows the array from 64 to
    // 128.
    m->tri = (int *)db_grow(m->tri, &m->cap_t, 3 * (m->nt + 1), sizeof(int));
    m->tri[3 * m->nt] = a, m->tri[3 * m->nt + 1] = b, m->tri[3 * m->nt + 2] = c;
    m->nt++;
}

static float db_lerp(float a, float b, float t) { return a + (b - a) * t; }

// The normal is (b - a) x (d - a), so c should lie in the plane of the other three. With a at the
// origin, b along +x and d along +y, the front faces +z. Corner a takes the lower left of the
// texture rect in image space.
void db_prim_quad(db_mesh *m, const float a[3], const float b[3], const float c[3],
                  const float d[3], db_uv_rect uv, int two_sided)
{
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
          e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    // two_sided is the loop bound and must be 0 or 1. The back gets its own four vertices, because
    // a vertex holds one normal, and the reversed winding that matches it.
    for (int side = 0; side <= two_sided; side++) {
        float s = side ? -1.0f : 1.0f, ns[3] = {n[0] * s, n[1] * s, n[2] * s};
        int i0 = db_mesh_vertex(m, a, ns, uv.u0, uv.v1),
            i1 = db_mesh_vertex(m, b, ns, uv.u1, uv.v1);
        int i2 = db_mesh_vertex(m, c, ns, uv.u1, uv.v0),
            i3 = db_mesh_vertex(m, d, ns, uv.u0, uv.v0);
        if (side) {
            db_mesh_triangle(m, i0, i2, i1);
            db_mesh_triangle(m, i0, i3, i2);
        } else {
            db_mesh_triangle(m, i0, i1, i2);
            db_mesh_triangle(m, i0, i2, i3);
        }
    }
}

// Adds 24 vertices and 12 triangles, as faces share no vertices and so keep sharp edges. Each face
// shows the whole uv rect. lo must be below hi on every axis; swapping one axis turns the faces
// inward.
void db_prim_box(db_mesh *m, const float lo[3], const float hi[3], db_uv_rect uv)
{
    // each face: corners counter-clockwise seen from outside
    float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    float f[6][4][3] = {
        {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}, // +x
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, // -x
        {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}, // +y
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, // -y
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, // +z
        {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, // -z
    };
    for (int i = 0; i < 6; i++)
        db_prim_quad(m, f[i][0], f[i][1], f[i][2], f[i][3], uv, 0);
}

// Two unit vectors perpendicular to unit axis d.
static void db_basis(const float d[3], float u[3], float w[3])
{
    // The helper axis must not be parallel to d, or the cross product vanishes and the division
    // below fails; near x it switches to y. The result satisfies u x w = d, which the winding in
    // db_cylinder relies on.
    float a[3] = {1, 0, 0};
    if (fabsf(d[0]) > 0.9f)
        a[0] = 0, a[1] = 1;
    u[0] = d[1] * a[2] - d[2] * a[1], u[1] = d[2] * a[0] - d[0] * a[2],
    u[2] = d[0] * a[1] - d[1] * a[0];
    float l = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int i = 0; i < 3; i++)
        u[i] /= l;
    w[0] = d[1] * u[2] - d[2] * u[1], w[1] = d[2] * u[0] - d[0] * u[2],
    w[2] = d[0] * u[1] - d[1] * u[0];
}

static void db_cylinder(db_mesh *m, const float a[3], const float b[3], float ra, float rb,
                        int segments, db_uv_rect uv, int caps)
{
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Coinciding ends give no direction, so nothing is appended.
    if (len <= 0)
        return;
    for (int i = 0; i < 3; i++)
        d[i] /= len;
    float u[3], w[3];
    db_basis(d, u, w);
    float slope = (ra - rb) / len; // normals lean toward the thin end
    int base = m->nv;
    // The last column repeats the position of the first but carries u1, so the texture does not
    // run backwards across the seam. Six segments give 14 vertices.
    for (int k = 0; k <= segments; k++) {
        float t = 2 * DB_PI * k / segments, c = cosf(t), s = sinf(t);
        float r[3] = {u[0] * c + w[0] * s, u[1] * c + w[1] * s, u[2] * c + w[2] * s};
        float n[3] = {r[0] + d[0] * slope, r[1] + d[1] * slope, r[2] + d[2] * slope};
        float pa[3] = {a[0] + r[0] * ra, a[1] + r[1] * ra, a[2] + r[2] * ra};
        float pb[3] = {b[0] + r[0] * rb, b[1] + r[1] * rb, b[2] + r[2] * rb};
        float uu = db_lerp(uv.u0, uv.u1, (float)k / segments);
        db_mesh_vertex(m, pa, n, uu, uv.v1);
        db_mesh_vertex(m, pb, n, uu, uv.v0);
    }
    for (int k = 0; k < segments; k++) {
        int i = base + 2 * k;
        db_mesh_triangle(m, i, i + 2, i + 3);
        db_mesh_triangle(m, i, i + 3, i + 1);
    }
    // Caps need their own ring, since their normals point along the axis while the side's point
    // outward.
    for (int end = 0; end < 2 && caps; end++) {
        const float *c = end ? b : a;
        float rad = end ? rb : ra;
        // An end of radius zero is the tip of a cone and needs no cap.
        if (rad <= 0)
            continue;
        float n[3] = {end ? d[0] : -d[0], end ? d[1] : -d[1], end ? d[2] : -d[2]};
        int centre = db_mesh_vertex(m, c, n, (uv.u0 + uv.u1) / 2, (uv.v0 + uv.v1) / 2);
        int first = m->nv;
        for (int k = 0; k < segments; k++) {
            float t = 2 * DB_PI * k / segments, cs = cosf(t), sn = sinf(t);
            float p[3] = {c[0] + (u[0] * cs + w[0] * sn) * rad,
                          c[1] + (u[1] * cs + w[1] * sn) * rad,
                          c[2] + (u[2] * cs + w[2] * sn) * rad};
            db_mesh_vertex(m, p, n, db_lerp(uv.u0, uv.u1, 0.5f + 0.5f * cs),
                           db_lerp(uv.v0, uv.v1, 0.5f + 0.5f * sn));
        }
        for (int k = 0; k < segments; k++) {
            int p = first + k, q = first + (k + 1) % segments;
            // Angles run counter-clockwise seen from beyond b but clockwise seen from beyond a, so
            // the cap at a swaps its corners to face out.
            if (end)
                db_mesh_triangle(m, centre, p, q);
            else
                db_mesh_triangle(m, centre, q, p);
        }
    }
}

void db_prim_cylinder(db_mesh *m, const float a[3], const float b[3], float ra, float rb,
                      int segments, db_uv_rect uv)
{
    db_cylinder(m, a, b, ra, rb, segments, uv, 1);
}

void db_prim_tube(db_mesh *m, const float a[3], const float b[3], float ra, float rb, int segments,
                  db_uv_rect uv)
{
    db_cylinder(m, a, b, ra, rb, segments, uv, 0);
}

// Rows run from the +y pole to the -y pole. Each pole is a full row of coinciding vertices, so
// every column keeps its own u, at the cost of triangles with practically no area there.
void db_prim_ellipsoid(db_mesh *m, const float c[3], const float r[3], int segments, int rings,
                       db_uv_rect uv)
{
    int base = m->nv;
    for (int j = 0; j <= rings; j++) {
        float phi = DB_PI * j / rings, sp = sinf(phi), cp = cosf(phi);
        for (int k = 0; k <= segments; k++) {
            float t = 2 * DB_PI * k / segments;
            float unit[3] = {sp * cosf(t), cp, sp * sinf(t)};
            float p[3] = {c[0] + unit[0] * r[0], c[1] + unit[1] * r[1], c[2] + unit[2] * r[2]};
            // Dividing by the radii gives the true surface normal, which leans toward the shorter
            // axis; the radii must not be zero.
            float n[3] = {unit[0] / r[0], unit[1] / r[1], unit[2] / r[2]};
            db_mesh_vertex(m, p, n, db_lerp(uv.u0, uv.u1, (float)k / segments),
                           db_lerp(uv.v0, uv.v1, (float)j / rings));
        }
    }
    for (int j = 0; j < rings; j++)
        for (int k = 0; k < segments; k++) {
            int a = base + j * (segments + 1) + k, b = a + segments + 1;
            db_mesh_triangle(m, a, a + 1, b + 1);
            db_mesh_triangle(m, a, b + 1, b);
        }
}

// u runs round the ring and v round the tube, with the seam vertices doubled in both directions.
// With big 1 and small 0.2 the surface lies 0.8 to 1.2 from the axle. Both half-sizes divide the
// normal and must not be zero.
void db_prim_torus_x(db_mesh *m, const float c[3], float big, float small, float small_x,
                     int segments, int sides, db_uv_rect uv)
{
    int base = m->nv;
    for (int i = 0; i <= segments; i++) {
        float t = 2 * DB_PI * i / segments, ct = cosf(t), st = sinf(t);
        for (int j = 0; j <= sides; j++) {
            float s = 2 * DB_PI * j / sides, cs = cosf(s), ss = sinf(s);
            // ring in the y-z plane, tube around it
            float n[3] = {ss / small_x, ct * cs / small, st * cs / small};
            float p[3] = {c[0] + small_x * ss, c[1] + ct * (big + small * cs),
                          c[2] + st * (big + small * cs)};
            db_mesh_vertex(m, p, n, db_lerp(uv.u0, uv.u1, (float)i / segments),
                           db_lerp(uv.v0, uv.v1, (float)j / sides));
        }
    }
    for (int i = 0; i < segments; i++)
        for (int j = 0; j < sides; j++) {
            int a = base + i * (sides + 1) + j, b = a + sides + 1;
            db_mesh_triangle(m, a, b, b + 1);
            db_mesh_triangle(m, a, b + 1, a + 1);
        }
}

// Builds a right-handed rotation by angle radians: a quarter turn about z takes +x to +y. The axis
// may have any length but zero. The translation applies after the rotation, which is about the
// origin.
db_xform db_xform_rotation(float ax, float ay, float az, float angle, float tx, float ty, float tz)
{
    float l = sqrtf(ax * ax + ay * ay + az * az);
    ax /= l, ay /= l, az /= l;
    float c = cosf(angle), s = sinf(angle), k = 1 - c;
    db_xform x = {{c + ax * ax * k, ax * ay * k - az * s, ax * az * k + ay * s,
                   ay * ax * k + az * s, c + ay * ay * k, ay * az * k - ax * s,
                   az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k},
                  {tx, ty, tz}};
    return x;
}

void db_mesh_transform(db_mesh *m, int first, const db_xform *x)
{
    for (int i = first; i < m->nv; i++) {
        db_vertex *v = &m->v[i];
        // Each output needs all three old coordinates, so results are collected here before they
        // overwrite the vertex. Normals skip the translation, being directions.
        float p[3], n[3];
        for (int r = 0; r < 3; r++) {
            p[r] = x->m[3 * r] * v->p[0] + x->m[3 * r + 1] * v->p[1] + x->m[3 * r + 2] * v->p[2] +
                   x->t[r];
            n[r] = x->m[3 * r] * v->n[0] + x->m[3 * r + 1] * v->n[1] + x->m[3 * r + 2] * v->n[2];
        }
        memcpy(v->p, p, sizeof p);
        memcpy(v->n, n, sizeof n);
    }
}

// The range reaches the end of the mesh, so bind each part after adding it; a later call with a
// lower first overrides earlier bindings. bone must be 0 to DB_MAX_BONES - 1.
void db_mesh_bone(db_mesh *m, int first, int bone)
{
    for (int i = first; i < m->nv; i++) {
        memset(m->v[i].w, 0, sizeof m->v[i].w);
        m->v[i].w[bone] = 1;
    }
}

// Fixed-point text keeps the files compact and identical across runs.
static void db_num(db_buf *out, float v)
{
    // Such values would print as zero anyway; setting them to 0 keeps -0.00003 from becoming
    // "-0.0000".
    if (fabsf(v) < 0.00005f)
        v = 0;
    db_buf_printf(out, "%.4f", v);
}

// bones must not exceed DB_MAX_BONES, the size of the weight array. Triangle indices are written
// as stored, counting from 0 within each mesh.
void db_model_write(db_buf *out, const db_mesh *meshes, int count, int bones)
{
    if (bones)
        db_buf_printf(out, "RK2\n%d rider_skeleton\n", bones);
    else
        db_buf_printf(out, "RK1\n");
    for (int k = 0; k < count; k++) {
        const db_mesh *m = &meshes[k];
        db_buf_printf(out, "%g %g %g %g %g %d %d\n", m->shininess, m->alpha, m->r, m->g, m->b,
                      m->nv, m->nt);
        for (int i = 0; i < m->nv; i++) {
            const db_vertex *v = &m->v[i];
            float vals[8] = {v->p[0], v->p[1], v->p[2],  v->n[0],
                             v->n[1], v->n[2], v->uv[0], 1 - v->uv[1]};
            for (int j = 0; j < 8; j++) {
                db_num(out, vals[j]);
                // The eighth number ends the line only in a rigid model; otherwise the last bone
                // weight does.
                db_buf_printf(out, j == 7 && !bones ? "\n" : " ");
            }
            for (int b = 0; b < bones; b++) {
                db_buf_printf(out, "%g", v->w[b]);
                db_buf_printf(out, b == bones - 1 ? "\n" : " ");
            }
        }
        for (int i = 0; i < m->nt; i++)
            db_buf_printf(out, "%d %d %d\n", m->tri[3 * i], m->tri[3 * i + 1], m->tri[3 * i + 2]);
    }
}

// The count comes first, and exactly that many rows are read from spheres.
void db_shape_write(db_buf *out, const float (*spheres)[7], int count)
{
    db_buf_printf(out, "%d\n", count);
    for (int i = 0; i < count; i++)
        db_buf_printf(out, "%g %g %g %g %g %g %g\n", spheres[i][0], spheres[i][1], spheres[i][2],
                      spheres[i][3], spheres[i][4], spheres[i][5], spheres[i][6]);
}
