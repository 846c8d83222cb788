// Drawing an editor frame: the top view, the mode's handles and the panel.
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/font.h"
#include "base/glx_state.h"
#include "base/model.h"
#include "base/shader.h"
#include "base/tex.h"
#include "editor/ed.h"
#include "terrain/decal_index.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"

// Renders a frame with fixed-function OpenGL, looking straight down on the x/z plane. ed_draw
// turns the pointer into a world point, lets the ground update around it, draws terrain and
// statues, then hands the same point to overlay, which chooses the marks by ed.mode, and to the
// panel. Marks lie at y = 0 and the depth function is GL_ALWAYS outside the statue pass, so
// whatever is drawn later covers what came before. Handles take their size from ed_span().
ed_rect ed_widget_rects[ED_WIDGET_COUNT];

// Handle size in world units: 1% of ed_span() with a floor of 1, so a span of 500 gives 5 and a
// span of 40 still gives 1.
static float handle(void)
{
    float m = ed_span() * 0.01f;
    return m > 1.0f ? m : 1.0f;
}

void ed_draw_ring(float x, float z, float radius, float width)
{
    glBegin(GL_QUAD_STRIP);
    // k runs to 64 inclusive because a quad strip doesn't close itself: the last pair, at angle 2
    // pi, falls on the first.
    for (int k = 0; k <= 64; k++) {
        float a = (float)k * (float)M_PI / 32.0f, s = sinf(a), c = cosf(a);
        glVertex3f(x + (radius - width * 0.5f) * s, 0, z + (radius - width * 0.5f) * c);
        glVertex3f(x + (radius + width * 0.5f) * s, 0, z + (radius + width * 0.5f) * c);
    }
    glEnd();
}

static void circle(float x, float z, float r)
{
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 64; k++) {
        float a = (float)k * (float)M_PI / 32.0f;
        glVertex3f(x + r * sinf(a), 0, z + r * cosf(a));
    }
    glEnd();
}

// Edge ring then fill ring of a handle; selected: white on black.
static void rings(float x, float z, int selected)
{
    float m = handle();
    if (selected)
        glColor4f(0, 0, 0, 1);
    else
        glColor4f(0.5f, 0.5f, 0.5f, 1);
    // With m = 1 this ring covers radii 0.3125 to 0.6875 and the second one 0.375 to 0.625, which
    // leaves a rim of 0.0625 on both sides.
    ed_draw_ring(x, z, 0.5f * m, 0.375f * m);
    if (selected)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(0, 0, 0, 1);
    ed_draw_ring(x, z, 0.5f * m, 0.25f * m);
}

// Draws a segment as a rectangle w wide. The offset (nx, nz) is the unit normal times w / 2; a
// segment without length has no normal and is dropped before the division.
static void bar(float x0, float z0, float x1, float z1, float w)
{
    float dx = x1 - x0, dz = z1 - z0, l = hypotf(dx, dz);
    if (l <= 0.0f)
        return;
    float nx = -dz / l * w * 0.5f, nz = dx / l * w * 0.5f;
    glBegin(GL_QUADS);
    glVertex3f(x0 + nx, 0, z0 + nz);
    glVertex3f(x1 + nx, 0, z1 + nz);
    glVertex3f(x1 - nx, 0, z1 - nz);
    glVertex3f(x0 - nx, 0, z0 - nz);
    glEnd();
}

// Draws from the origin along -z; callers place and turn it with the matrix. With r = 0.5 and l =
// 4 the shaft runs from z = -0.5 to -3.5, and the head's strokes go back to x = 1 and x = -1 at z
// = -2.5.
void ed_draw_arrow(float r, float l, float w)
{
    ed_draw_ring(0, 0, r, w);
    ed_draw_ring(0, -l, r, w);
    bar(0, -r, 0, r - l, w);
    bar(0, r - l, l * 0.25f, r - 0.75f * l, w);
    bar(0, r - l, -l * 0.25f, r - 0.75f * l, w);
}

// Position and direction handles of an object at (x, z) turned by angle.
static void arrow_at(float x, float z, float angle, int selected)
{
    glPushMatrix();
    glTranslatef(x, 0, z);
    // The angle comes in radians, but glRotatef takes degrees.
    glRotatef(angle * 180.0f / (float)M_PI, 0, 1, 0);
    float m = handle();
    glScalef(m, m, m);
    if (selected)
        glColor4f(0, 0, 0, 1);
    else
        glColor4f(0.5f, 0.5f, 0.5f, 1);
    ed_draw_arrow(0.5f, 4, 0.375f);
    if (selected)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(0, 0, 0, 1);
    ed_draw_arrow(0.5f, 4, 0.25f);
    glPopMatrix();
}

