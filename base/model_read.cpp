// Reading ".rk" model files into meshes, and per-vertex tangents.
#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/glx.h"
#include "base/mathlib.h"
#include "base/model.h"
#include "base/scan.h"
#include "base/tex.h"
#include "base/util_alloc.h"

// One heap block: the record, then its arrays, then the name.
static mesh *mesh_alloc(const char *name, int v, int t, int b)
{
    size_t copies = b > 0 ? 2 : 1;
    // Nine floats per vertex for position, normal and tangent, doubled when skinned, plus two
    // texture coordinates and B weights. With V = 100, a rigid mesh takes 1100 floats and one with
    // two bones 100 * (18 + 2 + 2) = 2200.
    size_t floats = (size_t)v * (9 * copies + 2 + b);
    size_t n = strlen(name) + 1;
    size_t bytes = sizeof(mesh) + floats * sizeof(float) + (size_t)t * 3 * sizeof(int32_t) + n;
    mesh *m = (mesh *)mem_alloc_or_die(bytes);
    // Clearing the block gives null links, no display list and generation 0, which the callers
    // leave as they are.
    memset(m, 0, bytes);
    float *f = (float *)(m + 1);
    m->positions = f;
    f += 3 * v * copies;
    m->normals = f;
    f += 3 * v * copies;
    m->tangents = f;
    f += 3 * v * copies;
    m->texcoords = f;
    f += 2 * v;
    m->weights = b > 0 ? f : nullptr;
    f += (size_t)v * b;
    m->indices = (int32_t *)f;
    // The name goes last because it has no alignment needs; floats and 32-bit indices can follow
    // each other without padding.
    char *s = (char *)(m->indices + (size_t)t * 3);
    memcpy(s, name, n);
    m->name = s;
    m->vertex_count = v;
    m->triangle_count = t;
    m->bone_count = b;
    return m;
}

// V vertices (position, normal, u v, B weights) and T triangles; 0 when the
// data end early or an index is not a vertex.
static int read_body(stream *s, mesh *m)
{
    int v = m->vertex_count, b = m->bone_count;
    for (int i = 0; i < v; i++) {
        float *p = m->positions + 3 * i, *n = m->normals + 3 * i, *uv = m->texcoords + 2 * i;
        if (fs_scanf(s, "%f %f %f %f %f %f %f %f", p, p + 1, p + 2, n, n + 1, n + 2, uv, uv + 1) !=
            8)
            return 0;
        // The file's v runs the other way, so 0.25 is stored as 0.75.
        uv[1] = 1 - uv[1];
        float *w = m->weights + (size_t)b * i, sum = 0;
        for (int k = 0; k < b; k++) {
            if (fs_scanf(s, "%f", w + k) != 1)
                return 0;
            sum += w[k];
        }
        // Weights are scaled to sum to 1, so 2, 1, 1 become 0.5, 0.25, 0.25. A vertex whose
        // weights sum to 0 is shared equally between the bones instead of dividing by zero.
        for (int k = 0; k < b; k++)
            w[k] = sum != 0 ? w[k] / sum : 1.0f / b;
    }
    for (int i = 0; i < m->triangle_count; i++) {
        int32_t *t = m->indices + 3 * i;
        if (fs_scanf(s, "%d %d %d", t, t + 1, t + 2) != 3)
            return 0;
        // Drawing and the tangent code index the arrays without further checks, so this test is
        // what keeps them in bounds. With V = 0 any triangle is refused.
        for (int k = 0; k < 3; k++)
            if (t[k] < 0 || t[k] >= v)
                return 0;
    }
    return 1;
}

static int counts_ok(int v, int t)
{
    // Zero counts are accepted. The upper limits keep products such as 3 * T well within an int.
    return v >= 0 && t >= 0 && v <= MODEL_MAX_VERTICES && t <= MODEL_MAX_TRIANGLES;
}

// Tangents, the rest copy of a skinned mesh and its display list.
static void mesh_finish(mesh *m, int always_list)
{
    // Tangents come first because the display list may capture them. This call also makes their
    // rest copy, leaving positions and normals to be copied here.
    model_compute_tangents(m);
    if (m->bone_count > 0) {
        size_t n = (size_t)m->vertex_count * 3;
        memcpy(m->positions + n, m->positions, n * sizeof(float));
        memcpy(m->normals + n, m->normals, n * sizeof(float));
    }
    // A list freezes the vertex data, so skinned meshes get none, nor do environment meshes
    // without shaders, whose texture coordinates change per draw.
    int list = always_list || (m->bone_count == 0 && (glx_shaders_on() || m->shininess >= 0));
    if (list && tex_gl_available()) {
        m->display_list = glGenLists(1);
        glNewList(m->display_list, GL_COMPILE);
        model_draw_arrays(m);
        glEndList();
    }
}

mesh *model_read_mesh(stream *s, const char *name, int bone_count)
{
    float sh, a, r, g, b;
    int v, t;
    if (fs_scanf(s, "%f %f %f %f %f %d %d", &sh, &a, &r, &g, &b, &v, &t) != 7 || !counts_ok(v, t))
        return nullptr;
    mesh *m = mesh_alloc(name, v, t, bone_count);
    m->shininess = sh;
    m->colour[0] = r;
    m->colour[1] = g;
    m->colour[2] = b;
    // Lit meshes are opaque whatever the file says; the other kinds keep the file's alpha.
    m->colour[3] = sh >= 0 ? 1 : a;
    m->environment = sh == -1;
    if (!read_body(s, m)) {
        // The display list is made only in mesh_finish, so at this point the block is all there is
        // to release.
        free(m);
        return nullptr;
    }
    mesh_finish(m, 0);
    return m;
}

