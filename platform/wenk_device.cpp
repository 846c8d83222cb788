// The device list, device names and codes, and reference-counted axes.
#include "platform/wenk_device.h"
#include "platform/wenk_input.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_private.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Holds a window's singly linked device list and the axis handles opened on it. The name and code
// searches compare against devices already in the list, so a new device needs its unique name and
// code worked out before it is added. Opening an axis resolves the alias, finds the device by name
// and counts a reference on it; that count decides when the back end's open_axes and close run.
// Handles point straight at their device, so they must be closed before wenk_close_devices frees
// it.
wenk_device *wenk_device_list(wenk_window *w) { return w->devices; }

// Under the input-queue lock: the window's thread walks the list to hand
// events to devices while the roll call may still be adding to it.
void wenk_device_add(wenk_window *w, wenk_device *d)
{
    d->window = w;
    wenk_mutex_lock(w->queue_lock);
    d->next = w->devices;
    w->devices = d;
    wenk_mutex_unlock(w->queue_lock);
}

wenk_device *wenk_device_find(wenk_window *w, const char *name)
{
    for (wenk_device *d = w->devices; d; d = d->next)
        if (!strcmp(d->name, name))
            return d;
    return nullptr;
}

wenk_device *wenk_device_by_code(wenk_window *w, int code)
{
    // Drops the release bit and the button number: 0x42410003 becomes 0x42410000. Plain key codes
    // such as 0x101e become 0 and are refused, so they cannot match a device whose own code is 0.
    int c = code & 0x7fff0000;
    if (!c)
        return nullptr;
    for (wenk_device *d = w->devices; d; d = d->next)
        if (d->code == c)
            return d;
    return nullptr;
}

char *wenk_device_unique_name(wenk_window *w, const char *name, char *out, int size)
{
    char base[200];
    int n = 0;
    for (const char *p = name; *p && n < (int)sizeof base - 1; p++)
        if (*p != ' ' && *p != '.')
            base[n++] = *p;
    base[n] = 0;
    snprintf(out, size, "%s", base);
    // Each try is rebuilt from base, so suffixes do not pile up: with "USBPad" and "USBPad#2"
    // taken, the result is "USBPad#3".
    for (int i = 2; wenk_device_find(w, out); i++)
        snprintf(out, size, "%s#%d", base, i);
    return out;
}

static int code_used(wenk_window *w, int c)
{
    for (wenk_device *d = w->devices; d; d = d->next)
        if (d->code == c)
            return 1;
    return 0;
}

int wenk_device_code(wenk_window *w, const char *name)
{
    int s = 0, t = 0;
    for (int i = 0; name[i]; i++) {
        if (i % 2 == 0)
            s += (signed char)name[i];
        else
            t += (signed char)name[i];
    }
    // For "AB", s is 65 and t is 66, giving 65 + 66 * 256 = 0x4241 and the code 0x42410000. The
    // 15-bit mask keeps bit 31 clear, which marks a release in queued codes.
    unsigned c = (unsigned)((s + t * 256) & 0x7fff) << 16;
    for (int tries = 0; tries < 65535; tries++) {
        if (c && !code_used(w, (int)c))
            return (int)c;
        // Probes the next code; past 0x7fff0000 the mask wraps it to 0, which the test above skips
        // because 0 means no code.
        c = (c + 65536) & 0x7fff0000u;
    }
    return 0;
}

void wenk_poll_devices(wenk_device *list)
{
    for (wenk_device *d = list; d; d = d->next)
        if (d->buttons_used && d->ops.poll)
            d->ops.poll(d);
}

void wenk_close_devices(wenk_window *w)
{
    wenk_device *d = w->devices;
    while (d) {
        // Read before d is freed below.
        wenk_device *next = d->next;
        // Close has to come before destroy, which frees the state the back end owns.
        if (d->axis_refs > 0 && d->ops.close)
            d->ops.close(d);
        if (d->ops.destroy)
            d->ops.destroy(d);
        free(d);
        d = next;
    }
    w->devices = nullptr;
}

const char **wenk_list_axes(wenk_window *w)
{
    static const char *none[1] = {nullptr};
    return w->axis_names ? w->axis_names : none;
}

int wenk_axis_name_add(wenk_window *w, const char *name)
{
    const char *pooled = wenk_intern(name);
    if (!pooled)
        return 0;
    // The extra one is room for the closing null: a capacity of 16 holds 15 names, and the
    // sixteenth doubles it to 32.
    if (w->axis_name_count + 1 >= w->axis_name_capacity) {
        int cap = w->axis_name_capacity ? w->axis_name_capacity * 2 : 16;
        const char **grown = (const char **)realloc(w->axis_names, sizeof(char *) * cap);
        if (!grown)
            return 0;
        w->axis_names = grown;
        w->axis_name_capacity = cap;
    }
    w->axis_names[w->axis_name_count++] = pooled;
    w->axis_names[w->axis_name_count] = nullptr;
    return 1;
}

wenk_axis *wenk_axis_open(wenk_window *w, const char *name)
{
    name = wenk_alias_lookup(name);
    char dev[64];
    int index = -1;
    // "pad.axis[1]" matches the first form. In "pad axis 1" there is no dot, so the first scan
    // stores only dev and returns 1, and the second scan then overwrites dev with "pad".
    if (sscanf(name, "%63[^.].axis[%d]", dev, &index) != 2 &&
        sscanf(name, "%63s axis %d", dev, &index) != 2)
        return nullptr;
    wenk_device *d = wenk_device_find(w, dev);
    if (!d || index < 0 || index >= d->axis_count)
        return nullptr;
    wenk_axis *a = (wenk_axis *)malloc(sizeof *a);
    if (!a)
        return nullptr;
    // Only the first reference opens the axes. On failure the count stays 0, so a later open tries
    // again.
    if (d->axis_refs == 0 && (!d->ops.open_axes || !d->ops.open_axes(d))) {
        free(a);
        return nullptr;
    }
    d->axis_refs++;
    a->device = d;
    a->index = index;
    return a;
}

void wenk_axis_close(wenk_axis *a)
{
    if (!a)
        return;
    wenk_device *d = a->device;
    if (d->axis_refs > 0 && --d->axis_refs == 0 && d->ops.close)
        d->ops.close(d);
    free(a);
}

int wenk_axis_read(wenk_axis *a)
{
    if (!a || !a->device->ops.read_axis)
        return 0;
    return a->device->ops.read_axis(a->device, a->index);
}
