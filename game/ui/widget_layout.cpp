// Menu and overlay coordinate set-up, row rectangles and the menu keys.
#include "game/ui/widget.h"

#include <GL/gl.h>

#include "platform/wenk_input.h"
#include "view/scene.h"

// Sets up menu and overlay coordinates twice over: as a GL matrix for drawing and as a cursor and
// scale for pixel rectangles. The two must describe the same place, so a change to one side needs
// its match on the other. Each begin call pushes a matrix that widget_end has to pop.
menu_pointer widget_pointer;
menu_key_codes widget_keys;

int widget_keys_init(void)
{
    struct key_name {
        int *code;
        const char *name;
    };
    const key_name names[] = {
        {&widget_keys.up, "Up"},
        {&widget_keys.down, "Down"},
        {&widget_keys.left, "Left"},
        {&widget_keys.right, "Right"},
        {&widget_keys.enter, "Enter"},
        {&widget_keys.keypad_enter, "Keypad Enter"},
        {&widget_keys.esc, "Esc"},
        {&widget_keys.pause, "Pause"},
        {&widget_keys.cursor_left, "Mouse Left"},
        {&widget_keys.cursor_right, "Mouse Right"},
        {&widget_keys.page_up, "Page Up"},
        {&widget_keys.page_down, "Page Down"},
    };
    int all = 1;
    // A failed lookup does not stop the loop, so the remaining keys still work.
    for (const key_name &k : names) {
        *k.code = 0;
        if (!wenk_key_code_from_name(k.code, k.name))
            all = 0;
    }
    return all;
}

void widget_menu_layout(float tx, float ty, int w, int h, float lines, float x_offset,
                        float y_offset, widget_cursor *cursor, widget_scale *scale)
{
    // For half extents 16 and 9 and 24 lines, the margin is (16 - 12) * 24 / 18 = 5.33 units. In a
    // 1920 x 1080 window a unit is 45 pixels, so the menu starts at x = 240.
    if (tx / ty > 4.0f / 3.0f) {
        // Wider than 4:3: full height, margins left and right.
        cursor->x = x_offset + (tx - 4.0f * ty / 3.0f) * lines / (2.0f * ty);
        cursor->y = y_offset;
        scale->sx = (float)h / lines;
        scale->sy = -(float)h / lines;
    } else {
        // Narrower: full width, margins above and below.
        cursor->x = x_offset;
        cursor->y = y_offset - (ty - 0.75f * tx) * (4.0f * lines / 3.0f) / (2.0f * tx);
        scale->sx = (float)w / (4.0f * lines / 3.0f);
        scale->sy = -(float)w / (4.0f * lines / 3.0f);
    }
}

void widget_begin_menu(float lines, float x_offset, float y_offset, widget_cursor *cursor,
                       widget_scale *scale)
{
    const view_extent &v = current_view;
    float tx = v.half_width, ty = v.half_height;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // This test and the scales must match widget_menu_layout, or clicks would miss the drawn rows.
    if (tx / ty > 4.0f / 3.0f) {
        glTranslatef(-4.0f * ty / 3.0f, ty, -1.0f);
        float k = 2.0f * ty / lines;
        glScalef(k, k, k);
    } else {
        glTranslatef(-tx, 0.75f * tx, -1.0f);
        float k = 1.5f * tx / lines;
        glScalef(k, k, k);
    }
    // Applied after the scale, so the offsets are in text lines.
    glTranslatef(x_offset, y_offset, 0.0f);
    widget_menu_layout(tx, ty, v.window_width, v.window_height, lines, x_offset, y_offset, cursor,
                       scale);
}

void widget_begin_overlay(float lines)
{
    float tx = current_view.half_width, ty = current_view.half_height;
    float a = 2.0f * ty / lines;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Text rises from its origin, so starting one line down keeps the first line in view.
    glTranslatef(-tx, ty - a, -1.0f);
    glScalef(a, a, a);
}

void widget_end(void)
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void widget_translate(widget_cursor *cursor, float dx, float dy)
{
    glTranslatef(dx, dy, 0.0f);
    cursor->x += dx;
    cursor->y += dy;
}

void widget_row_rect(const widget_cursor *c, const widget_scale *s, float w, widget_rect *out)
{
    // sy is negative, so the row's upper edge, y + 1, gives the smaller pixel y. Cursor (2, -3) at
    // 45 pixels per unit gives x0 = 90, y0 = 90 and y1 = 135.
    out->x0 = (int32_t)(c->x * s->sx);
    out->y0 = (int32_t)((c->y + 1.0f) * s->sy);
    out->x1 = (int32_t)((c->x + w) * s->sx);
    out->y1 = (int32_t)(c->y * s->sy);
}

// A stored rectangle outlives its draw, so a row no longer drawn would keep taking clicks unless
// cleared.
void widget_rect_clear(widget_rect *r) { r->x0 = r->y0 = r->x1 = r->y1 = -1; }
