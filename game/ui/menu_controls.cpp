// Customize Controls: the twenty bindings and capturing a key or an axis.
#include "game/ui/menu.h"

#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/util_alloc.h"
#include "platform/wenk_device.h"
#include "platform/wenk_input.h"
#include "platform/wenk_log.h"

// Lists the control bindings and lets the player replace one with a key or an axis. Enter or a
// left click on a row calls menu_binding_capture_start, which sets menu.capture and opens the axes
// to watch. From then on menu_capture_key takes keys and menu_capture_poll_axes reads the axes;
// whichever gets a usable input first writes it to the binding, clears the other kind and calls
// capture_end. A binding therefore leaves a capture with a key or an axis, not both.
#define L WIDGET_PITCH

static widget_item back_item = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget_rect *rows[CFG_BINDINGS + 2];

// The axes watched during a capture: names and handles (null when dropped).
static const char **watched_names;
// Runs parallel to watched_names with watched_count entries, and is allocated only while a capture
// has axes to watch. A handle here belongs to the capture until it is closed or moved into a
// binding.
static wenk_axis **watched;
static int watched_count;

widget_rect *const *menu_rows_controls(void)
{
    rows[0] = &back_item.rect;
    for (int i = 0; i < CFG_BINDINGS; i++)
        rows[1 + i] = &cfg_bindings[i].rect;
    rows[CFG_BINDINGS + 1] = nullptr;
    return rows;
}

void menu_draw_binding_row(control_binding *b, int highlighted, const widget_cursor *c,
                           const widget_scale *s, float width, float split)
{
    const widget_colour_pair &l = widget_colours[WIDGET_LABEL];
    const widget_colour_pair &i = widget_colours[highlighted ? WIDGET_ITEM_HIGH : WIDGET_ITEM];
    // The precision limits keep both formats inside the buffer: 290 characters plus the
    // terminator, or 270 plus a space, ten for the direction and the terminator, 282 in all.
    char text[300];
    if (menu.capture == b)
        strcpy(text, "<<PRESS A KEY>>");
    else if (b->key_name)
        snprintf(text, sizeof text, "%.290s", b->key_name);
    else if (b->axis_name)
        snprintf(text, sizeof text, "%.270s %s", b->axis_name,
                 b->axis_high >= 0 ? "(Positive)" : "(Negative)");
    else
        strcpy(text, "None");
    // Gives b->rect the row's place on screen, which menu_key_controls tests the pointer against.
    widget_row_rect(c, s, width, &b->rect);
    widget_label_box(b->label, l.text, l.box, width * split - WIDGET_BORDER, 0);
    glPushMatrix();
    glTranslatef(width * split + WIDGET_BORDER, 0, 0);
    widget_label_box(text, i.text, i.box, width * (1 - split) - WIDGET_BORDER, 0);
    glPopMatrix();
}

void menu_draw_controls(void)
{
    widget_cursor c;
    widget_scale s;
    menu_page_begin("Customize Controls", &back_item, &c, &s);
    widget_translate(&c, 0, -0.5f);
    for (int i = 0; i < CFG_BINDINGS; i++) {
        widget_translate(&c, 0, -L);
        menu_draw_binding_row(&cfg_bindings[i], menu.row == 1 + i, &c, &s, MENU_LIST_WIDTH, 0.25f);
    }
    widget_end();
}

void menu_key_controls(int key)
{
    if (menu_move_row(key, 0, CFG_BINDINGS))
        return;
    if (menu.row == 0) {
        if (widget_button_activated(&back_item, key))
            menu_open(MENU_MAIN);
        return;
    }
    // Row 0 has returned above, so the index starts at 0.
    control_binding *b = &cfg_bindings[menu.row - 1];
    // Space may be the key wanted, so it does not start a capture.
    if ((key != 0 && (key == widget_keys.enter || key == widget_keys.keypad_enter)) ||
        (key == widget_keys.cursor_left && widget_mouse_inside(&b->rect)))
        menu_binding_capture_start(b);
}

static void capture_end(void)
{
    // Null entries are skipped, which is how an axis handed to a binding stays open after the
    // capture.
    for (int i = 0; i < watched_count; i++)
        if (watched[i])
            wenk_axis_close(watched[i]);
    free(watched);
    watched = nullptr;
    watched_names = nullptr;
    watched_count = 0;
    menu.capture = nullptr;
    if (wenk_debug_level())
        wenk_log("Done watching pots\n");
}

