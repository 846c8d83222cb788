// The panel column: which widgets show in the current mode, their
// rectangles for the hit test, and drawing them with the bitmap font.
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/font.h"
#include "base/glx_state.h"
#include "base/tex.h"
#include "editor/ed.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"

// Lays out, hit-tests and draws the panel column for the current mode. panel_rows gives the row
// order, and both ed_panel_layout, in pixels, and ed_draw_panel, in panel units, walk it with the
// same start and row heights, so the clickable areas match the picture. Widget indices start at 0,
// which leaves negative values for rows that are not widgets. readouts must write its texts under
// the same conditions and in the same order as panel_rows adds readout rows.
enum { ROW_READOUT = -1, ROW_GAP = -2, ROW_SWATCH = -3 };

static float unit_pixels(void)
{
    int w, h;
    ed_window_size(&w, &h);
    // The panel is 64 units high at any window size, so a height of 768 makes a unit 12 pixels.
    return (float)h / 64.0f;
}

// Rows of the panel in order: widget indices, or ROW_* markers.
static int panel_rows(int rows[48])
{
    // Callers pass an array of 48 entries, which must hold the rows of the fullest mode.
    int n = 0;
    // Widgets up to ED_W_RADIUS appear in every mode; the switch adds those of the current one.
    for (int i = 0; i <= ED_W_RADIUS; i++)
        rows[n++] = i;
    rows[n++] = ROW_READOUT;
    rows[n++] = ROW_READOUT;
    ed_gradient *g = ed_gradient_selected();
    switch (ed.mode) {
    case ED_BILLBOARDS:
        rows[n++] = ED_W_BB_SPACING;
        rows[n++] = ED_W_HEIGHT;
        rows[n++] = ROW_READOUT;
        break;
    case ED_GRAD_PLACEMENT:
        rows[n++] = ED_W_NEW_GRADIENT;
        rows[n++] = ED_W_COPY_GRADIENT;
        // This row exists only with a selected gradient, the same test that readouts uses for its
        // length text.
        if (g)
            rows[n++] = ROW_READOUT;
        break;
    case ED_GRAD_EDIT:
        rows[n++] = ED_W_SEGMENT_TYPE;
        rows[n++] = ED_W_GRANULARITY;
        rows[n++] = ROW_GAP;
        rows[n++] = ED_W_SET_FROM_TERRAIN;
        rows[n++] = ED_W_FLATTEN;
        // Two rows, for the slope and height that readouts writes when a point is selected.
        if (g && ed.selected_point >= 0) {
            rows[n++] = ROW_READOUT;
            rows[n++] = ROW_READOUT;
        }
        break;
    case ED_TILEMAP:
        rows[n++] = ED_W_TILE;
        rows[n++] = ROW_SWATCH;
        break;
    case ED_DECALS:
        rows[n++] = ED_W_DECAL_SPACING;
        rows[n++] = ED_W_ORIENTATION;
        rows[n++] = ED_W_HIDE_DIFFERENT;
        break;
    }
    rows[n++] = ROW_READOUT;
    rows[n++] = ROW_READOUT;
    return n;
}

// The swatch is a square 4 units high plus half a unit of space below it.
static float row_height(int row) { return row == ROW_SWATCH ? 4.5f : 1.5f; }

void ed_panel_layout(void)
{
    float u = unit_pixels(), y = 0.5f;
    // Clearing all rectangles first keeps widgets of another mode from being hit; a negative x0
    // marks them as absent.
    for (int i = 0; i < ED_WIDGET_COUNT; i++)
        ed_widget_rects[i] = ed_rect{-1, -1, -1, -1};
    int rows[48], n = panel_rows(rows);
    for (int k = 0; k < n; k++) {
        // With u = 12 the first row, at y = 0.5, covers x 6 to 246 and y 6 to 24.
        if (rows[k] >= 0)
            ed_widget_rects[rows[k]] = ed_rect{0.5f * u, y * u, 20.5f * u, (y + 1.5f) * u};
        y += row_height(rows[k]);
    }
    // This covers the whole column, so a pointer over a gap or a readout still counts as on the
    // panel and does not paint the world. A real row wins only if its index is lower, since
    // ed_widget_hit returns the first match.
    ed_widget_rects[ED_W_DUMMY] = ed_rect{0, 0, 20 * u, 64 * u};
}

int ed_widget_hit(int x, int y)
{
    for (int i = 0; i < ED_WIDGET_COUNT; i++) {
        const ed_rect *r = &ed_widget_rects[i];
        if (r->x0 < 0)
            continue;
        // The right and bottom edges are excluded, so a point on the border of two rows belongs to
        // the lower row alone.
        if ((float)x >= r->x0 && (float)x < r->x1 && (float)y >= r->y0 && (float)y < r->y1)
            return i;
    }
    return -1;
}

