// Drawing of boxes, labels and the widgets; each draw stores its rectangle.
#include "game/ui/widget.h"

#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

#include "base/font.h"
#include "view/scene.h"

// Draws widgets at the current model-view origin and stores each row's pixel rectangle in the same
// call, ready for the key functions. The rectangle comes from the cursor and scale while quads and
// text follow the GL matrix, so both must have moved together before a draw. Widgets made of
// several boxes shift the matrix inside a push and pop and leave the cursor alone. Boxes are drawn
// before the text that lies on them. The colour table is indexed by widget_colour_use, so its rows
// must keep the order of that enum.
const widget_colour_pair widget_colours[WIDGET_COLOUR_USES] = {
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.25f}}, // label
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.5f, 0.5f, 0.5f, 0.25f}}, // item
    {{0.0f, 0.0f, 0.0f, 1.0f}, {0.9f, 0.9f, 0.9f, 0.8f}},  // item, highlighted
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.3f, 0.3f, 0.3f, 0.25f}}, // list row, even
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.2f, 0.2f, 0.2f, 0.25f}}, // list row, odd
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.0f, 1.0f, 0.0f, 0.3f}},  // start button
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.8f}},  // start button, highlighted
    {{0.9f, 0.9f, 0.9f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.5f}},  // good note
    {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.5f}},  // bad note
};

static const float B = WIDGET_BORDER;

void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    // With texturing left on, the bound texture would modulate the plain colour.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0.0f);
    glVertex3f(x1, y0, 0.0f);
    glVertex3f(x1, y1, 0.0f);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
    glDisable(GL_BLEND);
}

void widget_shade_view(float r, float g, float b, float a)
{
    // The quad spans the full half extents at distance 1, the same plane on which the menu and
    // overlay origins are placed.
    float tx = current_view.half_width, ty = current_view.half_height;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(-tx, ty, -1.0f);
    glVertex3f(tx, ty, -1.0f);
    glVertex3f(tx, -ty, -1.0f);
    glVertex3f(-tx, -ty, -1.0f);
    glEnd();
}

// Borders, then the whole box over them: the band shows denser.
static void box_fill(const float *c, float w)
{
    // The four strips do not overlap: top and bottom take the corners, the sides only run from 0
    // to 1. With a box alpha of 0.25 the band is covered twice and ends at 1 - 0.75 * 0.75 = 0.44,
    // the inside at 0.25.
    widget_fill_rect(c[0], c[1], c[2], c[3], -B, 1.0f, w + B, 1.0f + B);
    widget_fill_rect(c[0], c[1], c[2], c[3], -B, -B, w + B, 0.0f);
    widget_fill_rect(c[0], c[1], c[2], c[3], -B, 0.0f, 0.0f, 1.0f);
    widget_fill_rect(c[0], c[1], c[2], c[3], w, 0.0f, w + B, 1.0f);
    widget_fill_rect(c[0], c[1], c[2], c[3], -B, -B, w + B, 1.0f + B);
}

void widget_label_box(const char *text, const float *tc, const float *bc, float min_width,
                      float alignment)
{
    float tw = text_width(text);
    // A text wider than min_width widens the box, and the shift below is then 0 for every
    // alignment. Otherwise the spare width is shared out: 15 wide with a text of 4, centred, moves
    // the text by 5.5.
    float w = min_width > tw ? min_width : tw;
    box_fill(bc, w);
    glPushMatrix();
    glTranslatef((w - tw) * alignment, 0.0f, 0.0f);
    text_draw(tc[0], tc[1], tc[2], tc[3], text);
    glPopMatrix();
}

void widget_draw_button(widget_item *item, const widget_cursor *c, const widget_scale *s,
                        float width, float alignment, const float *tc, const float *bc)
{
    // The hit area is the nominal width by one line, without the border, even if the label makes
    // the box wider.
    widget_row_rect(c, s, width, &item->rect);
    widget_label_box(item->label ? item->label : "", tc, bc, width, alignment);
}

void widget_draw_item(widget_item *item, int highlighted, const widget_cursor *c,
                      const widget_scale *s, float width, float alignment)
{
    const widget_colour_pair &p = widget_colours[highlighted ? WIDGET_ITEM_HIGH : WIDGET_ITEM];
    widget_draw_button(item, c, s, width, alignment, p.text, p.box);
}

void widget_draw_list_row(widget_item *item, int highlighted, const widget_cursor *c,
                          const widget_scale *s, float width, float alignment, int row)
{
    // The highlight wins over the banding; otherwise the lowest bit of row picks the shade.
    int use = highlighted ? WIDGET_ITEM_HIGH : (row & 1) ? WIDGET_ROW_ODD : WIDGET_ROW_EVEN;
    widget_draw_button(item, c, s, width, alignment, widget_colours[use].text,
                       widget_colours[use].box);
}

static const widget_colour_pair &item_colours(int highlighted)
{
    return widget_colours[highlighted ? WIDGET_ITEM_HIGH : WIDGET_ITEM];
}

