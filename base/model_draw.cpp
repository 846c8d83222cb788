// Drawing models: the detail choice, skinning, processor environment
// mapping, and the lit and environment passes.
#include <GL/gl.h>
#include <math.h>

#include "base/base_hooks.h"
#include "base/glx.h"
#include "base/mathlib.h"
#include "base/model.h"
#include "base/tex.h"

namespace {

// Draws a model by picking one detail level for its distance from the stored camera and then
// walking that level's mesh chain. The lit and environment passes set the material state of a
// mesh, skin it when bones are given, and hand it to draw_mesh, which replays a display list or
// sends the arrays. Both passes measure distance from the eye kept here, not from their eye
// argument, so they settle on the same level. The setters for options, camera and track ambient
// therefore have to run before drawing; until then the defaults below and zeroes apply.
struct draw_settings {
    int immediate;
    float lod_scale = 1, lod_bias = 0;
    float eye[3];
    float global_ambient[3] = {0.2f, 0.2f, 0.2f};
    float light0_ambient[3] = {0, 0, 0};
};

draw_settings ds;

// Tangents travel as a three-component texture coordinate on unit 1, so this needs shaders on and
// a second texture unit. Both drawing routes also check their own entry point before using it.
int tangents_as_texcoords(void) { return glx_shaders_on() && glx_info.texture_units >= 2; }

// Turns v by the nine floats m as (m0 x + m3 y + m6 z, m1 x + m4 y + m7 z, ...).
void turn_t(const float *m, const float *v, float *out)
{
    out[0] = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
    out[1] = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
    out[2] = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
}

// Turns v by m as (m0 x + m1 y + m2 z, m3 x + m4 y + m5 z, ...).
void turn(const float *m, const float *v, float *out)
{
    out[0] = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    out[1] = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    out[2] = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
}

void draw_mesh(const mesh *m)
{
    if (base_hook.model_drawn)
        base_hook.model_drawn(m->triangle_count, m->vertex_count);
    // A display list takes precedence over the immediate setting, which therefore affects just the
    // meshes without a list.
    if (m->display_list)
        glCallList(m->display_list);
    else if (ds.immediate)
        model_draw_immediate(m);
    else
        model_draw_arrays(m);
}

float distance_to(const float *p) { return v3_dist(p, ds.eye); }

void ambient(const float *rgb, GLenum which)
{
    float c[4] = {rgb[0], rgb[1], rgb[2], 1};
    if (which == GL_LIGHT_MODEL_AMBIENT)
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
    else
        glLightfv(GL_LIGHT0, GL_AMBIENT, c);
}

} // namespace

void model_set_draw_options(int immediate, float lod_scale, float lod_bias)
{
    ds.immediate = immediate;
    ds.lod_scale = lod_scale;
    ds.lod_bias = lod_bias;
}

void model_set_camera(const float eye[3])
{
    ds.eye[0] = eye[0], ds.eye[1] = eye[1], ds.eye[2] = eye[2];
}

void model_set_track_ambient(const float global[3], const float light0[3])
{
    for (int k = 0; k < 3; k++) {
        ds.global_ambient[k] = global[k];
        ds.light0_ambient[k] = light0[k];
    }
}


const mesh *model_choose_detail(const mesh *model, float d)
{
    const mesh *m = model;
    while (m->next_detail) {
        // Relies on the chain being sorted by switch distance, as the walk ends at the first level
        // still too far away. With scale 1, bias 0 and levels at 64 and 256, d = 100 passes the
        // first (10000 >= 4096) and stops before the second (10000 < 65536), so the 64 level is
        // drawn. A bias that brings s to 0 or below makes that level take over at any distance,
        // which the s > 0 test ensures before squaring loses the sign.
        float s = m->next_detail->switch_distance - ds.lod_bias;
        if (s > 0 && (ds.lod_scale * d) * (ds.lod_scale * d) < s * s)
            break;
        m = m->next_detail;
    }
    return m;
}

int model_env_at(const mesh *model, float d)
{
    if (!model_has_env(model))
        return 0;
    for (const mesh *m = model_choose_detail(model, d); m; m = m->next)
        if (m->shininess == -1)
            return 1;
    return 0;
}