void menu_capture_cancel(void)
{
    if (menu.capture)
        capture_end();
}

void menu_binding_capture_start(control_binding *b)
{
    // An earlier capture must end first, or its open handles would be lost when watched is
    // replaced.
    if (menu.capture)
        capture_end();
    menu.capture = b;
    if (wenk_debug_level())
        wenk_log("Watching pots\n");
    wenk_window *window = menu_hook.window ? menu_hook.window() : nullptr;
    watched_names = window ? wenk_list_axes(window) : nullptr;
    watched_count = 0;
    while (watched_names && watched_names[watched_count])
        watched_count++;
    // Without a window or axes the capture stays pending and can still take a key.
    if (!watched_count)
        return;
    watched = (wenk_axis **)mem_alloc_or_die(sizeof *watched * watched_count);
    for (int i = 0; i < watched_count; i++) {
        watched[i] = wenk_axis_open(window, watched_names[i]);
        int v = watched[i] ? wenk_axis_read(watched[i]) : 0;
        // 16384 is half of 32768, the same threshold menu_capture_pick_axis uses: an axis resting
        // at 20000 is dropped, one at 10000 is watched.
        if (watched[i] && abs(v) > 16384) {
            // An axis resting off-centre (a pedal held down) would win at once.
            wenk_axis_close(watched[i]);
            watched[i] = nullptr;
            if (wenk_debug_level())
                wenk_log("\t%s Ignored (not centered)\n", watched_names[i]);
        } else if (wenk_debug_level())
            wenk_log("\t%s %s\n", watched_names[i], watched[i] ? "Ok" : "Failed");
    }
}

// Returns 1 when a capture took the key and 0 when none is pending. A key without a name is
// swallowed too, and the capture goes on waiting.
int menu_capture_key(int key)
{
    control_binding *b = menu.capture;
    if (!b)
        return 0;
    // Esc ends the capture with the binding unchanged, so it cannot be bound here.
    if (key != 0 && key == widget_keys.esc) {
        capture_end();
        return 1;
    }
    const char *name = wenk_key_name(menu_hook.window ? menu_hook.window() : nullptr, key);
    if (!name)
        return 1;
    b->key_name = name;
    b->key_code = key;
    b->axis_name = nullptr;
    // The binding owns its axis handle, so the old one is closed before the key replaces it.
    if (b->axis)
        wenk_axis_close(b->axis);
    b->axis = nullptr;
    capture_end();
    return 1;
}

// Returns the index of the axis pushed furthest past half travel in either direction, or -1.
// Readings 20000 and -30000 scale to 0.61 and 0.92, so index 1 wins; exactly 16384 is not enough,
// and on a tie the earlier axis stays.
int menu_capture_pick_axis(const int *readings, int count)
{
    int best = -1;
    float best_value = 0.5f;
    for (int i = 0; i < count; i++) {
        float v = fabsf((float)readings[i] / 32768.0f);
        if (v > best_value) {
            best_value = v;
            best = i;
        }
    }
    return best;
}

void menu_capture_poll_axes(void)
{
    control_binding *b = menu.capture;
    if (!b || !watched_count)
        return;
    int *readings = (int *)mem_alloc_or_die(sizeof *readings * watched_count);
    // Dropped axes read as 0 so that indices still match watched_names.
    for (int i = 0; i < watched_count; i++)
        readings[i] = watched[i] ? wenk_axis_read(watched[i]) : 0;
    int w = menu_capture_pick_axis(readings, watched_count);
    if (w >= 0) {
        b->key_name = nullptr;
        b->key_code = 0;
        b->axis_name = wenk_intern(watched_names[w]);
        if (b->axis)
            wenk_axis_close(b->axis);
        b->axis = watched[w];
        // The handle now belongs to the binding; left in place, capture_end would close it.
        watched[w] = nullptr;
        int positive = readings[w] > 0;
        // Both limits take the sign of the push: a reading of -30000 stores -0.0625 and -0.9375,
        // and the row then shows "(Negative)".
        b->axis_low = positive ? 0.0625f : -0.0625f;
        b->axis_high = positive ? 0.9375f : -0.9375f;
        capture_end();
    }
    free(readings);
}
