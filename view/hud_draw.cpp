// Drawing the race HUD and the results overlay.
#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include "base/font.h"
#include "base/glx_state.h"
#include "base/tex.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "view/hud.h"

namespace {

const float PI = 3.14159265f;

// Scale that keeps an element's screen size constant: the view's half height over the default one,
// so 1 in the default view.
float view_k(void) { return current_view.half_height / HUD_H0; }

// Units of one n-th of the window height, origin at the left edge one line
// below the top.
void overlay_begin(int lines)
{
    // a is the height of one line: 50 lines at half height 1 give 0.04. The matrix stays pushed,
    // and the caller must pop it.
    float tx = current_view.half_width, ty = current_view.half_height, a = 2 * ty / lines;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-tx, ty - a, -1);
    glScalef(a, a, a);
}

// The window's width in units of an overlay of n lines.
float overlay_width(int lines)
{
    // The full width 2 * half_width divided by the line height; 30 lines in a 16:9 window give
    // about 53.3 units.
    return lines * current_view.half_width / current_view.half_height;
}

void fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0), glVertex3f(x1, y0, 0), glVertex3f(x1, y1, 0), glVertex3f(x0, y1, 0);
    glEnd();
    // Blending is left off whatever it was before, so callers that go on to draw blended text must
    // enable it again.
    glDisable(GL_BLEND);
}

// The HUD images have transparent surroundings: blended, so no box shows.
void textured_quad(unsigned int tex, float x0, float y0, float x1, float y1, float u0, float v0,
                   float u1, float v1)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The texture is multiplied by the current colour, so white is needed to show the image
    // unchanged.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0), glVertex3f(x0, y0, 0);
    glTexCoord2f(u1, v0), glVertex3f(x1, y0, 0);
    glTexCoord2f(u1, v1), glVertex3f(x1, y1, 0);
    glTexCoord2f(u0, v1), glVertex3f(x0, y1, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// Replaces the model-view matrix rather than adding to it, so elements can be placed in any order.
// Each caller pops the matrix when done.
void place(float x, float y, float scale)
{
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, -1);
    glScalef(scale, scale, scale);
}

// A linear search of the current standings. A slot that is not listed gives -1, which the pitboard
// and lapping functions take as no position.
int standings_position(int slot)
{
    for (int i = 0; i < hud_world.standings_count; i++)
        if (hud_world.standings[i].slot == slot)
            return i;
    return -1;
}

void draw_tach(const rider *r, const hud_layout &l)
{
    place(l.tach.x, l.tach.y, l.tach.scale);
    if (hud_world.tach)
        textured_quad(hud_world.tach, -1, 1, 1, -1, 0, 0, 1, 1);
    // The needle's turn gets its own matrix, so the gear digit drawn afterwards stays upright.
    glPushMatrix();
    // The needle angle is clockwise while glRotatef turns counterclockwise about z, hence the
    // minus sign.
    glRotatef(-hud_needle_degrees(bike_engine_rpm(r)), 0, 0, 1);
    glColor4f(0.75f, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0.75f, 0), glVertex3f(-0.1f, 0.25f, 0), glVertex3f(0.1f, 0.25f, 0);
    glEnd();
    glPopMatrix();
    int c, w;
    // c is the column and w the row in the 3 x 3 atlas: column 1, row 2 takes u from 1/3 to 2/3
    // and v from 2/3 to 1.
    hud_gear_cell(r->controls.gear, &c, &w);
    if (hud_world.shifter)
        textured_quad(hud_world.shifter, -1.0f / 3, 1.0f / 3, 1.0f / 3, -1.0f / 3, c / 3.0f,
                      w / 3.0f, (c + 1) / 3.0f, (w + 1) / 3.0f);
    glPopMatrix();
}

void draw_pitboard(const rider *r, int position, const hud_layout &l)
{
    place(l.pitboard.x, l.pitboard.y, l.pitboard.scale);
    // Here v = 1 - y, so the quad shows only the middle rows of the image, undistorted; the text
    // offsets below use the same unit square.
    if (hud_world.pitboard)
        textured_quad(hud_world.pitboard, 0, 0.125f, 1, 0.8125f, 0, 0.875f, 1, 0.1875f);
    hud_pitboard p;
    hud_pitboard_texts(r, position, &p);
    // The moves and scales from here on build on each other, so changing one shifts every text
    // after it. The number sits at y = 0.68, lap and position at 0.54, the gap at 0.45 and the
    // times at 0.36.
    glTranslatef(0.37109375f, 0.6796875f, 0);
    glScalef(0.0703125f, 0.0703125f, 1);
    text_draw(0, 0, 0, 1, p.number);
    glTranslatef(0, -2, 0);
    glScalef(1.25f, 1.25f, 1);
    text_draw(0, 0, 0, 1, p.lap_position);
    glTranslatef(0, -1, 0);
    text_draw(0, 0, 0, 1, p.gap);
    glTranslatef(-2, -1, 0);
    text_draw(0, 0, 0, 1, p.times);
    glPopMatrix();
}

