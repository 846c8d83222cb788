// Editor keys, the paint button and the fixed-step update.
#include <ctype.h>
#include <math.h>
#include <stdio.h>

#include "editor/ed.h"
#include "terrain/track.h"

// Turns key events and the fixed-step update into edits of the open terrain, sharing the global ed
// with the rest of the editor. ed_key finds the widget under the pointer, then hands the key to
// the paint button, the view drag, that widget or plain_key. A paint press stores in ed.paint what
// is being held, ed_update repeats that action step by step, and the release clears it. Neither
// entry point does anything without ed.ter.
static void pointer(int *x, int *y)
{
    *x = *y = 0;
    if (ed_shell.pointer)
        ed_shell.pointer(x, y);
}

static void pointer_world(float out[2])
{
    int x, y;
    pointer(&x, &y);
    ed_screen_to_world(x, y, out);
}

static void refresh_hot_widget(void)
{
    // The lookup runs again only when the pointer has moved since the last one; while it rests,
    // ed.hot_widget is left alone.
    int x, y;
    pointer(&x, &y);
    if (x == ed.hit_x && y == ed.hit_y)
        return;
    ed.hit_x = x;
    ed.hit_y = y;
    if (ed_shell.widget_hit) {
        ed.hot_widget = ed_shell.widget_hit(x, y);
    } else {
        // The rectangles depend on the mode and the window height, so they are laid out again
        // before the hit test reads them.
        ed_panel_layout();
        ed.hot_widget = ed_widget_hit(x, y);
    }
}

static void slider_add(int w, double delta)
{
    // A delta of 0 changes nothing but still clamps, which the slider drag below relies on.
    ed_widget *s = &ed_widgets[w];
    s->value += delta;
    if (s->value > s->max)
        s->value = s->max;
    if (s->value < s->min)
        s->value = s->min;
}

void ed_widget_action(int key)
{
    // Key 0 is not a real key: ed_update passes it on each step while the paint button is held on
    // a widget.
    int w = ed.hot_widget;
    if (w < 0 || w >= ED_WIDGET_COUNT)
        return;
    ed_widget *g = &ed_widgets[w];
    int forward = key == ed_shell.right_key || key == ed_shell.up_key || key == '+';
    int back = key == ed_shell.left_key || key == ed_shell.down_key || key == '-';
    int activate = key == '\r' || key == ' ' || key == ed_shell.paint_key;
    if (g->kind == ED_BUTTON) {
        if (!activate)
            return;
        // The mode buttons hold the first ED_MODE_COUNT widget indices, so the index is also the
        // mode number.
        if (w < ED_MODE_COUNT)
            ed_set_mode(w);
        else if (w == ED_W_SAVE)
            ed_save_all();
        else if (w == ED_W_NEW_GRADIENT)
            ed_gradient_new();
        else if (w == ED_W_COPY_GRADIENT)
            ed_gradient_copy();
        else if (w == ED_W_SET_FROM_TERRAIN)
            ed_gradient_set_from_terrain();
        else if (w == ED_W_FLATTEN)
            ed_gradient_reset_points();
        return;
    }
    if (key == 0 && g->kind == ED_SLIDER) {
        // Drag: the value half of the row maps onto the slider's range.
        const ed_rect *r = &ed_widget_rects[w];
        int x, y;
        pointer(&x, &y);
        // A row laid out from x 5 to 205 has its middle at 105, so a pointer at 155 gives f = 50 /
        // 100 = 0.5. Anything left of the middle clamps to 0.
        float mid = (r->x0 + r->x1) * 0.5f;
        // A widget without a row in this mode has x0 = -1 and is skipped; the second test keeps
        // the divisor above zero.
        if (r->x0 >= 0 && r->x1 > mid) {
            double f = ((double)x - mid) / (r->x1 - mid);
            f = f < 0 ? 0 : f > 1 ? 1 : f;
            double v = g->min + f * (g->max - g->min);
            // Steps are counted from min and rounded to the nearest: with min 0 and step 0.5, v =
            // 1.3 gives floor(2.6 + 0.5) = 3 steps, so 1.5.
            g->value = g->step > 0 ? g->min + floor((v - g->min) / g->step + 0.5) * g->step : v;
            // Rounding can pass max: with min 0, max 1 and step 0.4 the far end becomes 1.2, which
            // is clamped back to 1.
            slider_add(w, 0);
        }
    } else if (g->kind == ED_CHOOSER) {
        // Both directions wrap. Going back adds choice_count - 1 instead of subtracting 1, so with
        // three choices 0 becomes (0 + 2) % 3 = 2 and the index stays non-negative.
        if (forward || activate)
            g->choice = (g->choice + 1) % g->choice_count;
        else if (back)
            g->choice = (g->choice + g->choice_count - 1) % g->choice_count;
    } else if (forward || back) {
        slider_add(w, forward ? g->step : -g->step);
    }
    // From here the new widget value is copied into the selected object, so this has to follow the
    // value changes above.
    billboard *b = (billboard *)util_array_at(&current_track.billboards, ed.selected_billboard);
    if (w == ED_W_HEIGHT && b && ed.ter) {
        b->height_offset = (float)g->value;
        // The stored y is absolute, so it is rebuilt from the ground height whenever the offset
        // changes.
        b->y = ed_terrain_height(ed.ter, b->x, b->z) + (float)g->value;
    }
    ed_gradient *sel = ed_gradient_selected();
    if (w == ED_W_SEGMENT_TYPE && sel && ed.selected_point >= 0) {
        uint8_t *t = (uint8_t *)util_array_at(&sel->segment_types, ed.selected_point);
        if (t)
            *t = (uint8_t)g->choice;
    }
}

