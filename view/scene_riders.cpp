// Riders in the scene: how opaque each is (ghosts fade out near the player,
// stale remote riders are hidden) and the two drawing passes.
#include <GL/gl.h>
#include <math.h>

#include "base/model.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "view/riderdraw.h"
#include "view/scene.h"
#include "view/scene_private.h"

namespace {

// Works out an opacity for each rider slot, then draws the riders in an opaque and a faded pass.
// The fades must be filled in first and the same array given to both passes, which split the
// riders between them by whether the fade is below 1. The global draw alpha carries a rider's fade
// to the drawing code and returns to 1 after each rider. Drawing goes through the scene hook when
// one is set, otherwise through a table of models, each placed on its own physics body.
float frame_distance(const rider *a, const rider *b)
{
    const dReal *p = dBodyGetPosition(a->rider_bodies[RIDER_FRAME]);
    const dReal *q = dBodyGetPosition(b->rider_bodies[RIDER_FRAME]);
    double d2 = 0;
    for (int i = 0; i < 3; i++)
        d2 += (p[i] - q[i]) * (p[i] - q[i]);
    return (float)sqrt(d2);
}

// With several local riders the lowest slot counts as the player whom ghosts fade near; -1 when
// there is none.
int first_local_slot(void)
{
    for (int s = 0; s < TRACK_SLOTS; s++)
        if (world_state.slot_riders[s] && world_state.slot_kinds[s] == WORLD_KIND_LOCAL)
            return s;
    return -1;
}

float ghost_fade(const rider *ghost, const rider *player)
{
    float d = scene_config.ghost_fade_distance;
    if (!(d > 0))
        return 1; // no fade distance: ghosts stay opaque
    // Zero up to half the distance, then rising evenly to 1: with d = 10 a ghost at 5 gives 0, at
    // 7.5 gives 0.5 and from 10 on gives 1.
    float f = (frame_distance(ghost, player) - d / 2) / (d - d / 2);
    return f < 0 ? 0 : f > 1 ? 1 : f;
}

int overdue(int slot)
{
    // Without the hook nobody is overdue, and only the age of the state hides a rider.
    return scene_hook.rider_overdue ? scene_hook.rider_overdue(world_state.slot_riders[slot]) : 0;
}

// Connected: a remote rider whose state is a second old, or who is overdue
// while we are not, is not shown.
int remote_hidden(int s, int own)
{
    float age = (float)(sim_state.tick - world_state.last_state_tick[s]) * SCENE_STEP;
    // When we are overdue ourselves, the others' being overdue says nothing about them, so only
    // their age counts.
    return age >= 1.0f || (!overdue(own) && overdue(s));
}

// One row of the drawing table: body indexes the rider's physics bodies, and the member pointers
// pick mesh and texture out of that rider's own assets.
struct body_model {
    int body;
    mesh *rider_assets::*model;
    unsigned int rider_assets::*texture;
    int is_rider; // body or head: left out when the viewer hides himself
};

const body_model BODY_MODELS[] = {
    {RIDER_FRAME, &rider_assets::frame_model, &rider_assets::bike_texture, 0},
    {RIDER_STEERING, &rider_assets::fork_upper_model, &rider_assets::bike_texture, 0},
    {RIDER_FORK_LOWER, &rider_assets::fork_lower_model, &rider_assets::bike_texture, 0},
    {RIDER_SWINGARM, &rider_assets::swingarm_model, &rider_assets::bike_texture, 0},
    {RIDER_FRONT_WHEEL, &rider_assets::front_wheel_model, &rider_assets::wheels_texture, 0},
    {RIDER_REAR_WHEEL, &rider_assets::rear_wheel_model, &rider_assets::wheels_texture, 0},
    {RIDER_TORSO, &rider_assets::body_model, &rider_assets::body_texture, 1},
    {RIDER_TORSO, &rider_assets::head_model, &rider_assets::head_texture, 1},
};

} // namespace

void scene_rider_fades(float fade[TRACK_SLOTS])
{
    int player = first_local_slot(), own = world_state.own_slot;
    int own_rider = own >= 0 && own < TRACK_SLOTS && world_state.slot_riders[own];
    for (int s = 0; s < TRACK_SLOTS; s++) {
        fade[s] = 1;
        const rider *r = world_state.slot_riders[s];
        // Only replay slots can fade; empty slots and all other kinds keep 1.
        if (!r || world_state.slot_kinds[s] != WORLD_KIND_REPLAY)
            continue;
        // Offline, distance to the player decides; online, a remote rider is either fully shown or
        // at 0. Without a local player or an own rider, respectively, nobody fades.
        if (!world_state.online && player >= 0)
            fade[s] = ghost_fade(r, world_state.slot_riders[player]);
        else if (world_state.online && own_rider && s != own && remote_hidden(s, own))
            fade[s] = 0;
    }
}

// Each model on its own body, until the posed rider drawing takes over.
void scene_draw_rider_bodies(rider *r, int view_mode, const float eye[3])
{
    // The alpha goes into both material and colour, so it holds with lighting on or off.
    float white[4] = {1, 1, 1, scene_draw_alpha};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
    glColor4fv(white);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_LIGHTING);
    if (scene_draw_alpha < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (const body_model &m : BODY_MODELS) {
        mesh *model = r->assets.*m.model;
        if (m.model == &rider_assets::body_model && view_mode == 2 && r->assets.body_fp_model)
            model = r->assets.body_fp_model; // the body as seen from inside
        // Mode 1 leaves out body and head but keeps the bike; a missing model is skipped in any
        // mode.
        if (!model || (m.is_rider && view_mode == 1))
            continue;
        dBodyID b = r->rider_bodies[m.body];
        const dReal *p = dBodyGetPosition(b), *q = dBodyGetRotation(b);
        float pos[3] = {(float)p[0], (float)p[1], (float)p[2]}, rot[9];
        GLfloat mat[16] = {0};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                // ODE stores rotations as rows of four, GL wants columns: row 1, column 2 is q[6]
                // and goes to rot[5] and mat[9].
                rot[i * 3 + j] = (float)q[i * 4 + j];
                mat[j * 4 + i] = rot[i * 3 + j];
            }
            mat[12 + i] = pos[i];
        }
        mat[15] = 1;
        glBindTexture(GL_TEXTURE_2D, r->assets.*m.texture);
        scene_stats.texture_changes++;
        glPushMatrix();
        glMultMatrixf(mat);
        model_draw_lit_rigid(model, eye, pos, rot);
        glPopMatrix();
    }
    glDisable(GL_LIGHTING);
    if (scene_draw_alpha < 1)
        glDisable(GL_BLEND);
}

void scene_draw_riders(const float fade[TRACK_SLOTS], int viewer_slot, const float eye[3],
                       int faded_pass)
{
    for (int s = 0; s < TRACK_SLOTS; s++) {
        rider *r = world_state.slot_riders[s];
        if (!r || (faded_pass ? fade[s] >= 1 : fade[s] < 1))
            continue;
        // 0 is somebody else's rider, 1 the viewer with his own body hidden, 2 the viewer seen
        // from inside.
        int mode = s == viewer_slot ? (scene_config.hide_rider ? 1 : 2) : 0;
        if (faded_pass)
            scene_draw_alpha = fade[s];
        if (scene_hook.draw_rider)
            scene_hook.draw_rider(r, s, mode, eye);
        else
            scene_draw_rider_bodies(r, mode, eye);
        // The opaque pass never sets the alpha, so it relies on finding 1 here.
        scene_draw_alpha = 1;
    }
    // the riders hand their GL state on from one to the next
    riderdraw_end_riders();
}
