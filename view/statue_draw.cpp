// Drawing the track's statues: a lit pass with texture, normal and specular
// maps, then an additive environment pass for models that reflect the sky.
#include <GL/gl.h>
#include <math.h>

#include "base/glx.h"
#include "base/model.h"
#include "base/shader.h"
#include "terrain/track.h"
#include "view/scene.h"
#include "view/statue_draw.h"

namespace {

mesh *statue_mesh(const statue *s) { return s->mdl; }

statue *statue_at(int i) { return (statue *)util_array_at(&current_track.statues, i); }

// What is bound on the units while a pass runs.
struct bound_maps {
    // Zero stands for no map bound; lit_pass starts from zeros, so each later comparison tells
    // whether a unit needs rebinding.
    unsigned int texture, normal_map, specular_map;
};

void bind_unit(int unit, unsigned int tex)
{
    if (glx_gl.ActiveTextureARB)
        glx_gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (tex)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    // Unit 0 is made current again because lit_maps and env_pass bind its texture with a plain
    // glBindTexture.
    if (glx_gl.ActiveTextureARB)
        glx_gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    scene_stats.texture_changes++;
}

void lit_maps(const statue *s, bound_maps *b)
{
    if (s->texture != b->texture) {
        b->texture = s->texture;
        glBindTexture(GL_TEXTURE_2D, s->texture);
        scene_stats.texture_changes++;
    }
    // Without shaders the other two maps stay recorded as 0, and unit 0 alone carries the statue.
    if (!glx_shaders_on())
        return;
    if (s->normal_map != b->normal_map) {
        b->normal_map = s->normal_map;
        bind_unit(1, s->normal_map);
    }
    if (s->specular_map != b->specular_map) {
        b->specular_map = s->specular_map;
        bind_unit(2, s->specular_map);
    }
    // The specular map is tested first: normal 5 with specular 7 picks SHADER_NORM_SPEC_LIT,
    // normal 5 with specular 0 picks SHADER_NORM_LIT, and 0 with 0 falls back to SHADER_LIT.
    shader_use(b->specular_map ? SHADER_NORM_SPEC_LIT
               : b->normal_map ? SHADER_NORM_LIT
                               : SHADER_LIT);
}

void lit_pass(const float eye[3])
{
    static const GLfloat white[4] = {1, 1, 1, 1};
    if (glx_shaders_on())
        shader_use(SHADER_LIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    // Blending is left enabled on return: env_pass changes the factors but relies on this call,
    // and turns blending off when it ends.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    bound_maps b = {0, 0, 0};
    for (int i = 0; i < current_track.statues.count; i++) {
        statue *s = statue_at(i);
        if (!s->mdl || !s->texture)
            continue;
        lit_maps(s, &b);
        statue_draw(s, eye, 0);
    }
    // Leaves unit 1 without a map, which env_pass assumes when it starts its own normal_map at 0.
    if (glx_shaders_on()) {
        if (b.specular_map)
            bind_unit(2, 0);
        if (b.normal_map)
            bind_unit(1, 0);
    }
}

void env_pass(const float eye[3])
{
    int shaders = glx_shaders_on();
    if (shaders)
        shader_use(SHADER_ENV);
    glDisable(GL_LIGHTING);
    // Adds the reflection to what is already in the frame, so 0.25 over 0.5 gives 0.75. The lit
    // pass has to come first.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, current_lighting.sky_env);
    scene_stats.texture_changes++;
    unsigned int normal_map = 0;
    for (int i = 0; i < current_track.statues.count; i++) {
        statue *s = statue_at(i);
        // Repeats the lit pass's skip test, so a reflection is not added where no lit statue was
        // drawn.
        if (!s->mdl || !s->texture || !model_has_env(statue_mesh(s)))
            continue;
        if (shaders && s->normal_map != normal_map) {
            normal_map = s->normal_map;
            bind_unit(1, normal_map);
            shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
        }
        statue_draw(s, eye, 1);
    }
    if (normal_map)
        bind_unit(1, 0);
    glDisable(GL_BLEND);
    if (shaders)
        shader_use(SHADER_FIXED);
}

} // namespace

int statue_culled(const statue *s, const float eye[3], float md)
{
    if (md > 10)
        return 0;
    float dx = eye[0] - s->x, dy = eye[1] - s->y, dz = eye[2] - s->z;
    // The reach grows with the square of the detail: 1 gives 20, 5 gives 500 and 10 gives 2000.
    // Above 10 nothing is culled. Squared distances are compared, and a statue exactly at the
    // reach is still drawn.
    float reach = 20.0f * md * md;
    return dx * dx + dy * dy + dz * dz > reach * reach;
}

int statue_face_viewer(statue *s, const float eye[3], float lod_bias, float lod_scale)
{
    if (s->facing == 0)
        return 0;
    float d[3] = {eye[0] - s->x, eye[1] - s->y, eye[2] - s->z};
    // With facing 30, bias 10 and scale 1, the statue turns once the eye is more than 20 away; a
    // larger scale shortens that distance.
    float near = s->facing - lod_bias;
    if (!(near * near < lod_scale * lod_scale * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2])))
        return 0;
    // Rows: right = up x d, up, back = right x up; then transposed.
    float right[3] = {d[2], 0, -d[0]}, back[3] = {d[0], 0, d[2]};
    float len = sqrtf(right[0] * right[0] + right[2] * right[2]);
    if (!(len > 1e-6f))
        return 0; // straight above: no horizontal direction to face, keep the last one
    // Up stays vertical, so the statue turns about y and ignores the eye's height. An eye offset
    // of (3, 7, 4) has len 5, giving right (0.8, 0, -0.6) and back (0.6, 0, 0.8).
    float up[3] = {0, 1, 0};
    for (int i = 0; i < 3; i++) {
        s->orientation[i * 3 + 0] = right[i] / len;
        s->orientation[i * 3 + 1] = up[i];
        s->orientation[i * 3 + 2] = back[i] / len;
    }
    return 1;
}

void statue_draw(statue *s, const float eye[3], int pass)
{
    // Culling comes before glPushMatrix, so this early return leaves the matrix stack balanced.
    if (statue_culled(s, eye, scene_config.model_detail))
        return;
    glPushMatrix();
    glTranslatef(s->x, s->y, s->z);
    // Has to run before the matrix is filled, since it may rewrite the orientation that both the
    // matrix and the model call use.
    statue_face_viewer(s, eye, scene_config.lod_bias, scene_config.lod_scale);
    GLfloat m[16] = {0};
    // Orientation is stored by rows and OpenGL reads by columns, so orientation[2] lands in m[8].
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[j * 4 + i] = s->orientation[i * 3 + j];
    m[15] = 1;
    glMultMatrixf(m);
    glColor4f(1, 1, 1, scene_draw_alpha);
    float pos[3] = {s->x, s->y, s->z};
    if (pass == 0)
        model_draw_lit_rigid(statue_mesh(s), eye, pos, s->orientation);
    else
        model_draw_env_rigid(statue_mesh(s), eye, pos, s->orientation);
    glPopMatrix();
}

void statue_draw_all(const float eye[3])
{
    lit_pass(eye);
    env_pass(eye);
}