static void set_key_echo(int key)
{
    // isprint is defined only for unsigned char values and EOF, so the caller limits key to
    // 0..255.
    if (isprint(key))
        snprintf(ed.pressed_text, sizeof ed.pressed_text, "Pressed 0x%02x ('%c')", key, key);
    else
        snprintf(ed.pressed_text, sizeof ed.pressed_text, "Pressed 0x%02x", key);
    // The status points at the buffer inside ed rather than at a copy, so the next echo changes
    // the text it shows.
    ed.status = ed.pressed_text;
}

static float handle_radius(void)
{
    // Half of one percent of the view span, but at least 0.5 world units: a span of 400 gives 2, a
    // span of 50 gives 0.5.
    float m = ed_span() * 0.01f;
    return 0.5f * (m > 1.0f ? m : 1.0f);
}

// Gradient Placement press: grab an end of the selected gradient, or select
// the gradients with an end under the pointer (the last wins).
static void placement_press(const float p[2])
{
    ed_gradient *g = ed_gradient_selected();
    if (!g)
        return;
    float r = handle_radius();
    // The start is tested before the end, so it wins when both are within reach.
    if (hypotf(p[0] - g->start[0], p[1] - g->start[1]) <= r) {
        ed.drag_kind = 1;
        return;
    }
    if (hypotf(p[0] - g->end[0], p[1] - g->end[1]) <= r) {
        ed.drag_kind = 2;
        return;
    }
    // 0 means no end is held. A press that only selects a gradient therefore needs a second press
    // to grab one of its ends.
    ed.drag_kind = 0;
    for (int i = 0; i < ed.gradients.count; i++) {
        const ed_gradient *o = (const ed_gradient *)util_array_at(&ed.gradients, i);
        if (hypotf(p[0] - o->start[0], p[1] - o->start[1]) <= r ||
            hypotf(p[0] - o->end[0], p[1] - o->end[1]) <= r) {
            ed.selected_gradient = i;
            // A point index belongs to one gradient, so it is dropped when the selection is set.
            ed.selected_point = -1;
        }
    }
}