// Text of the readout rows in order; returns how many were written.
static int readouts(const float p[2], char out[8][96])
{
    float r = ed_brush_radius();
    int n = 0;
    snprintf(out[n++], 96, "Actual Radius: %.2f (%.2f)", r, r * ed_widgets[ED_W_FOCUS].value);
    // The slider holds an exponent of two: 3 shows 8.000 and -1 shows 0.500.
    snprintf(out[n++], 96, "Actual Strength: %.3f", exp2(ed_widgets[ED_W_STRENGTH].value));
    ed_gradient *g = ed_gradient_selected();
    if (ed.mode == ED_BILLBOARDS) {
        const billboard *b =
            (const billboard *)util_array_at(&current_track.billboards, ed.selected_billboard);
        const char *name = b ? (b->texture ? tex_name(b->texture) : nullptr) : nullptr;
        if (b && !name)
            name = b->texture_name;
        // At most 90 characters of the name are used, which fits the 96-byte slot.
        snprintf(out[n++], 96, "%.90s", name ? name : "[none]");
    } else if (ed.mode == ED_GRAD_PLACEMENT && g) {
        snprintf(out[n++], 96, "Length: %.2f",
                 hypotf(g->end[0] - g->start[0], g->end[1] - g->start[1]));
    } else if (ed.mode == ED_GRAD_EDIT && g && ed.selected_point >= 0) {
        const uint8_t *type = (const uint8_t *)util_array_at(&g->segment_types, ed.selected_point);
        // The slope is looked up at the selected point for segment type 1 and at the next index
        // otherwise: with point 2 selected, k is 2 or 3.
        int k = type && *type == 1 ? ed.selected_point : ed.selected_point + 1;
        const ed_gradient_point *pt =
            (const ed_gradient_point *)util_array_at(&g->points, ed.selected_point);
        snprintf(out[n++], 96, "Slope: %.3f", ed_gradient_slope_at(k));
        snprintf(out[n++], 96, "Height: %.2f", pt ? pt->height : 0.0f);
    }
    // World x, ground height and world z; p holds only x and z, so p[1] is printed last.
    snprintf(out[n++], 96, "%.2f %.2f %.2f", p[0],
             ed.ter ? ed_terrain_height(ed.ter, p[0], p[1]) : 0.0f, p[1]);
    snprintf(out[n++], 96, "%.90s", ed.status ? ed.status : "");
    return n;
}

static void box(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    // Panel y grows downwards while GL y grows upwards, so each y is negated.
    glVertex2f(x0, -y0);
    glVertex2f(x1, -y0);
    glVertex2f(x1, -y1);
    glVertex2f(x0, -y1);
    glEnd();
}

static void text_at(float x, float y, const char *text, float grey)
{
    glPushMatrix();
    // Text starts 1.25 units below the top of its row, inside the row height of 1.5.
    glTranslatef(x, -(y + 1.25f), 0);
    text_draw(grey, grey, grey, 1, text);
    glPopMatrix();
    // Texturing is turned off again so that the boxes drawn next have a flat colour.
    glDisable(GL_TEXTURE_2D);
}

static void widget_text(int i, char *out, int size)
{
    const ed_widget *w = &ed_widgets[i];
    if (w->kind == ED_SLIDER)
        snprintf(out, size, "%g", w->value);
    else if (w->kind == ED_CHOOSER)
        snprintf(out, size, "%s", w->choices[w->choice]);
    else
        out[0] = 0;
}

void ed_draw_panel(const float p[2])
{
    int w, h;
    ed_window_size(&w, &h);
    float hw = (float)(w / 2), hh = (float)(h / 2);
    ed_panel_layout();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Puts the origin at the top left corner of the window, from where the panel coordinates run.
    glTranslatef(-hw, hh, -1);
    // The same unit as in unit_pixels, which keeps drawing and hit test aligned: height 768 gives
    // 2 * 384 / 64 = 12.
    float s = 2.0f * hh / 64.0f;
    glScalef(s, s, s);
    glx_overlay_begin();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0.5f);
    box(0, 0, 21, 64);
    // A strip a quarter unit wide fades the background out at the right edge.
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(21, 0);
    glColor4f(0, 0, 0, 0);
    glVertex2f(21.25f, 0);
    glVertex2f(21.25f, -64);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(21, -64);
    glEnd();
    int rows[48], n = panel_rows(rows), ri = 0;
    // Six texts at most: two at the start, up to two for the mode and two at the end.
    char texts[8][96];
    readouts(p, texts);
    float y = 0.5f;
    for (int k = 0; k < n; k++) {
        int i = rows[k];
        if (i >= 0) {
            int lit = i == ed.hot_widget || (i < ED_MODE_COUNT && i == ed.mode);
            glColor4f(lit ? 0.6f : 0.2f, lit ? 0.6f : 0.2f, lit ? 0.6f : 0.2f, 0.75f);
            box(0.5f, y + 0.1f, 20.5f, y + 1.4f);
            text_at(0.75f, y, ed_widgets[i].label, 1);
            char value[64];
            widget_text(i, value, sizeof value);
            // Buttons have an empty value text, so only their label is drawn.
            if (value[0])
                text_at(10.5f, y, value, 1);
        } else if (i == ROW_READOUT) {
            glColor4f(0, 0, 0, 0.25f);
            box(0.5f, y + 0.1f, 20.5f, y + 1.4f);
            // ri advances only on readout rows, pairing the nth such row with the nth text.
            text_at(0.75f, y, texts[ri++], 0.9f);
        } else if (i == ROW_SWATCH && ed.ter) {
            int tile = (int)ed_widgets[ED_W_TILE].value;
            // The slider value is cut to a whole number and held to 0..255 before it selects a
            // tile.
            tile = tile < 0 ? 0 : tile > 255 ? 255 : tile;
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, terrain_tile_texture(ed.ter, tile));
            // The tile replaces the current colour so that it shows unshaded; modulation is set
            // again afterwards.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(1, -y);
            glTexCoord2f(1, 0);
            glVertex2f(5, -y);
            glTexCoord2f(1, 1);
            glVertex2f(5, -(y + 4));
            glTexCoord2f(0, 1);
            glVertex2f(1, -(y + 4));
            glEnd();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glDisable(GL_TEXTURE_2D);
        }
        // Each row advances y, even a gap or a swatch that drew nothing, to stay level with
        // ed_panel_layout.
        y += row_height(i);
    }
    glDisable(GL_BLEND);
    glx_overlay_end();
}