void ed_draw_gradient(int index)
{
    const ed_gradient *g = (const ed_gradient *)util_array_at(&ed.gradients, index);
    if (!g)
        return;
    float m = handle();
    float a = index == ed.selected_gradient && ed.mode == ED_GRAD_PLACEMENT ? 1.0f : 0.25f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, a);
    glBegin(GL_LINES);
    glVertex3f(g->start[0], 0, g->start[1]);
    glVertex3f(g->end[0], 0, g->end[1]);
    glVertex3f(g->start[0] - 2 * m, 0, g->start[1]);
    glVertex3f(g->start[0] + 2 * m, 0, g->start[1]);
    glVertex3f(g->start[0], 0, g->start[1] - 2 * m);
    glVertex3f(g->start[0], 0, g->start[1] + 2 * m);
    glEnd();
    for (int e = 0; e < 2; e++) {
        const float *p = e ? g->end : g->start;
        glColor4f(0, 0, 0, a);
        ed_draw_ring(p[0], p[1], 0.5f * m, 0.375f * m);
        glColor4f(1, 1, 1, a);
        ed_draw_ring(p[0], p[1], 0.5f * m, 0.25f * m);
    }
    // The selected gradient also gets a circle around its start. Its radius is the axis length, or
    // in edit mode the selected point's distance, which shows how far out that point acts in a
    // radial fill.
    if (index == ed.selected_gradient) {
        float r = hypotf(g->end[0] - g->start[0], g->end[1] - g->start[1]);
        const ed_gradient_point *sp =
            (const ed_gradient_point *)util_array_at(&g->points, ed.selected_point);
        if (ed.mode == ED_GRAD_EDIT && sp)
            r = sp->distance;
        glColor4f(1, 1, 1, 0.25f);
        circle(g->start[0], g->start[1], r);
    }
    glDisable(GL_BLEND);
}

// Draws the selected gradient's profile as a chart with its origin at the gradient's start:
// distance runs along +x and height along -z, whatever way the axis points. ed_gradient_edit_press
// and ed_gradient_edit_drag use the same mapping, so the three must change together.
static void profile_chart(void)
{
    ed_gradient *g = ed_gradient_selected();
    if (!g || g->points.count == 0)
        return;
    int n = g->points.count;
    const ed_gradient_point *p = (const ed_gradient_point *)g->points.items;
    float d0 = p[0].distance, d1 = p[n - 1].distance, m = handle();
    glPushMatrix();
    glTranslatef(g->start[0], 0, g->start[1]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 0.25f);
    glBegin(GL_QUADS);
    glVertex3f(d0, 0, 0);
    glVertex3f(d1, 0, 0);
    glVertex3f(d1, 0, -100);
    glVertex3f(d0, 0, -100);
    glEnd();
    glBegin(GL_LINES);
    // The first pass draws grid lines every 10 units, the second fainter ones every 2.5.
    for (int pass = 0; pass < 2; pass++) {
        float step = pass ? 2.5f : 10.0f;
        glColor4f(0, 0, 0, pass ? 0.0625f : 0.25f);
        for (float hgt = 0; hgt <= 100.0f; hgt += step) {
            glVertex3f(d0, 0, -hgt);
            glVertex3f(d1, 0, -hgt);
        }
        for (float d = d0; d <= d1; d += step) {
            glVertex3f(d, 0, 0);
            glVertex3f(d, 0, -100);
        }
    }
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3f(d0, 0, 0);
    // Each step emits only the start of its segment, as the next step supplies the end. Curved
    // segments are sampled every 0.25 units; the last point has no segment after it and is always
    // a plain vertex.
    for (int k = 0; k < n; k++) {
        const uint8_t *type = (const uint8_t *)util_array_at(&g->segment_types, k);
        if (type && *type == 1 && k + 1 < n) {
            for (float d = p[k].distance; d < p[k + 1].distance; d += 0.25f)
                glVertex3f(d, 0, -ed_gradient_profile(d));
        } else {
            glVertex3f(p[k].distance, 0, -p[k].height);
        }
    }
    glVertex3f(d1, 0, 0);
    glEnd();
    for (int k = 0; k < n; k++)
        rings(p[k].distance, -p[k].height, k == ed.selected_point);
    (void)m;
    glPopMatrix();
}