static int paint_button(int key, int pressed)
{
    if (!pressed) {
        // These tests read ed.paint and must come before it is cleared. The finished stroke gets
        // its undo step here if it changed anything.
        if (ed.paint == 1 && ed.mode <= ED_SNAP) {
            ed.status = "OK";
            if (ed.dirty)
                ed_undo_push();
        }
        ed_gradient *g = ed_gradient_selected();
        if (ed.paint == 1 && ed.mode == ED_GRAD_PLACEMENT &&
            (ed.drag_kind == 1 || ed.drag_kind == 2) && g && ed_gradient_flat(g))
            ed_gradient_reset_points();
        ed.paint = 0;
        return 1;
    }
    // Counting restarts at 0 so that the first update after the press applies the brush at once.
    ed.calls = 0;
    if (ed.hot_widget >= 0) {
        // The widget index shares the field with a flag, which tells ed_update to repeat the
        // widget rather than paint the world.
        ed.paint = ed.hot_widget | ED_PAINT_WIDGET;
        ed_widget_action(key);
        return 0;
    }
    ed.paint = 1;
    float p[2];
    pointer_world(p);
    if (ed.mode == ED_GRAD_PLACEMENT)
        placement_press(p);
    else if (ed.mode == ED_GRAD_EDIT)
        ed_gradient_edit_press(p);
    else if (ed.mode == ED_TIMING_GATE)
        ed_gate_press(p);
    else if (ed.mode == ED_BILLBOARDS)
        ed_billboard_press(p);
    else if (ed.mode == ED_STATUES)
        ed_statue_press(p);
    else if (ed.mode == ED_DECALS)
        ed_decal_paint();
    if (ed.mode <= ED_SNAP) {
        if (ed.mode == ED_SMUDGE)
            pointer_world(ed.smudge_anchor);
        ed.status = "OK";
        // Changes still pending from before this press are pushed first, so the new stroke can be
        // undone on its own.
        if (ed.dirty)
            ed_undo_push();
    }
    return 1;
}

// Digit keys 1..9 pick these modes.
static const int digit_modes[9] = {
    ED_SMOOTH,
    ED_SNAP,
    ED_GRAD_LINEAR_PAINT,
    ED_GRAD_LINEAR_ADD,
    ED_GRAD_RADIAL_PAINT,
    ED_GRAD_RADIAL_ADD,
    ED_GRAD_PLACEMENT,
    ED_GRAD_EDIT,
    ED_TIMING_GATE,
};

static int plain_key(int key)
{
    // Arrow keys pan by a quarter of the visible span, so the step shrinks as the view zooms in.
    float quarter = ed_span() * 0.25f;
    if (key == ed_shell.left_key)
        ed.centre[0] -= quarter;
    else if (key == ed_shell.right_key)
        ed.centre[0] += quarter;
    else if (key == ed_shell.up_key)
        ed.centre[1] -= quarter;
    else if (key == ed_shell.down_key)
        ed.centre[1] += quarter;
    else if (key == '=')
        slider_add(ED_W_ZOOM, 0.5);
    else if (key == '-')
        slider_add(ED_W_ZOOM, -0.5);
    else if (key == ']')
        slider_add(ED_W_STRENGTH, ed_widgets[ED_W_STRENGTH].step);
    else if (key == '[')
        slider_add(ED_W_STRENGTH, -ed_widgets[ED_W_STRENGTH].step);
    else if (key == 's')
        ed_save_all();
    else if (key == 'p') {
        pov_export();
        ed.status = "Pov!";
    } else if (key == 'u') {
        ed.status = "OK";
        if (ed.dirty)
            ed_undo_push();
    } else if (key == ED_KEY_BACKSPACE)
        ed_undo();
    else if (key == 'f')
        ed_gradient_reset_points();
    else if (key >= '1' && key <= '9')
        ed_set_mode(digit_modes[key - '1']);
    else if ((key == 127 || key == 'x') && ed.mode == ED_BILLBOARDS) {
        float p[2];
        pointer_world(p);
        ed_billboard_delete(p);
    } else if ((key == 127 || key == 'x') && ed.mode == ED_STATUES)
        ed_statue_delete_nearest();
    else if (key == 'd' && ed.mode == ED_STATUES) {
        float p[2];
        pointer_world(p);
        ed_statue_duplicate(p);
    } else if ((key == 127 || key == 'x') && ed.mode == ED_DECALS) {
        // Radius 0 makes ed_decal_erase use half the handle size, while X clears a radius of 50
        // world units.
        ed_decal_erase(0);
        return 0;
    } else if (key == 'X' && ed.mode == ED_DECALS)
        ed_decal_erase(50);
    else if (key == 'd' && ed.mode == ED_DECALS)
        ed_decal_place(1);
    else
        return 0;
    return 1;
}

