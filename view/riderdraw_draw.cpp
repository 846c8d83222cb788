// Drawing one rider with his bike: the lit pass, the number plates, the
// environment pass and the followed line's samples at debug level 2.
#include <GL/gl.h>
#include <math.h>

#include "base/glx.h"
#include "base/model.h"
#include "base/shader.h"
#include "sim/rider.h"
#include "terrain/track.h"
#include "view/riderdraw.h"
#include "view/scene.h"

namespace {

// Draws a bike and its rider in up to two passes over the same models: a lit pass blended by
// alpha, then an additive environment pass. riderdraw_bike_and_rider culls, swaps in a leaned
// torso if needed, solves the bones, runs draw_pass for each pass and puts the real torso back.
// The helpers tell the passes apart by their env_run pointer, null in the lit one. GL state
// carries over from rider to rider, so a run of them must close with riderdraw_end_riders.
void active_unit(int unit)
{
    if (glx_gl.ActiveTextureARB)
        glx_gl.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Leaves the given unit active, so callers must select unit 0 again before binding a base texture.
// A texture of 0 turns texturing off on the unit.
void unit_texture(int unit, unsigned int tex)
{
    active_unit(unit);
    if (tex) {
        glBindTexture(GL_TEXTURE_2D, tex);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// Guards the use of units 1 and 2: without multitexturing, unit_texture would change the one
// active unit instead.
int shaders(void) { return glx_shaders_on() && glx_gl.ActiveTextureARB; }

const float *rest_pose(const rider *r)
{
    return r->bike.pose_table ? r->bike.pose_table : riderdraw_rest_pose;
}

// The environment pass of one rider, set up only when a model of his is
// drawn in it: the far detail levels have no environment meshes, and a pass
// that draws nothing would only cost a texture bind and two program
// switches. Each set's detail texture is set before its first drawn model.
struct env_run {
    const float *eye;
    // Set with the pass's GL state, and read afterwards to decide whether the blend function must
    // be put back.
    int begun;
    unsigned int detail; // the current set's normal map
    // Cleared by env_set for each new set and raised by env_ready once the normal map is bound.
    int detail_set;
};

void env_set(env_run *e, unsigned int normal_map)
{
    e->detail = normal_map;
    e->detail_set = 0;
}

// 1 when m has environment meshes at its level for position; the pass and
// the set's detail texture are then ready to draw it.
int env_ready(env_run *e, const mesh *m, const float position[3])
{
    const float *eye = e->eye;
    float d[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
    // A missing model, or one with no environment meshes at this distance, returns before any GL
    // state is touched.
    if (!m || !model_env_at(m, sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])))
        return 0;
    if (!e->begun) {
        glDisable(GL_LIGHTING);
        // Adds the reflection to the lit colours already in the frame.
        glBlendFunc(GL_ONE, GL_ONE);
        // Clears the specular map the lit pass may have left on unit 2.
        if (shaders())
            unit_texture(2, 0);
        active_unit(0);
        // One bind serves the whole pass, because the sets' detail textures go to unit 1 and leave
        // unit 0 alone.
        glBindTexture(GL_TEXTURE_2D, current_lighting.sky_env);
        e->begun = 1;
    }
    if (!e->detail_set) {
        riderdraw_bind_detail_texture(e->detail);
        e->detail_set = 1;
    }
    return 1;
}

// Returns 1 in every case so that it can stand in a condition ahead of env_ready, which needs the
// position.
int body_position(dBodyID b, float out[3])
{
    const dReal *p = dBodyGetPosition(b);
    for (int i = 0; i < 3; i++)
        out[i] = (float)p[i];
    return 1;
}

// One rigid part on its body, lit (env null) or in the environment pass.
void draw_rigid(mesh *m, dBodyID b, const float eye[3], env_run *env)
{
    float pos[3], rot[9];
    // The environment test comes before the matrix push, so a skipped part has nothing to pop.
    if (!m || (env && !(body_position(b, pos) && env_ready(env, m, pos))))
        return;
    riderdraw_push_body_matrix(b, pos, rot);
    if (env)
        model_draw_env_rigid(m, eye, pos, rot);
    else
        model_draw_lit_rigid(m, eye, pos, rot);
    glPopMatrix();
}

void draw_skinned(const rider *r, mesh *m, const riderdraw_bones *p, const float eye[3],
                  env_run *env)
{
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    float pos[3], rot[9];
    if (!m || (env && !(body_position(torso, pos) && env_ready(env, m, pos))))
        return;
    // The bones are in the torso's frame, so the torso's matrix must be the one in force here.
    riderdraw_push_body_matrix(torso, pos, rot);
    const float *t = &p->translation[0][0], *q = &p->rotation[0][0];
    if (env)
        model_draw_env(m, eye, pos, rot, rest_pose(r), t, q, RIDERDRAW_BONES);
    else
        model_draw_lit(m, eye, pos, rot, rest_pose(r), t, q, RIDERDRAW_BONES);
    glPopMatrix();
}

void draw_head(mesh *m, const float pos[3], const float rot[9], const float eye[3], env_run *env)
{
    if (!m || (env && !env_ready(env, m, pos)))
        return;
    GLfloat mat[16] = {0};
    // Turns the row-major rotation into OpenGL's column-major matrix, with the position in
    // elements 12 to 14.
    for (int i = 0; i < 3; i++) {
        for (int k = 0; k < 3; k++)
            mat[k * 4 + i] = rot[i * 3 + k];
        mat[12 + i] = pos[i];
    }
    mat[15] = 1;
    glPushMatrix();
    glMultMatrixf(mat);
    if (env)
        model_draw_env_rigid(m, eye, pos, rot);
    else
        model_draw_lit_rigid(m, eye, pos, rot);
    glPopMatrix();
}

// The torso's lean back from the bars, drawn on a stand-in copy of the torso
// that takes its place in the rider record while he is drawn; 0 when the
// rider is not near the bars (no stand-in). The simulated body is never set:
// restoring it would round its quaternion and make the race depend on how
// often it is drawn.
dBodyID lean_back(rider *r)
{
    float k = riderdraw_bar_nearness(r);
    if (k <= 0)
        return 0;
    dBodyID real = r->rider_bodies[RIDER_TORSO];
    dBodyID t = dBodyCreate(dBodyGetWorld(real));
    // A disabled body is left out of the simulation's stepping.
    dBodyDisable(t);
    const dReal *p = dBodyGetPosition(real), *m = dBodyGetRotation(real);
    dBodySetPosition(t, p[0], p[1], p[2]);
    dBodySetRotation(t, m);
    const float *hip = r->bike.rider_points + BIKE_POINT_HIP;
    dVector3 hip_world;
    // The hip's place before the lean is kept as the pivot.
    dBodyGetRelPointPos(real, hip[0], hip[1], hip[2], hip_world);
    dReal x[3], y[3], z[3];
    // Columns of the rotation are the body's axes. The y axis is tipped towards z by up to 0.375:
    // k = 1 leans about 20.6 degrees, k = 0.5 about 10.6.
    for (int i = 0; i < 3; i++)
        x[i] = m[i * 4], y[i] = m[i * 4 + 1] + 0.375 * k * m[i * 4 + 2];
    dReal l = sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    for (int i = 0; i < 3; i++)
        y[i] /= l;
    // The tipped y is no longer square to the old z, so z is rebuilt as x cross y, and y again as
    // z cross x, to give a proper rotation.
    z[0] = x[1] * y[2] - x[2] * y[1], z[1] = x[2] * y[0] - x[0] * y[2],
    z[2] = x[0] * y[1] - x[1] * y[0];
    l = sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (int i = 0; i < 3; i++)
        z[i] /= l;
    y[0] = z[1] * x[2] - z[2] * x[1], y[1] = z[2] * x[0] - z[0] * x[2],
    y[2] = z[0] * x[1] - z[1] * x[0];
    dMatrix3 n;
    for (int i = 0; i < 3; i++)
        n[i * 4] = x[i], n[i * 4 + 1] = y[i], n[i * 4 + 2] = z[i], n[i * 4 + 3] = 0;
    dBodySetRotation(t, n);
    dVector3 moved;
    dBodyGetRelPointPos(t, hip[0], hip[1], hip[2], moved);
    // Turning about the body's origin moved the hip, so the body is shifted by the difference. If
    // the hip went from 2.0 to 2.1 on an axis, the torso moves by -0.1 and the legs stay attached.
    dBodySetPosition(t, p[0] + hip_world[0] - moved[0], p[1] + hip_world[1] - moved[1],
                     p[2] + hip_world[2] - moved[2]);
    r->rider_bodies[RIDER_TORSO] = t;
    return real;
}

// A set's textures: bound for the lit pass, the detail texture noted for
// the environment pass.
void set_textures(env_run *env, unsigned int base, unsigned int normal_map,
                  unsigned int specular_map)
{
    if (env)
        env_set(env, normal_map);
    else
        riderdraw_bind_textures(base, normal_map, specular_map);
}

// The bike parts and the rider of one pass (env null: the lit pass).
void draw_pass(rider *r, int parts, const float eye[3], const riderdraw_bones *pose, env_run *env)
{
    rider_assets &a = r->assets;
    dBodyID *b = r->rider_bodies;
    set_textures(env, a.bike_texture, a.bike_normal_map, a.bike_specular_map);
    // The frame, fork, front wheel and bike plates are drawn without a test because
    // riderdraw_parts sets their bits in every view mode.
    draw_rigid(a.frame_model, b[RIDER_FRAME], eye, env);
    draw_rigid(a.fork_upper_model, b[RIDER_STEERING], eye, env);
    draw_rigid(a.fork_lower_model, b[RIDER_FORK_LOWER], eye, env);
    if (parts & RIDERDRAW_SWINGARM)
        draw_rigid(a.swingarm_model, b[RIDER_SWINGARM], eye, env);
    set_textures(env, a.wheels_texture, a.wheels_normal_map, a.wheels_specular_map);
    draw_rigid(a.front_wheel_model, b[RIDER_FRONT_WHEEL], eye, env);
    if (parts & RIDERDRAW_REAR_WHEEL)
        draw_rigid(a.rear_wheel_model, b[RIDER_REAR_WHEEL], eye, env);
    // The pose is null when no body is shown, and the skinned models cannot be drawn without it.
    if (pose && (parts & (RIDERDRAW_BODY | RIDERDRAW_FP_BODY))) {
        set_textures(env, a.body_texture, a.body_normal_map, a.body_specular_map);
        draw_skinned(r, parts & RIDERDRAW_FP_BODY ? a.body_fp_model : a.body_model, pose, eye, env);
    }
    if (parts & RIDERDRAW_HEAD) {
        float hp[3], hr[9];
        set_textures(env, a.head_texture, a.head_normal_map, a.head_specular_map);
        riderdraw_head_pose(r, hp, hr);
        draw_head(a.head_model, hp, hr, eye, env);
    }
    // Plates have no normal or specular map, so they take the plain program of either pass.
    set_textures(env, a.number_plate_texture, 0, 0);
    draw_rigid(a.front_plate_model, b[RIDER_STEERING], eye, env);
    draw_rigid(a.side_plates_model, b[RIDER_FRAME], eye, env);
    if (pose && (parts & RIDERDRAW_RIDER_PLATE))
        draw_skinned(r, a.rider_plate_model, pose, eye, env);
}

void draw_samples(const rider *r)
{
    const growable_array &g = r->followed_recording;
    // A recording with elements smaller than a sample is refused, since the loop reads the floats
    // at the start of each element.
    if (!g.items || g.count <= 0 || g.element_size < RIDER_LINE_SAMPLE_SIZE)
        return;
    if (shaders())
        shader_use(SHADER_FIXED);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int i = 0; i < g.count; i++) {
        // Steps by the recording's own element size in bytes, which may be larger than the sample.
        const float *s = (const float *)((const char *)g.items + (size_t)i * g.element_size);
        static const float white[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f},
                           blue[3] = {0.5f, 0.5f, 1};
        // The sample at the horizon index is white with its squares set further apart; the others
        // are grey, or blue where their fourth value is negative.
        if (i == r->horizon_index)
            riderdraw_sample_squares(s, white, 0.25f);
        else
            riderdraw_sample_squares(s, s[3] >= 0 ? grey : blue, 0.125f);
    }
    glEnd();
}

} // namespace

// Builds the set of parts from the view and the models at hand. The viewer's own upright rider
// with a first-person body gives 0x217 for the fixed parts plus 0x80, so 0x297.
int riderdraw_parts(int view_mode, int crash_timer, int has_body, int has_fp_body, int has_head)
{
    // A fall ends first person, which brings the swingarm and rear wheel back.
    int first_person = view_mode != RIDERDRAW_VIEW_OUTSIDE && crash_timer == 0;
    int parts = RIDERDRAW_FRAME | RIDERDRAW_FORK_UPPER | RIDERDRAW_FORK_LOWER |
                RIDERDRAW_FRONT_WHEEL | RIDERDRAW_PLATES;
    if (!first_person)
        parts |= RIDERDRAW_SWINGARM | RIDERDRAW_REAR_WHEEL;
    if (view_mode != RIDERDRAW_VIEW_HIDDEN && has_body)
        parts |=
            view_mode == RIDERDRAW_VIEW_OWN && has_fp_body ? RIDERDRAW_FP_BODY : RIDERDRAW_BODY;
    if (view_mode == RIDERDRAW_VIEW_OUTSIDE && has_head)
        parts |= RIDERDRAW_HEAD;
    if (view_mode == RIDERDRAW_VIEW_OUTSIDE && has_body)
        parts |= RIDERDRAW_RIDER_PLATE;
    return parts;
}

// Puts a sphere round the bodies and tests it against the near and far limits and the four side
// planes, all in camera axes.
int riderdraw_in_view(const rider *r, const float eye[3])
{
    float centre[3], radius = 0;
    // Midway between frame and torso, so the sphere fits bike and rider, also when a fall has
    // parted them.
    for (int i = 0; i < 3; i++)
        centre[i] = 0.5f * (float)(dBodyGetPosition(r->rider_bodies[RIDER_FRAME])[i] +
                                   dBodyGetPosition(r->rider_bodies[RIDER_TORSO])[i]);
    for (int b = 0; b < RIDER_BODY_COUNT; b++) {
        const dReal *p = dBodyGetPosition(r->rider_bodies[b]);
        float d[3] = {(float)p[0] - centre[0], (float)p[1] - centre[1], (float)p[2] - centre[2]};
        radius = fmaxf(radius, sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    // The bodies are mere points here; the added reach covers the models round them.
    radius += RIDERDRAW_REACH;
    const float *m = current_camera.rotation; // columns right, up, backward
    float v[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    float x = v[0] * m[0] + v[1] * m[3] + v[2] * m[6], y = v[0] * m[1] + v[1] * m[4] + v[2] * m[7];
    float z = -(v[0] * m[2] + v[1] * m[5] + v[2] * m[8]); // depth along the view
    if (z < SCENE_NEAR - radius || z > SCENE_FAR + radius)
        return 0;
    // a side plane through the eye at slope w: the sphere lies outside when
    // its centre is more than the radius beyond it
    float w = current_view.half_width, h = current_view.half_height;
    // The side tests compare x with w * z and not the true distance to the plane, so the radius is
    // scaled to match. With w = 1 and radius 7 the margin is 9.9, and at depth 10 a centre passes
    // up to x = 19.9.
    float sw = radius * sqrtf(1 + w * w), sh = radius * sqrtf(1 + h * h);
    return x - w * z <= sw && -x - w * z <= sw && y - h * z <= sh && -y - h * z <= sh;
}

void riderdraw_body_bones(const rider *r, riderdraw_bones *bones)
{
    riderdraw_joints j;
    // The arms fill bones 0 to 3 and the legs 4 to 8, so both calls are needed before the loop.
    // The joints are scratch here.
    riderdraw_arms_ik(r, &j, bones);
    riderdraw_legs_ik(r, &j, bones);
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    const dReal *q = dBodyGetPosition(torso), *m = dBodyGetRotation(torso);
    for (int b = 0; b < RIDERDRAW_BONES; b++) { // world into the torso's frame
        float d[3], t[3];
        for (int i = 0; i < 3; i++)
            d[i] = bones->translation[b][i] - (float)q[i];
        // Multiplies by the transposed rotation, which for a rotation is its inverse.
        for (int i = 0; i < 3; i++)
            t[i] = (float)(m[i] * d[0] + m[4 + i] * d[1] + m[8 + i] * d[2]);
        for (int i = 0; i < 3; i++)
            bones->translation[b][i] = t[i];
        // The three axes of each bone are directions, so they are turned but not shifted.
        for (int a = 0; a < 3; a++) {
            float *v = bones->rotation[b] + 3 * a;
            // Copied first because v is overwritten while the sums still need its old values.
            for (int i = 0; i < 3; i++)
                d[i] = v[i];
            for (int i = 0; i < 3; i++)
                v[i] = (float)(m[i] * d[0] + m[4 + i] * d[1] + m[8 + i] * d[2]);
        }
    }
}

void riderdraw_push_body_matrix(dBodyID body, float position[3], float rotation[9])
{
    const dReal *p = dBodyGetPosition(body), *q = dBodyGetRotation(body);
    GLfloat mat[16] = {0};
    for (int i = 0; i < 3; i++) {
        position[i] = (float)p[i];
        for (int k = 0; k < 3; k++) {
            // ODE stores a rotation as three rows of four, hence the step of 4 here against 3 in
            // the packed copy.
            rotation[i * 3 + k] = (float)q[i * 4 + k];
            mat[k * 4 + i] = rotation[i * 3 + k];
        }
        mat[12 + i] = position[i];
    }
    mat[15] = 1;
    glPushMatrix();
    glMultMatrixf(mat);
}

void riderdraw_bind_textures(unsigned int base, unsigned int normal_map, unsigned int specular_map)
{
    if (shaders()) {
        // The specular map is used just together with a normal map; alone it is dropped, and
        // SHADER_LIT is chosen.
        unit_texture(2, normal_map && specular_map ? specular_map : 0);
        unit_texture(1, normal_map);
        // Selected before the base texture is bound below, which would otherwise replace the
        // normal map on unit 1.
        active_unit(0);
        shader_use(normal_map && specular_map ? SHADER_NORM_SPEC_LIT
                   : normal_map               ? SHADER_NORM_LIT
                                              : SHADER_LIT);
    }
    glBindTexture(GL_TEXTURE_2D, base);
    scene_stats.texture_changes++;
}

void riderdraw_bind_detail_texture(unsigned int normal_map)
{
    if (!shaders())
        return;
    unit_texture(1, normal_map);
    active_unit(0);
    shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
}

void riderdraw_sample_squares(const float p[3], const float colour[3], float height)
{
    const float x = p[0], y = p[1], z = p[2];
    glColor3f(0, 0, 0);
    const float b = 1.5f;
    // The black square is given in both windings, so it shows from above and below even with back
    // faces culled.
    glVertex3f(x - b, y, z - b), glVertex3f(x + b, y, z - b), glVertex3f(x + b, y, z + b),
        glVertex3f(x - b, y, z + b);
    glVertex3f(x - b, y, z + b), glVertex3f(x + b, y, z + b), glVertex3f(x + b, y, z - b),
        glVertex3f(x - b, y, z - b);
    glColor3fv(colour);
    const float s = 1, up = y + height, down = y - height;
    // The coloured squares are smaller and lie height above and below the black one, each facing
    // outwards, so black shows as a border round them.
    glVertex3f(x - s, up, z - s), glVertex3f(x - s, up, z + s), glVertex3f(x + s, up, z + s),
        glVertex3f(x + s, up, z - s);
    glVertex3f(x - s, down, z - s), glVertex3f(x + s, down, z - s), glVertex3f(x + s, down, z + s),
        glVertex3f(x - s, down, z + s);
}

void riderdraw_bike_and_rider(rider *r, int view_mode, const float eye[3])
{
    if (!riderdraw_in_view(r, eye)) {
        if (scene_config.debug_level == 2)
            draw_samples(r); // the followed line lies along the track
        return;
    }
    float white[4] = {1, 1, 1, scene_draw_alpha};
    // The alpha goes into both material and current colour, because the environment pass runs with
    // lighting off and no longer takes the material.
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
    glColor4fv(white);
    // Must come before the bones are solved: they are taken into the frame of whichever torso the
    // record holds.
    dBodyID real_torso = lean_back(r);
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const rider_assets &a = r->assets;
    int parts = riderdraw_parts(view_mode, r->crash_timer, a.body_model != nullptr,
                                a.body_fp_model != nullptr, a.head_model != nullptr);
    riderdraw_bones pose;
    // Stays null when no body is shown, which also saves solving the limbs.
    const riderdraw_bones *posed = nullptr;
    if (parts & (RIDERDRAW_BODY | RIDERDRAW_FP_BODY)) {
        riderdraw_body_bones(r, &pose);
        posed = &pose;
    }
    // The lit pass goes first, since the additive pass needs its colours in the frame and switches
    // lighting off.
    draw_pass(r, parts, eye, posed, nullptr);
    // Without an environment image the additive pass would only wash the
    // models out white.
    if (current_lighting.sky_env) {
        env_run env = {eye, 0, 0, 0};
        draw_pass(r, parts, eye, posed, &env);
        if (env.begun)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (real_torso) {
        dBodyDestroy(r->rider_bodies[RIDER_TORSO]);
        r->rider_bodies[RIDER_TORSO] = real_torso;
    }
    if (scene_config.debug_level == 2)
        draw_samples(r);
}

void riderdraw_end_riders(void)
{
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    // Units 1 and 2 are set up just when shaders are on, so they need clearing only then. Unit 0
    // is selected last for the drawing that follows.
    if (shaders()) {
        unit_texture(2, 0);
        unit_texture(1, 0);
        active_unit(0);
        shader_use(SHADER_FIXED);
    }
}

void riderdraw_scene_hook(rider *r, int, int view_mode, const float eye[3])
{
    riderdraw_bike_and_rider(r, view_mode, eye);
}