static void brush_circles(const float p[2])
{
    int w, h;
    ed_window_size(&w, &h);
    float r = ed_brush_radius();
    glColor4f(1, 1, 1, 1);
    circle(p[0], p[1], r);
    if (ed_widgets[ED_W_FOCUS].value > 0)
        circle(p[0], p[1], r * (float)ed_widgets[ED_W_FOCUS].value);
}

// Outlines the grid square under p. Its side is the cell size doubled until it reaches 2^strength:
// cell size 4 and strength 5 give 4, 8, 16, 32. The cell size must be above 0, because doubling is
// all that ends the loop.
void ed_draw_snap_square(const float p[2])
{
    float c = ed.ter->cell_size, s = (float)exp2(ed_widgets[ED_W_STRENGTH].value), b = c;
    while (b < s)
        b *= 2.0f;
    // floorf, unlike a cast to int, also rounds down below zero: with b = 32, x = -3 falls in the
    // square that starts at -32.
    float x = floorf(p[0] / b) * b, z = floorf(p[1] / b) * b;
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3f(x, 0, z);
    glVertex3f(x + b, 0, z);
    glVertex3f(x + b, 0, z + b);
    glVertex3f(x, 0, z + b);
    glEnd();
}

static void gates(void)
{
    for (int i = 0; i < current_track.checkpoint_count; i++) {
        const checkpoint *c = &current_track.checkpoints[i];
        // post_a is a position, while post_b is used as a direction from it.
        float x = c->post_a[0], z = c->post_a[2], dx = c->post_b[0], dz = c->post_b[2];
        float r = c->radius, a = atan2f(dx, dz), l = hypotf(dx, dz);
        if (i == ed.selected_gate)
            glColor4f(1, 1, 1, 1);
        else
            glColor4f(0, 0, 0, 1);
        glBegin(GL_LINE_LOOP);
        // Half a circle centred on the gate's direction, from a - pi/2 to a + pi/2. The centre
        // vertex added after it lies on the line between the two ends, so the loop closes along
        // the diameter.
        for (int k = 0; k <= 32; k++) {
            float t = a - (float)M_PI / 2 + (float)k * (float)M_PI / 32;
            glVertex3f(x + r * sinf(t), 0, z + r * cosf(t));
        }
        glVertex3f(x, 0, z);
        glEnd();
        rings(x, z, i == ed.selected_gate);
        if (l > 0.0f)
            rings(x + r * dx / l, z + r * dz / l, i == ed.selected_gate);
    }
    // The numbers get a loop of their own so that no gate's outline or handle is drawn over them.
    for (int i = 0; i < current_track.checkpoint_count; i++) {
        char text[16];
        snprintf(text, sizeof text, "%d", i);
        glPushMatrix();
        glTranslatef(current_track.checkpoints[i].post_a[0], 0,
                     current_track.checkpoints[i].post_a[2]);
        // Turns the text's y axis to -z, which is up on the screen.
        glRotatef(-90, 1, 0, 0);
        glScalef(25, 25, 25);
        text_draw_white(text);
        glPopMatrix();
    }
}

void ed_draw_billboard_circle(int i, int selected)
{
    const billboard *b = (const billboard *)util_array_at(&current_track.billboards, i);
    if (!b)
        return;
    if (selected)
        glColor4f(1, 1, 1, 1);
    else
        glColor4f(0, 0, 0, 1);
    // size * aspect is used as the diameter.
    circle(b->x, b->z, b->size * b->aspect * 0.5f);
    rings(b->x, b->z, selected);
}

void ed_draw_statues(void)
{
    glColor4f(0, 0, 0, 1);
    for (int i = 0; i < current_track.statues.count; i++) {
        const statue *s = (const statue *)util_array_at(&current_track.statues, i);
        if (!s->mdl)
            continue;
        const float *o = s->orientation;
        // orientation is stored row by row, while OpenGL reads a matrix column by column, hence
        // the order 0, 3, 6. The last four values are the position.
        float m[16] = {o[0], o[3], o[6], 0, o[1], o[4], o[7], 0,
                       o[2], o[5], o[8], 0, s->x, s->y, s->z, 1};
        glPushMatrix();
        glMultMatrixf(m);
        model_draw_wire(s->mdl);
        glPopMatrix();
    }
}