void model_skin(mesh *m, const float *rest, const float *translation, const float *rotation,
                int bone_count)
{
    if (bone_count != m->bone_count || bone_count <= 0)
        return;
    // The rest pose starts 3V floats into each array and the result goes to the first 3V. Reading
    // from one half and writing to the other keeps repeated skinning from accumulating, and the
    // indices, all below V, draw the result.
    size_t n = (size_t)m->vertex_count * 3;
    for (int i = 0; i < m->vertex_count; i++) {
        const float *q = m->positions + n + 3 * i, *nr = m->normals + n + 3 * i,
                    *sr = m->tangents + n + 3 * i;
        float p[3] = {0, 0, 0}, no[3] = {0, 0, 0}, ta[3] = {0, 0, 0};
        for (int b = 0; b < bone_count; b++) {
            float w = m->weights[(size_t)i * bone_count + b];
            if (w <= 0)
                continue;
            const float *r = rest + 3 * b, *t = translation + 3 * b, *rot = rotation + 9 * b;
            // The vertex is taken relative to the bone's rest position, turned, then moved to the
            // bone's current place. With one bone of weight 1, no turn, rest (1,0,0) and
            // translation (3,0,0), a vertex at (2,0,0) becomes (1,0,0) and then (4,0,0). Normals
            // and tangents are directions, so they are turned without the translation.
            float d[3] = {q[0] - r[0], q[1] - r[1], q[2] - r[2]}, o[3];
            turn_t(rot, d, o);
            for (int k = 0; k < 3; k++)
                p[k] += w * (o[k] + t[k]);
            turn_t(rot, nr, o);
            for (int k = 0; k < 3; k++)
                no[k] += w * o[k];
            turn_t(rot, sr, o);
            for (int k = 0; k < 3; k++)
                ta[k] += w * o[k];
        }
        // A weighted sum of differently turned unit vectors comes out shorter than 1, so the
        // length is restored after blending.
        v3_normalise(no);
        v3_normalise(ta);
        for (int k = 0; k < 3; k++) {
            m->positions[3 * i + k] = p[k];
            m->normals[3 * i + k] = no[k];
            m->tangents[3 * i + k] = ta[k];
        }
    }
}

void model_env_coords(mesh *m, const float eye[3], const float position[3], const float rotation[9])
{
    float rel[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]}, off[3];
    // Bringing the eye-to-model offset into the model's own axes once lets the loop work on
    // untransformed positions and normals. For a pure rotation, turn undoes turn_t, which takes
    // the reflected ray back to world axes below.
    turn_t(rotation, rel, off);
    for (int i = 0; i < m->vertex_count; i++) {
        const float *v = m->positions + 3 * i, *n = m->normals + 3 * i;
        float r[3] = {v[0] + off[0], v[1] + off[1], v[2] + off[2]};
        float rn = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
        // Mirrors the view ray r about the normal as r - 2(r.n)n, which assumes a normal of unit
        // length.
        float rr[3] = {r[0] - 2 * rn * n[0], r[1] - 2 * rn * n[1], r[2] - 2 * rn * n[2]}, w[3];
        turn(rotation, rr, w);
        v3_normalise(w);
        // Rounding can leave the component slightly outside -1..1, where acosf would return a NaN.
        float y = w[1] < -1 ? -1 : w[1] > 1 ? 1 : w[1];
        // The angle from straight up becomes a radius from 0 (up) to 0.5 (down). A ray along +x
        // has y = 0, so a = 0.25 and the coordinates become (0.75, 0.5).
        float a = acosf(y) / (2 * (float)M_PI);
        float h = sqrtf(w[0] * w[0] + w[2] * w[2]);
        // straight up or down has no horizontal direction: take +x, so up lands
        // in the centre and down on the rim without a NaN
        float kx = h > 0 ? w[0] / h : 1, kz = h > 0 ? w[2] / h : 0;
        m->texcoords[2 * i] = kx * a + 0.5f;
        m->texcoords[2 * i + 1] = kz * a + 0.5f;
    }
}