void widget_draw_choice(setting_choice *ch, int highlighted, const widget_cursor *c,
                        const widget_scale *s, float width, float alignment, float split)
{
    const widget_colour_pair &l = widget_colours[WIDGET_LABEL], &i = item_colours(highlighted);
    widget_row_rect(c, s, width, &ch->rect);
    // Both boxes give up one border so that their bands meet at width * split. For a width of 15
    // and a split of 0.5 the label ends at 7.375, the bands meet at 7.5 and the name runs from
    // 7.625 to 15.
    widget_label_box(ch->label, l.text, l.box, width * split - B, alignment);
    // An index outside the list, as with an empty one, draws an empty box instead of reading past
    // names.
    const char *name = ch->index >= 0 && ch->index < ch->count ? ch->names[ch->index] : "";
    glPushMatrix();
    glTranslatef(width * split + B, 0.0f, 0.0f);
    widget_label_box(name, i.text, i.box, width * (1.0f - split) - B, alignment);
    glPopMatrix();
}

float widget_slider_value_width(const setting_slider *s)
{
    char text[64];
    // The column depends on the maximum and not on the current value, so it keeps its width while
    // the slider moves, and sliders with maxima up to 1000 line up.
    snprintf(text, sizeof text, "%.2f", s->maximum > 1000.0 ? s->maximum : 1000.0);
    return text_width(text);
}

void widget_draw_slider(setting_slider *sl, int highlighted, const widget_cursor *c,
                        const widget_scale *s, float width, float alignment, float split)
{
    const widget_colour_pair &l = widget_colours[WIDGET_LABEL], &i = item_colours(highlighted);
    float t = widget_slider_value_width(sl);
    char value[64];
    snprintf(value, sizeof value, "%.2f", sl->value);
    double range = sl->maximum - sl->minimum;
    // An empty or reversed range shows an empty bar instead of dividing by zero. A value outside
    // the range is clamped, so the fill stays within the bar.
    float q = range > 0 ? (float)((sl->value - sl->minimum) / range) : 0.0f;
    q = q < 0 ? 0 : q > 1 ? 1 : q;
    widget_row_rect(c, s, width, &sl->rect);
    float L = width * split;
    // From the left: label, value column t, bar. Three borders come off the label: its own right
    // one and the two of the value box, whose right band ends at L, where the bar's band begins.
    widget_label_box(sl->label, l.text, l.box, L - t - 3 * B, alignment);
    glPushMatrix();
    glTranslatef(L - t - B, 0.0f, 0.0f);
    widget_label_box(value, l.text, l.box, t, 1.0f);
    glPopMatrix();
    float X = L + B;
    // The bar's ends are kept in window pixels because widget_slider_key turns the pointer's x
    // into a value with them.
    sl->bar_start = (int)((c->x + X) * s->sx);
    sl->bar_end = (int)((c->x + width) * s->sx);
    glPushMatrix();
    glTranslatef(X, 0.0f, 0.0f);
    box_fill(i.box, width - X);
    glPopMatrix();
    widget_fill_rect(i.text[0], i.text[1], i.text[2], i.text[3], X, 0.0f, X + (width - X) * q,
                     1.0f);
}

void widget_draw_text_cursor(const setting_text *f, float r, float g, float b, int position)
{
    int n = (int)strlen(f->buffer);
    // Position n, just past the last character, is valid and gets a block as wide as a space.
    if (position < 0 || position > n)
        return;
    char head[1024];
    // The block starts at the measured width of the text before it; at most 1023 bytes of that
    // text are measured.
    int k = position < (int)sizeof head - 1 ? position : (int)sizeof head - 1;
    memcpy(head, f->buffer, k);
    head[k] = 0;
    char ch[2] = {position < n ? f->buffer[position] : ' ', 0};
    float x0 = text_width(head), w = text_width(ch);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(r, g, b, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(x0, 0.0f, 0.0f);
    glVertex3f(x0 + w, 0.0f, 0.0f);
    glVertex3f(x0 + w, 1.0f, 0.0f);
    glVertex3f(x0, 1.0f, 0.0f);
    glEnd();
}

void widget_draw_textfield(setting_text *f, int highlighted, const widget_cursor *c,
                           const widget_scale *s, float width, float alignment, float split)
{
    const widget_colour_pair &l = widget_colours[WIDGET_LABEL], &i = item_colours(highlighted);
    widget_row_rect(c, s, width, &f->rect);
    widget_label_box(f->label, l.text, l.box, width * split - B, alignment);
    glPushMatrix();
    glTranslatef(width * split + B, 0.0f, 0.0f);
    box_fill(i.box, width * (1.0f - split) - B);
    // The block is opaque, so it goes over the box but before the text, or it would hide the
    // character it marks.
    if (highlighted)
        widget_draw_text_cursor(f, 0.5f, 0.5f, 0.5f, f->cursor);
    // The text starts at the left edge; alignment applies to the label only.
    text_draw(i.text[0], i.text[1], i.text[2], i.text[3], f->buffer);
    glPopMatrix();
}