void ed_draw_decals_near(const float p[2])
{
    // The query covers a square of 200 by 200 units around p and yields indices into the decal
    // table; the distance test below cuts it to a circle.
    const growable_array *list =
        decal_query_rect(ed.ter, p[0] - 100, p[1] - 100, p[0] + 100, p[1] + 100);
    if (!list)
        return;
    const decal *ref = (const decal *)util_array_at(&ed.ter->decals, ed.selected_decal);
    for (int k = 0; k < list->count; k++) {
        int i = *(const int *)util_array_at(list, k);
        const decal *d = (const decal *)util_array_at(&ed.ter->decals, i);
        if (!d || hypotf(d->x - p[0], d->z - p[1]) >= 100.0f)
            continue;
        // Without a selected decal there is nothing to compare with, so the filter lets everything
        // through.
        if (ed_widgets[ED_W_HIDE_DIFFERENT].choice == 1 && ref &&
            (d->pixels != ref->pixels || d->texture != ref->texture))
            continue;
        arrow_at(d->x, d->z, d->angle, i == ed.selected_decal);
    }
}

static void overlay(const float p[2])
{
    int mode = ed.mode;
    // The range tests here and below depend on the order of the mode constants, so a new mode must
    // be placed with care.
    if (mode >= ED_GRAD_LINEAR_PAINT && mode <= ED_GRAD_EDIT)
        for (int i = 0; i < ed.gradients.count; i++)
            ed_draw_gradient(i);
    if (mode <= ED_SMUDGE || mode == ED_TILEMAP ||
        (mode >= ED_GRAD_LINEAR_PAINT && mode <= ED_GRAD_RADIAL_ADD))
        brush_circles(p);
    else if (mode == ED_SNAP)
        ed_draw_snap_square(p);
    else if (mode == ED_GRAD_EDIT)
        profile_chart();
    else if (mode == ED_TIMING_GATE)
        gates();
    else if (mode == ED_BILLBOARDS) {
        for (int i = current_track.first_file_billboard; i < current_track.billboards.count; i++)
            ed_draw_billboard_circle(i, 0);
        // Drawn last so that the selected billboard's white rings cover the black ones.
        ed_draw_billboard_circle(ed.selected_billboard, 1);
    } else if (mode == ED_STATUES) {
        for (int i = 0; i < current_track.statues.count; i++) {
            const statue *s = (const statue *)util_array_at(&current_track.statues, i);
            arrow_at(s->x, s->z, s->yaw, i == ed.selected_statue);
        }
    } else if (mode == ED_DECALS) {
        ed_draw_decals_near(p);
    }
}

// Lights statues with ambient light alone, so their shade doesn't depend on facing. GL_LEQUAL lets
// nearer parts hide farther ones; GL_ALWAYS must come back afterwards for the overlay.
static void statue_pass(void)
{
    float sun[4] = {current_lighting.sun_vector[0], current_lighting.sun_vector[1],
                    current_lighting.sun_vector[2], 0};
    float one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, one);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);
    ed_draw_statues();
    if (ed_shell.draw_statues) {
        const float eye[3] = {0, 1000, 0};
        ed_shell.draw_statues(eye);
    }
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_ALWAYS);
}

void ed_draw(void)
{
    terrain *t = ed.ter;
    if (!t || !t->heights)
        return;
    int w, h, px = 0, py = 0;
    ed_window_size(&w, &h);
    if (ed_shell.pointer)
        ed_shell.pointer(&px, &py);
    float p[2];
    ed_screen_to_world(px, py, p);
    t->camera_pos[0] = p[0];
    t->camera_pos[1] = 0;
    t->camera_pos[2] = p[1];
    t->view_dir[0] = t->view_dir[1] = t->view_dir[2] = 0;
    for (int k = 0; k < (ed.mode == ED_DECALS ? 4 : 1); k++)
        ground_update(t);
    float hw = (float)(w / 2), hh = (float)(h / 2);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin in the middle of the window.
    glOrtho(-hw, hw, -hh, hh, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (ed_shell.shaders_in_use && ed_shell.shaders_in_use()) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        shader_set_envmat(identity);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Tips the world so that +y faces the viewer and +z runs down the screen.
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -1, 0);
    // At zoom 0 the world's side fills the window height, and each zoom step doubles it: 800
    // pixels, a world of 1600 and zoom 1 give 1 pixel per unit.
    float s = (float)exp2(ed_widgets[ED_W_ZOOM].value) * 2.0f * hh / t->world_size;
    glScalef(s, s, s);
    glTranslatef(-ed.centre[0], 0, -ed.centre[1]);
    // The ring level is a global, so it's changed just for this draw and put back.
    int ring = terrain_first_ring_level;
    if (ed.mode != ED_DECALS)
        terrain_first_ring_level = 6;
    terrain_draw(t);
    terrain_first_ring_level = ring;
    statue_pass();
    glDisable(GL_TEXTURE_2D);
    glx_overlay_begin();
    overlay(p);
    glx_overlay_end();
    ed_draw_panel(p);
}
