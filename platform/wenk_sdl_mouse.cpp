// The "Mouse" device, there without the option "dinputsticksonly": the
// mouse's movement as three relative axes (x, y in pixels, the wheel in
// 120ths of a notch) and its five buttons, numbered left, right, middle,
// then the two side buttons as the default aliases expect. Button changes
// are buffered with the time of their event, like a controller's.
#include "platform/wenk_device.h"
#include "platform/wenk_device_buffer.h"
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_sdl.h"

#include <stdio.h>
#include <stdlib.h>

#define MOUSE_AXES 3
#define MOUSE_BUTTONS 5
#define MOUSE_WHEEL_NOTCH 120

struct mouse_state {
    wenk_device_buffer buffer;
};

static wenk_device_buffer *mouse_buffer(wenk_device *d)
{
    return &((mouse_state *)d->backend)->buffer;
}

static int mouse_open_buttons(wenk_device *d)
{
    wenk_device_buffer_open_buttons(d, mouse_buffer(d), 1);
    return 1;
}

static int mouse_open_axes(wenk_device *d)
{
    wenk_device_buffer_open_axes(d, mouse_buffer(d), 1);
    return 1;
}

static void mouse_close(wenk_device *d) { wenk_device_buffer_open_axes(d, mouse_buffer(d), 0); }

static void mouse_poll(wenk_device *d) { wenk_device_buffer_poll(d, mouse_buffer(d)); }

// Relative: the motion since the last read.
static int mouse_read_axis(wenk_device *d, int index)
{
    mouse_poll(d);
    return wenk_device_buffer_take_motion(d, mouse_buffer(d), index);
}

static void mouse_destroy(wenk_device *d)
{
    wenk_log("Killing %s\n", d->name);
    if (d->backend && mouse_buffer(d)->stamp_adjust > 0)
        wenk_log("Timestamp adjustment was %d\n", mouse_buffer(d)->stamp_adjust);
    free(d->backend);
    d->backend = nullptr;
}

// SDL numbers the buttons left 1, middle 2, right 3, side 4 and 5.
static int mouse_button_index(int sdl_button)
{
    static const int index[] = {-1, 0, 2, 1, 3, 4};
    return sdl_button >= 1 && sdl_button <= 5 ? index[sdl_button] : -1;
}

void wenk_sdl_mouse_event(wenk_window *w, const SDL_Event *e)
{
    wenk_device *d = nullptr;
    wenk_mutex_lock(w->queue_lock);
    for (wenk_device *it = w->devices; it && !d; it = it->next)
        if (it->ops.poll == mouse_poll)
            d = it;
    wenk_mutex_unlock(w->queue_lock);
    if (!d)
        return;
    wenk_device_buffer *b = mouse_buffer(d);
    if (e->type == SDL_MOUSEMOTION && e->motion.which != SDL_TOUCH_MOUSEID) {
        wenk_device_buffer_motion(d, b, 0, e->motion.xrel);
        wenk_device_buffer_motion(d, b, 1, e->motion.yrel);
    } else if (e->type == SDL_MOUSEWHEEL && e->wheel.which != SDL_TOUCH_MOUSEID) {
        int notches = e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y;
        wenk_device_buffer_motion(d, b, 2, notches * MOUSE_WHEEL_NOTCH);
    } else if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) &&
               e->button.which != SDL_TOUCH_MOUSEID) {
        int i = mouse_button_index(e->button.button);
        if (i >= 0)
            wenk_device_buffer_button(d, b, i, e->type == SDL_MOUSEBUTTONDOWN,
                                      wenk_sdl_stamp_ms(e->button.timestamp));
    }
}

void wenk_sdl_mouse_add(wenk_window *w)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    char product[64];
    snprintf(product, sizeof product, "%s pointer", driver ? driver : "system");
    wenk_log("%s (%s)\n", "Mouse", product);
    wenk_device *d = (wenk_device *)calloc(1, sizeof *d);
    mouse_state *st = (mouse_state *)calloc(1, sizeof *st);
    if (!d || !st) {
        free(d);
        free(st);
        wenk_log("Out of memory\n");
        return;
    }
    wenk_device_unique_name(w, "Mouse", d->name, sizeof d->name);
    d->code = wenk_device_code(w, d->name);
    d->axis_count = MOUSE_AXES;
    d->button_count = MOUSE_BUTTONS;
    d->backend = st;
    d->ops = {mouse_open_buttons, mouse_open_axes, mouse_close,
              mouse_read_axis,    mouse_poll,      mouse_destroy};
    wenk_log("%d axes, %d keys\n", d->axis_count, d->button_count);
    // Relative axes give no names to the list of axes to bind.
    for (int a = 0; a < d->axis_count; a++)
        wenk_log("axis %d is %s\n", a, "relative");
    wenk_device_add(w, d);
}