void draw_lapping(int position)
{
    char line[HUD_LAPPING_LINE + 1];
    if (!hud_lapping_line(position, line, sizeof line))
        return;
    // s is a thirtieth of the window height and w the window width in that unit, so the bar fills
    // the bottom line from edge to edge.
    float h = current_view.half_height, s = h / 15, w = 2 * current_view.half_width / s;
    place(-current_view.half_width, -h, s);
    fill_rect(0, 0.5f, 1, 0.5f, 0, 0, w, 1);
    text_draw_centred(1, 1, 1, 1, 0, w, line);
    glPopMatrix();
}

// Emits four vertices in the y = 0 plane with half side s; it must be called between
// glBegin(GL_QUADS) and glEnd.
void square(float x, float y, float s)
{
    glVertex3f(x - s, 0, y - s), glVertex3f(x - s, 0, y + s), glVertex3f(x + s, 0, y + s),
        glVertex3f(x + s, 0, y - s);
}

void draw_map(const rider *viewed, const hud_layout &l)
{
    // The world size is a divisor below, so it must be above 0.
    if (!current_track.map_texture || !current_terrain || !(current_terrain->world_size > 0))
        return;
    place(l.map.x, l.map.y, l.map.scale);
    // Lays the ground plane onto the screen: x runs right and z runs down. Everything after this
    // is drawn in map coordinates 0..1 on x and z.
    glRotatef(90, 1, 0, 0);
    // The map's ground is faint so the view shows through it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, current_track.map_texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(0, 0, 0);
    glTexCoord2f(0, 1), glVertex3f(0, 0, 1);
    glTexCoord2f(1, 1), glVertex3f(1, 0, 1);
    glTexCoord2f(1, 0), glVertex3f(1, 0, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // Turns world positions into map coordinates: x = 256 in a world of size 1024 lands at 0.25.
    float k = 1 / current_terrain->world_size;
    glBegin(GL_QUADS);
    glColor3f(0, 0, 0);
    // Black squares of twice the dot's size go down first and show as borders. Doing all of them
    // before the coloured dots keeps one rider's border from covering another's dot. A rider
    // missing from the standings shows only the black square.
    for (int s = 0; s < TRACK_SLOTS; s++)
        if (const rider *r = world_state.slot_riders[s]) {
            const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
            square((float)p[0] * k, (float)p[2] * k, 1.0f / 64);
        }
    // Runs from last to first, so the leader's dot is drawn on top where riders overlap.
    for (int i = hud_world.standings_count - 1; i >= 0; i--) {
        int s = hud_world.standings[i].slot;
        const rider *r = s >= 0 && s < TRACK_SLOTS ? world_state.slot_riders[s] : nullptr;
        if (!r)
            continue;
        // Tested before the leader's case, so a leader who has finished turns grey rather than
        // green.
        if (r->finished)
            glColor3f(0.25f, 0.25f, 0.25f);
        else if (i == 0)
            glColor3f(0, 1, 0);
        else
            glColor3f(1, 1, 1);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        square((float)p[0] * k, (float)p[2] * k, 1.0f / 128);
    }
    // The quads must be closed here, since matrix calls are not allowed between glBegin and glEnd.
    glEnd();
    if (viewed) {
        const dReal *p = dBodyGetPosition(viewed->rider_bodies[RIDER_FRAME]);
        const dReal *m = dBodyGetRotation(viewed->rider_bodies[RIDER_FRAME]);
        // ODE stores rotations as rows of four, so elements 2 and 10 are the x and z parts of the
        // frame's z axis. The arrow's tip lies at negative z and so points opposite to that axis.
        float heading = atan2f((float)m[2], (float)m[10]); // frame z axis in the ground plane
        glTranslatef((float)p[0] * k, 0, (float)p[2] * k);
        glRotatef(heading * 180 / PI, 0, 1, 0);
        static const float arrow[2][6][2] = {
            {{0, -0.03515625f},
             {-0.03515625f, 0.03515625f},
             {0.03515625f, 0.03515625f},
             {0, -0.03515625f},
             {-0.0234375f, 0.05859375f},
             {0.0234375f, 0.05859375f}},
            {{0, -0.0234375f},
             {-0.0234375f, 0.0234375f},
             {0.0234375f, 0.0234375f},
             {0, -0.0234375f},
             {-0.01171875f, 0.046875f},
             {0.01171875f, 0.046875f}},
        };
        glBegin(GL_TRIANGLES);
        for (int a = 0; a < 2; a++) {
            // The first pass draws the larger shape in black and the second the smaller one in
            // red, leaving a black outline.
            glColor3f((float)a, 0, 0);
            for (int v = 0; v < 6; v++)
                glVertex3f(arrow[a][v][0], 0, arrow[a][v][1]);
        }
        glEnd();
    }
    glDisable(GL_BLEND);
    glPopMatrix();
}

void draw_title(const hud_layout &l)
{
    char name[HUD_TEXT], length[HUD_TEXT];
    float alpha;
    // The title's clock is the simulation tick times the step length, so it follows simulated time
    // and not the frame rate.
    if (!hud_title_texts((float)sim_state.tick * SCENE_STEP, name, length, HUD_TEXT, &alpha))
        return;
    place(l.title.x, l.title.y, l.title.scale);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    text_draw_centred(1, 1, 1, alpha, -10, 10, name);
    glTranslatef(0, -1, 0);
    text_draw_centred(1, 1, 1, alpha, -10, 10, length);
    glDisable(GL_BLEND);
    glPopMatrix();
}

// One row in half-size text, each value where the table's layout puts it.
void draw_result_row(const hud_result_row &row)
{
    hud_result_cells cells;
    hud_result_layout(&row, &cells);
    // The order must match the columns that hud_result_layout fills, as both are indexed by c.
    const char *texts[HUD_RESULT_COLUMNS] = {row.number, row.laps, row.gap, row.best, row.best_lap};
    float g = row.grey;
    glPushMatrix();
    glScalef(0.5f, 0.5f, 1);
    for (int c = 0; c < HUD_RESULT_COLUMNS; c++) {
        glPushMatrix();
        // Cell positions are in bar units but the scale is halved, so they are doubled: 4.5
        // becomes 9 half units. The matrix pushed for each cell keeps the offsets from adding up.
        glTranslatef(cells.x0[c] * 2, 0, 0);
        text_draw(g, g, g, 1, texts[c]);
        glPopMatrix();
    }
    glPopMatrix();
}

} // namespace