int ed_key(int key, int pressed)
{
    if (key == ED_KEY_TAB || !ed.ter)
        return 0;
    if (pressed && key >= 0 && key < 256)
        set_key_echo(key);
    // The routing below depends on the hot widget, so it must match the current pointer position
    // first.
    refresh_hot_widget();
    if (key == ed_shell.paint_key)
        return paint_button(key, pressed);
    if (key == ed_shell.drag_key) {
        ed.view_drag = pressed;
        if (pressed) {
            int x, y;
            pointer(&x, &y);
            ed.anchor[0] = (float)x;
            ed.anchor[1] = (float)y;
        }
        return 1;
    }
    // Over a widget both press and release are consumed, so a key there does not also reach
    // plain_key.
    if (ed.hot_widget >= 0) {
        if (pressed)
            ed_widget_action(key);
        return 1;
    }
    return pressed ? plain_key(key) : 0;
}

void ed_update(void)
{
    if (!ed.ter)
        return;
    refresh_hot_widget();
    int px, py;
    pointer(&px, &py);
    if (ed.view_drag) {
        int w, h;
        ed_window_size(&w, &h);
        // World units per pixel: a span of 512 in a window 1024 high gives 0.5, so dragging 10
        // pixels left moves the centre 5 units right.
        float k = ed_span() / (float)h;
        ed.centre[0] += (ed.anchor[0] - (float)px) * k;
        ed.centre[1] += (ed.anchor[1] - (float)py) * k;
        // The anchor follows the pointer, so each step adds only the movement since the last one.
        ed.anchor[0] = (float)px;
        ed.anchor[1] = (float)py;
    }
    if (ed.paint == 0)
        return;
    if (ed.paint & ED_PAINT_WIDGET) {
        // The low 16 bits hold the pressed widget. A drag pauses when the pointer leaves that
        // widget and goes on when it returns.
        if ((ed.paint & 0xffff) == ed.hot_widget)
            ed_widget_action(0);
        return;
    }
    int old = ed.calls++;
    float p[2];
    // Converted after the view drag has moved the centre, so the point matches the shifted view.
    ed_screen_to_world(px, py, p);
    if (ed.mode == ED_SNAP) {
        // Snap applies on steps 0, 16, 32 and so on; the brushes and tile painting below on steps
        // 0, 32, 64. The object drags run on every step.
        if (old % 16 == 0)
            ed_snap_apply(p);
    } else if (ed.mode <= ED_GRAD_RADIAL_ADD) {
        if (old % 32 == 0)
            ed_brush_apply(p);
    } else if (ed.mode == ED_TILEMAP) {
        if (old % 32 == 0)
            ed_tile_paint(p, ed_brush_radius());
    } else if (ed.mode == ED_GRAD_PLACEMENT) {
        ed_gradient_place_drag(p);
    } else if (ed.mode == ED_GRAD_EDIT) {
        ed_gradient_edit_drag(p);
    } else if (ed.mode == ED_TIMING_GATE) {
        ed_gate_drag(p);
    } else if (ed.mode == ED_BILLBOARDS) {
        ed_billboard_drag(p);
    } else if (ed.mode == ED_STATUES) {
        ed_statue_drag(p);
    } else if (ed.mode == ED_DECALS) {
        ed_decal_drag(p);
    }
}
