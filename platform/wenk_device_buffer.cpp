// Buffered device input: button items with their event times and summed
// relative motion, handed from the window's thread to the device's poll.
#include "platform/wenk_device_buffer.h"

#include "platform/wenk_clock.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_private.h"

#include <string.h>

// Button changes go into a ring and motion into per-axis sums, both guarded by the window's queue
// lock. Polling empties the ring into a local copy, releases the lock, then pushes the changes
// that differ from the last pushed state. The lock is reached through d->window, so the device
// must have its window set before any call that takes a device.
static void buffer_lock(wenk_device *d) { wenk_mutex_lock(d->window->queue_lock); }
static void buffer_unlock(wenk_device *d) { wenk_mutex_unlock(d->window->queue_lock); }

int wenk_device_buffer_button(wenk_device *d, wenk_device_buffer *b, int button, int down,
                              long long ms)
{
    if (button < 0 || button >= WENK_DEVICE_BUFFER_BUTTONS)
        return 0;
    buffer_lock(d);
    int kept = b->buttons_open && b->count < WENK_DEVICE_BUFFER_ITEMS;
    if (kept) {
        // The slot after the newest item, wrapping round: head 20 with 7 items gives 27 % 25 = 2.
        wenk_device_item *it = &b->items[(b->head + b->count) % WENK_DEVICE_BUFFER_ITEMS];
        it->button = button;
        it->down = down ? 1 : 0;
        it->ms = ms;
        b->count++;
    }
    buffer_unlock(d);
    return kept;
}

void wenk_device_buffer_motion(wenk_device *d, wenk_device_buffer *b, int axis, int delta)
{
    if (axis < 0 || axis >= WENK_DEVICE_BUFFER_AXES)
        return;
    buffer_lock(d);
    if (b->axes_open)
        b->motion[axis] += delta;
    buffer_unlock(d);
}

void wenk_device_buffer_open_buttons(wenk_device *d, wenk_device_buffer *b, int open)
{
    buffer_lock(d);
    b->buttons_open = open;
    // Zeroing count is enough to empty the ring, as slots are read only within count; head may
    // stay where it is.
    if (!open)
        b->count = 0;
    buffer_unlock(d);
}

void wenk_device_buffer_open_axes(wenk_device *d, wenk_device_buffer *b, int open)
{
    buffer_lock(d);
    b->axes_open = open;
    memset(b->motion, 0, sizeof b->motion);
    buffer_unlock(d);
}

int wenk_device_buffer_take_motion(wenk_device *d, wenk_device_buffer *b, int axis)
{
    if (axis < 0 || axis >= WENK_DEVICE_BUFFER_AXES)
        return 0;
    buffer_lock(d);
    // Read and cleared under one lock, so motion added in between cannot be lost.
    int v = b->motion[axis];
    b->motion[axis] = 0;
    buffer_unlock(d);
    return v;
}

long long wenk_device_stamp(int *adjust, long long item_ms, long long now_ms)
{
    long long t = item_ms - *adjust;
    // With *adjust 0, an item at 1050 pushed at 1000 is stamped 1000 and *adjust becomes 50; the
    // next, at 1060 pushed at 1020, is stamped 1010.
    if (t > now_ms) {
        *adjust += (int)(t - now_ms);
        t = now_ms;
    }
    return t;
}

void wenk_device_buffer_poll(wenk_device *d, wenk_device_buffer *b)
{
    wenk_device_item taken[WENK_DEVICE_BUFFER_ITEMS];
    buffer_lock(d);
    int n = b->count;
    for (int i = 0; i < n; i++)
        taken[i] = b->items[(b->head + i) % WENK_DEVICE_BUFFER_ITEMS];
    b->head = (b->head + n) % WENK_DEVICE_BUFFER_ITEMS;
    b->count = 0;
    buffer_unlock(d);
    // The pushes take the same lock, one event at a time.
    for (int i = 0; i < n; i++) {
        const wenk_device_item *it = &taken[i];
        // Compares with the last pushed state, not the previous item, so repeats are also caught
        // across polls.
        if (b->buttons[it->button] == it->down)
            continue;
        b->buttons[it->button] = (unsigned char)it->down;
        int s = 0, us = 0;
        wenk_time(&s, &us);
        long long t = wenk_device_stamp(&b->stamp_adjust, it->ms, (long long)s * 1000 + us / 1000);
        // The low 16 bits of d->code are clear, so the OR adds the button number. A t of 12345 is
        // pushed as 12 s and 345000 us.
        wenk_window_push(d->window, d->code | it->button, it->down, (unsigned)(t / 1000),
                         (unsigned)(t % 1000) * 1000);
    }
}