// The older single-mesh form: "V T", vertices, triangles; white, exponent 32.
static mesh *read_old_form(stream *s, const char *name)
{
    int v, t;
    if (fs_scanf(s, "%d %d", &v, &t) != 2 || !counts_ok(v, t))
        return nullptr;
    mesh *m = mesh_alloc(name, v, t, 0);
    for (int k = 0; k < 4; k++)
        m->colour[k] = 1;
    m->shininess = 32;
    if (!read_body(s, m)) {
        free(m);
        return nullptr;
    }
    mesh_finish(m, 1);
    return m;
}

mesh *model_read(const char *name)
{
    stream *s = fs_open(name, "rb");
    if (!s)
        return nullptr;
    int version = 0, bones = 0;
    mesh *first = nullptr;
    int got = fs_scanf(s, " RK%d", &version);
    if (got < 0) {
        first = read_old_form(s, name);
    } else if (got == 1 && (version == 1 || version == 2)) {
        char skeleton[1024];
        if (version == 1 || (fs_scanf(s, "%d %1023s", &bones, skeleton) == 2 && bones >= 0 &&
                             bones <= MODEL_MAX_BONES)) {
            mesh **tail = &first;
            // Both the end of the file and a broken mesh end the loop, and the meshes read before
            // it are kept. If there were none, first stays null and the file counts as unreadable.
            while (mesh *m = model_read_mesh(s, name, bones)) {
                *tail = m;
                tail = &m->next;
                // The mesh is already linked, so first is set even when this is the first one.
                if (m->environment)
                    first->environment = 1;
            }
        }
    }
    fs_close(s);
    return first;
}

// Tangent of one triangle: along increasing u, on the side that keeps the
// triangle's winding; a triangle without a usable mapping gets a tiny one
// along its longer edge so it never outweighs its neighbours.
static void triangle_tangent(const mesh *m, const int32_t *t, float out[3])
{
    const float tiny = 1.0f / (1 << 20);
    const float *pa = m->positions + 3 * t[0], *pb = m->positions + 3 * t[1],
                *pc = m->positions + 3 * t[2];
    const float *ta = m->texcoords + 2 * t[0], *tb = m->texcoords + 2 * t[1],
                *tc = m->texcoords + 2 * t[2];
    float e1[3], e2[3];
    v3_sub(e1, pb, pa);
    v3_sub(e2, pc, pa);
    float du1 = tb[0] - ta[0], dv1 = tb[1] - ta[1], du2 = tc[0] - ta[0], dv2 = tc[1] - ta[1];
    // Twice the signed area of the triangle in texture space. Near zero, the division below would
    // blow up, so such triangles take the fallback.
    float d = du1 * dv2 - du2 * dv1;
    if (fabsf(d) >= tiny) {
        float b[3], tb3[3], n[3];
        for (int k = 0; k < 3; k++) {
            // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T (out) and B (b).
            out[k] = (e1[k] * dv2 - e2[k] * dv1) / d;
            b[k] = (e2[k] * du1 - e1[k] * du2) / d;
        }
        v3_cross(tb3, out, b);
        v3_cross(n, e1, e2);
        // With a mirrored mapping T x B points against the face normal. For corners (0,0,0),
        // (1,0,0), (0,1,0) mapped to (0,0), (-1,0), (0,1), d is -1 and T is (-1,0,0); the cross
        // product points along -z, so T is flipped to (1,0,0).
        if (v3_dot(tb3, n) <= 0)
            for (int k = 0; k < 3; k++)
                out[k] = -out[k];
        return;
    }
    float l1 = sqrtf(v3_dot(e1, e1)), l2 = sqrtf(v3_dot(e2, e2));
    const float *e = l1 > l2 ? e1 : e2;
    float l = l1 > l2 ? l1 : l2;
    // All three corners coincide, so there is no edge to follow; a fixed direction avoids dividing
    // by zero.
    if (l == 0) {
        out[0] = tiny, out[1] = out[2] = 0;
        return;
    }
    for (int k = 0; k < 3; k++)
        out[k] = tiny * e[k] / l;
}

// Sums the triangle tangents at their corners, then scales the sums to length 1. The sums are not
// normalised beforehand, which is why the tiny fallback tangents matter only where nothing better
// meets. A vertex used by no triangle keeps a zero tangent.
void model_compute_tangents(mesh *m)
{
    size_t n = (size_t)m->vertex_count * 3;
    memset(m->tangents, 0, n * sizeof(float));
    for (int i = 0; i < m->triangle_count; i++) {
        float t[3];
        triangle_tangent(m, m->indices + 3 * i, t);
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++)
                m->tangents[3 * m->indices[3 * i + c] + k] += t[k];
    }
    for (int i = 0; i < m->vertex_count; i++) {
        float *t = m->tangents + 3 * i, l = sqrtf(v3_dot(t, t));
        if (l > 0)
            for (int k = 0; k < 3; k++)
                t[k] /= l;
    }
    // Without this copy model_skin would blend zeros, as it reads tangents from the second half.
    if (m->bone_count > 0)
        memcpy(m->tangents + n, m->tangents, n * sizeof(float));
}
