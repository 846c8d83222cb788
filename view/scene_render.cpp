// One complete 3D view: the fixed order of the scene's steps, with the
// camera set-up, the sky box and the sun.
#include <GL/gl.h>
#include <string.h>

#include "base/glx.h"
#include "base/model.h"
#include "base/shader.h"
#include "base/tex.h"
#include "sim/sim.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"
#include "view/scene.h"
#include "view/scene_private.h"
#include "view/statue_draw.h"

namespace {

// Sky faces north, east, south, west and up; no floor. Unit cube corners.
const float SKY_FACES[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};
// Inset by one texel of 128 so the clamped edges never show.
const float SKY_UV[4][2] = {{1 / 128.0f, 1 / 128.0f},
                            {1 / 128.0f, 127 / 128.0f},
                            {127 / 128.0f, 127 / 128.0f},
                            {127 / 128.0f, 1 / 128.0f}};

// Clears the counts of one view before anything is drawn; the maxima live on from view to view.
// Ground polygons and decals are missing here because count_ground overwrites them.
void zero_stats(void)
{
    scene_stats.model_triangles = scene_stats.model_vertices = 0;
    scene_stats.billboards = scene_stats.texture_changes = scene_stats.shader_changes = 0;
    shader_state.switches = 0;
}

// The terrain counts its own work of this view: the fan border vertices it
// drew and the tiles and decals the compositor put into ground textures.
void count_ground(const terrain *t)
{
    scene_stats.ground_polygons = t ? t->border_vertices : 0;
    scene_stats.decals = t ? t->tiles_composed : 0;
}

// Has to come after all drawing of the view, as it takes over the final shader switch count before
// comparing each count with its maximum.
void keep_maxima(void)
{
    scene_stats.shader_changes = shader_state.switches;
    render_stats &s = scene_stats;
    if (s.ground_polygons > s.ground_polygons_max)
        s.ground_polygons_max = s.ground_polygons;
    if (s.decals > s.decals_max)
        s.decals_max = s.decals;
    if (s.model_triangles > s.model_triangles_max)
        s.model_triangles_max = s.model_triangles;
    if (s.model_vertices > s.model_vertices_max)
        s.model_vertices_max = s.model_vertices;
    if (s.billboards > s.billboards_max)
        s.billboards_max = s.billboards;
    if (s.texture_changes > s.texture_changes_max)
        s.texture_changes_max = s.texture_changes;
    if (s.shader_changes > s.shader_changes_max)
        s.shader_changes_max = s.shader_changes;
}

void place_camera(const float eye[3], const float rot[9])
{
    memcpy(current_camera.position, eye, sizeof current_camera.position);
    memcpy(current_camera.rotation, rot, sizeof current_camera.rotation);
    terrain *t = current_terrain;
    for (int i = 0; i < 3; i++) {
        t->camera_pos[i] = eye[i];
        // The third column of the rotation is the camera's backward axis, hence the sign: an
        // identity rotation looks along (0, 0, -1).
        t->view_dir[i] = -rot[i * 3 + 2];
    }
    model_set_camera(eye);
    // The hook runs once the terrain knows the new camera and before the ground is drawn.
    if (scene_hook.ground_update)
        scene_hook.ground_update();
    // This leaves the model-view matrix selected, so the load below does not hit the projection.
    scene_set_projection((float)current_view.window_width, (float)current_view.window_height);
    // The model-view matrix is the transpose of the rotation: GL column j
    // is row j of the row-major rotation.
    GLfloat m[16] = {0};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            m[j * 4 + i] = rot[j * 3 + i];
    // The translation stays zero: the sky is drawn around the eye, and scene_render moves the
    // origin only afterwards.
    m[15] = 1;
    glLoadMatrixf(m);
    if (glx_shaders_on())
        shader_set_envmat(rot);
}

void sky(void)
{
    if (scene_config.fugly) {
        // Without a sky box nothing paints the background, so the colour buffer has to be cleared
        // as well.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glColor4f(1, 1, 1, 1);
    glPushMatrix();
    // Only the camera's rotation is in the matrix here, so the box stays centred on the eye and
    // never comes nearer.
    glScalef(SCENE_SKY_SIZE, SCENE_SKY_SIZE, SCENE_SKY_SIZE);
    for (int f = 0; f < 5; f++) {
        glBindTexture(GL_TEXTURE_2D, current_lighting.sky[f]);
        glBegin(GL_QUADS);
        for (int v = 0; v < 4; v++) {
            glTexCoord2fv(SKY_UV[v]);
            glVertex3fv(SKY_FACES[f][v]);
        }
        glEnd();
    }
    glPopMatrix();
}

void sun(void)
{
    const track_lighting &l = current_lighting;
    GLfloat global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
    GLfloat ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
    GLfloat colour[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
    // A w of 0 makes this a direction, not a place. GL transforms it by the current model-view
    // matrix when it is set, so the camera must be placed first or the sun would turn with the
    // view.
    GLfloat position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    model_set_track_ambient(l.global_ambient, l.ambient);
}

} // namespace

void scene_count_model(int triangles, int vertices)
{
    scene_stats.model_triangles += triangles;
    scene_stats.model_vertices += vertices;
}

void scene_render(const float eye[3], const float rot[9], int viewer_slot)
{
    zero_stats();
    // Comes before tex_animate, so that animations the flaggers start or pause are settled for
    // this tick.
    scene_update_flaggers();
    tex_animate(sim_state.tick);
    place_camera(eye, rot);
    glEnable(GL_DEPTH_TEST);
    // The test must be enabled for depth to be written at all; GL_ALWAYS lets the sky pass
    // whatever depth is stored.
    glDepthFunc(GL_ALWAYS);
    sky();
    int fog = current_lighting.fog_density > 0;
    if (fog)
        glEnable(GL_FOG);
    // From here on geometry is given in world coordinates.
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    terrain_draw(current_terrain);
    count_ground(current_terrain);
    sun();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    // Cuts out texels with alpha below 0.75, so the opaque pass needs no sorting.
    glAlphaFunc(GL_GEQUAL, 0.75f);
    float fade[TRACK_SLOTS];
    // Worked out once and handed to both rider passes, so that each rider falls into exactly one
    // of them.
    scene_rider_fades(fade);
    scene_draw_riders(fade, viewer_slot, eye, 0);
    statue_draw_all(eye);
    // Must be off before the blended billboards and faded riders, or their fainter parts would be
    // dropped.
    glDisable(GL_ALPHA_TEST);
    scene_draw_billboards(eye, rot);
    scene_draw_riders(fade, viewer_slot, eye, 1);
    if (glx_shaders_on())
        shader_use(SHADER_FIXED);
    if (scene_config.debug_level >= 2 && scene_hook.draw_lines)
        scene_hook.draw_lines(eye);
    if (fog)
        glDisable(GL_FOG);
    // Drops camera and translation, so the flare hook starts from an identity matrix and gets eye
    // and rotation as arguments.
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    if (scene_hook.draw_flares)
        scene_hook.draw_flares(eye, rot);
    keep_maxima();
}
