// Hit tests and the key handling of buttons, choices, sliders and text fields.
#include "game/ui/widget.h"

#include <ctype.h>
#include <math.h>
#include <string.h>

// Turns a key or pointer event into a change of a widget's value and reports whether the key was
// used. A click carries no position: it is read from widget_pointer and tested against the
// rectangle stored by the widget's last draw, so a draw has to come first. A pointer on an edge
// counts as outside.
int widget_mouse_inside(const widget_rect *r)
{
    int x = widget_pointer.x, y = widget_pointer.y;
    return r->x0 < x && x < r->x1 && r->y0 < y && y < r->y1;
}

int widget_hit_list(widget_rect *const *list)
{
    for (int i = 0; list && list[i]; i++)
        if (widget_mouse_inside(list[i]))
            return i;
    return -1;
}

static int is_enter(int key)
{
    return key == widget_keys.enter || key == widget_keys.keypad_enter || key == WIDGET_KEY_SPACE;
}

static int is_click(int key, const widget_rect *r)
{
    return key == widget_keys.cursor_left && widget_mouse_inside(r);
}

int widget_button_activated(const widget_item *item, int key)
{
    return is_enter(key) || is_click(key, &item->rect);
}

int widget_choice_key(setting_choice *c, int key)
{
    int i = c->index;
    if (is_enter(key) || key == widget_keys.right || is_click(key, &c->rect))
        i++;
    else if (key == widget_keys.left)
        i--;
    else
        return 0;
    // Stepping left from 0 goes to the last name, right from the last to 0. With one name the
    // index stays 0, yet the key still counts as used.
    if (i < 0)
        i = c->count - 1;
    if (i >= c->count)
        i = 0;
    c->index = i;
    return 1;
}

int widget_slider_key(setting_slider *s, int key)
{
    double v;
    if (key == widget_keys.left)
        v = s->value - s->step;
    else if (key == widget_keys.right)
        v = s->value + s->step;
    else if ((key == widget_keys.cursor_left || key == MENU_DRAG_KEY) &&
             widget_mouse_inside(&s->rect) && widget_pointer.x >= s->bar_start - 15 &&
             widget_pointer.x <= s->bar_end + 15 && s->bar_end > s->bar_start && s->step > 0) {
        // A zero-length bar or step would divide by zero: such a slider
        // only answers to the arrow keys.
        double f = (double)(widget_pointer.x - s->bar_start) / (s->bar_end - s->bar_start);
        // Snaps to the nearest step counted from the minimum. For 0 to 10 in steps of 0.5 and a
        // bar from 100 to 200, x = 133 gives 3.3, or 6.6 steps, rounded to 7: the value is 3.5. A
        // pointer just left of the bar gives a negative fraction, clamped below to the minimum.
        v = floor(f * (s->maximum - s->minimum) / s->step + 0.5) * s->step + s->minimum;
    } else
        return 0;
    float fv = (float)v, lo = (float)s->minimum, hi = (float)s->maximum;
    s->value = fv < lo ? lo : fv > hi ? hi : fv;
    return 1;
}

static void text_remove(setting_text *f, int at)
{
    int n = (int)strlen(f->buffer);
    if (at < 0 || at >= n)
        return;
    // n - at bytes include the terminator, so the text stays closed.
    memmove(f->buffer + at, f->buffer + at + 1, n - at);
}

static void text_type(setting_text *f, int ch)
{
    // capacity counts characters, so the buffer needs one more byte for the terminator.
    if (f->cursor >= f->capacity)
        return;
    if (f->insert) {
        // In a full field the last character drops off. Without insert, typing at the end replaces
        // the terminator, so the byte after it must already be 0.
        memmove(f->buffer + f->cursor + 1, f->buffer + f->cursor, f->capacity - f->cursor - 1);
        f->buffer[f->capacity] = 0;
    }
    f->buffer[f->cursor++] = (char)ch;
}

int widget_textfield_key(setting_text *f, int key)
{
    int n = (int)strlen(f->buffer);
    if (f->cursor > n)
        f->cursor = n;
    if (key == widget_keys.left || key == widget_keys.right) {
        f->cursor += key == widget_keys.left ? -1 : 1;
        f->cursor = f->cursor < 0 ? 0 : f->cursor > n ? n : f->cursor;
        return 1;
    }
    if (key == WIDGET_KEY_BACKSPACE) {
        if (f->cursor > 0)
            text_remove(f, --f->cursor);
        return 1;
    }
    if (key == WIDGET_KEY_DELETE) {
        text_remove(f, f->cursor);
        return 1;
    }
    // isalnum and ispunct are defined only for unsigned char values and EOF, so other key codes
    // must leave first.
    if (key < 0 || key > 255)
        return 0;
    if (!isalnum(key) && !ispunct(key) && key != ' ' && key != '\t')
        return 0;
    text_type(f, key);
    return 1;
}