int hud_load_images(void)
{
    hud_world.tach = tex_load("!@tach.png");
    hud_world.shifter = tex_load("!@shifter.png");
    hud_world.pitboard = tex_load("!@pitboard.png");
    // All three loads are tried even if one fails, and the drawing code skips an image whose
    // handle is 0.
    return hud_world.tach && hud_world.shifter && hud_world.pitboard;
}

void hud_draw_arc(float start, float end, float inner, float outer, const float in_rgba[4],
                  const float out_rgba[4])
{
    // About 31 segments per half turn: a quarter turn gives n = 15, drawn as 16 segments from 17
    // vertex pairs. An arc of no length still has n + 1 = 1, so the division below holds.
    int n = (int)floorf(fabsf(end - start) * 31 / PI);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < n + 2; i++) {
        float t = start + (end - start) * (float)i / (float)(n + 1);
        glColor4fv(in_rgba);
        // Angles run clockwise from straight up, hence sine for x and cosine for y.
        glVertex3f(inner * sinf(t), inner * cosf(t), 0);
        glColor4fv(out_rgba);
        glVertex3f(outer * sinf(t), outer * cosf(t), 0);
    }
    glEnd();
}

void hud_draw_lean_indicator(const rider *r)
{
    float a = hud_lean_angle(r), start, end;
    int red;
    hud_lean_arc(a, &start, &end, &red);
    // Alpha rises from 0 at the inner radius to 0.25 at the outer one; the colour is black unless
    // the red flag is set.
    float in[4] = {(float)red, 0, 0, 0}, out[4] = {(float)red, 0, 0, 0.25f};
    place(0, 0, view_k());
    // hud_draw_arc sets no texture or blend state itself, so both are prepared here.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    hud_draw_arc(start, end, 0.5f, 1, in, out);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void hud_draw_race(int viewed_slot)
{
    // This return comes before glx_overlay_begin, so the begin and end calls stay paired.
    if (viewed_slot < 0 || viewed_slot >= TRACK_SLOTS || !world_state.slot_riders[viewed_slot])
        return;
    const rider *r = world_state.slot_riders[viewed_slot];
    hud_layout l;
    hud_place_elements(current_view.half_width, current_view.half_height, &l);
    glx_overlay_begin();
    int position = standings_position(viewed_slot);
    draw_tach(r, l);
    draw_pitboard(r, position, l);
    draw_lapping(position);
    if (world_state.online && viewed_slot != world_state.own_slot && hud_world.viewed_name &&
        hud_world.viewed_name[0]) {
        overlay_begin(30);
        // The name's line ends up one line above the window's bottom, directly over the lapping
        // bar, which is also a thirtieth of the height.
        glTranslatef(0, -28, 0);
        text_draw_centred_shadowed(1, 1, 1, 1, 0, overlay_width(30), hud_world.viewed_name);
        glPopMatrix();
    }
    if (hud_world.lean_indicator)
        hud_draw_lean_indicator(r);
    draw_map(r, l);
    draw_title(l);
    glx_overlay_end();
}

void hud_draw_results(int viewed_slot)
{
    glx_overlay_begin();
    overlay_begin(50);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The table uses the final results once they are set and the running standings until then; the
    // leader test must read the same list.
    int count = hud_world.results_final ? hud_world.results_count : hud_world.standings_count;
    const hud_standing *list = hud_world.results_final ? hud_world.results : hud_world.standings;
    rider *lead = count > 0 && list[0].slot >= 0 && list[0].slot < TRACK_SLOTS
                      ? world_state.slot_riders[list[0].slot]
                      : nullptr;
    // The table appears only when the first entry's rider is present and has finished. The info
    // lines further down are drawn either way.
    if (lead && hud_rider_finished(lead)) {
        glPushMatrix();
        glTranslatef(0.25f, -0.25f, 0);
        fill_rect(0, 0, 0, 0.25f, 0, 0, 17, 0.5f);
        // fill_rect has just turned blending off; the same applies after each row's bar below.
        glEnable(GL_BLEND);
        text_draw_centred_shadowed(
            1, 1, 1, 1, 0, 17, hud_world.results_final ? "Final Results" : "Unofficial Results");
        glTranslatef(0, -1, 0);
        glScalef(0.5f, 0.5f, 1);
        for (int c = 0; c < HUD_RESULT_COLUMNS; c++)
            text_draw_centred(1, 1, 1, 1, hud_result_heads[c].x0 * 2, hud_result_heads[c].x1 * 2,
                              hud_result_heads[c].text);
        // Undoes the half scale of the column heads, so the row steps and the 17-unit bars are in
        // full lines again.
        glScalef(2, 2, 1);
        hud_result_row rows[TRACK_SLOTS];
        int n = hud_result_rows(viewed_slot, rows, TRACK_SLOTS);
        for (int i = 0; i < n; i++) {
            // Rows are half a line apart, matching their half-size text and the bar's height of
            // 0.5.
            glTranslatef(0, -0.5f, 0);
            if (rows[i].bar)
                fill_rect(1, 1, 1, 0.25f, 0, 0, 17, 0.5f);
            glEnable(GL_BLEND);
            draw_result_row(rows[i]);
        }
        char total[HUD_TEXT], pen[TRACK_SLOTS][HUD_TEXT];
        int np = hud_penalty_lines(total, sizeof total, pen, TRACK_SLOTS);
        // An empty total also suppresses the penalty lines, whatever their count.
        if (total[0]) {
            glTranslatef(0, -1, 0);
            text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, total);
            glTranslatef(0, -2, 0);
            glScalef(0.5f, 0.5f, 1);
            // The loop's step moves the matrix down a line after each text; the pop below undoes
            // all these moves.
            for (int i = 0; i < np; i++, glTranslatef(0, -1, 0))
                text_draw(1, 0, 0, 1, pen[i]);
        }
        glPopMatrix();
    }
    char lines[HUD_INFO_LINES][HUD_TEXT];
    int n = hud_info_lines(lines, HUD_INFO_LINES);
    glPushMatrix();
    // The table ends at 0.25 + 17 = 17.25, so the info lines start a quarter unit to its right.
    // They keep this place when no table is drawn.
    glTranslatef(17.5f, 0, 0);
    for (int i = 0; i < n; i++, glTranslatef(0, -1, 0))
        text_draw_shadowed_white(lines[i]);
    glPopMatrix();
    glDisable(GL_BLEND);
    // Matches the push made in overlay_begin.
    glPopMatrix();
    glx_overlay_end();
}