void model_draw_arrays(const mesh *m)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m->positions);
    glTexCoordPointer(2, GL_FLOAT, 0, m->texcoords);
    glNormalPointer(GL_FLOAT, 0, m->normals);
    int tang = tangents_as_texcoords() && glx_gl.ClientActiveTextureARB;
    if (tang) {
        glx_gl.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
    }
    // When this runs while a display list is being compiled, GL reads the arrays here and stores
    // their values in the list, so later changes to the arrays do not reach it.
    glDrawElements(GL_TRIANGLES, m->triangle_count * 3, GL_UNSIGNED_INT, m->indices);
    if (tang) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Unit 0 has to be the active client unit again, because the next texture coordinate
        // disable is meant for it.
        glx_gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void model_draw_immediate(const mesh *m)
{
    int tang = tangents_as_texcoords() && glx_gl.MultiTexCoord3fvARB;
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < m->triangle_count * 3; i++) {
        int v = m->indices[i];
        if (tang)
            glx_gl.MultiTexCoord3fvARB(GL_TEXTURE1_ARB, m->tangents + 3 * v);
        glNormal3fv(m->normals + 3 * v);
        glTexCoord2fv(m->texcoords + 2 * v);
        // glVertex emits the vertex with the current normal and texture coordinates, so it has to
        // come last.
        glVertex3fv(m->positions + 3 * v);
    }
    glEnd();
}

void model_draw_wire(const mesh *m)
{
    if (!tex_gl_available())
        return;
    for (int i = 0; i < m->triangle_count; i++) {
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 3; k++)
            glVertex3fv(m->positions + 3 * m->indices[3 * i + k]);
        glEnd();
    }
}

void model_draw_lit(mesh *model, const float *, const float position[3], const float *,
                    const float *rest, const float *translation, const float *rotation_bones,
                    int bone_count)
{
    if (!tex_gl_available())
        return;
    const mesh *level = model_choose_detail(model, distance_to(position));
    for (mesh *m = (mesh *)level; m && m->shininess != -1; m = m->next) {
        static const float black[4] = {0, 0, 0, 1};
        if (m->shininess == -2) {
            // Self-lit colour is produced through ambient light: the global term is blacked out
            // and light 0's ambient carries the mesh colour, with no highlight added.
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
            glLightfv(GL_LIGHT0, GL_AMBIENT, m->colour);
            glMaterialfv(GL_FRONT, GL_SPECULAR, black);
            glMaterialf(GL_FRONT, GL_SHININESS, 1);
        } else {
            glMaterialfv(GL_FRONT, GL_SPECULAR, m->colour);
            // An exponent of 0 would make the highlight factor 1 at all angles, and GL rejects
            // negative exponents, so small values are raised to 0.125.
            glMaterialf(GL_FRONT, GL_SHININESS, m->shininess < 0.125f ? 0.125f : m->shininess);
        }
        if (bone_count > 0)
            model_skin(m, rest, translation, rotation_bones, bone_count);
        draw_mesh(m);
        if (m->shininess == -2) {
            // These are light settings, not material, so leaving them changed would tint whatever
            // is lit next. They come from the stored track values, not from reading GL back.
            ambient(ds.global_ambient, GL_LIGHT_MODEL_AMBIENT);
            ambient(ds.light0_ambient, GL_LIGHT0);
        }
    }
}

void model_draw_env(mesh *model, const float eye[3], const float position[3],
                    const float rotation[9], const float *rest, const float *translation,
                    const float *rotation_bones, int bone_count)
{
    if (!tex_gl_available())
        return;
    const mesh *level = model_choose_detail(model, distance_to(position));
    for (mesh *m = (mesh *)level; m; m = m->next) {
        if (m->shininess != -1)
            continue;
        // Without shaders the reflection depends on the eye, so the texture coordinates are
        // rewritten on each draw.
        if (!glx_shaders_on())
            model_env_coords(m, eye, position, rotation);
        // The strength is multiplied into the colour and alpha stays 1: red 0.8 at strength 0.5 is
        // sent as 0.4.
        glColor4f(m->colour[3] * m->colour[0], m->colour[3] * m->colour[1],
                  m->colour[3] * m->colour[2], 1);
        if (bone_count > 0)
            model_skin(m, rest, translation, rotation_bones, bone_count);
        draw_mesh(m);
    }
}

void model_draw_lit_rigid(mesh *model, const float eye[3], const float position[3],
                          const float rotation[9])
{
    // A bone count of 0 skips skinning, so the null arrays are not touched.
    model_draw_lit(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_env_rigid(mesh *model, const float eye[3], const float position[3],
                          const float rotation[9])
{
    model_draw_env(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}
