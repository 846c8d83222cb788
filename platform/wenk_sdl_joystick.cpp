// Game controllers over the SDL2 raw joystick API: the roll call when the
// window opens, axis reads, and button changes buffered with the time of
// their event until the device's poll turns them into events.
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_device_buffer.h"
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_sdl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Opens game controllers as wenk_device entries and feeds their state to the device layer through
// the ops table filled in joy_create. Button changes come in two ways, from the window's event
// pump and from joy_take_events during a poll. Both pass through wenk_sdl_joystick_event, which
// finds the device by its SDL instance id and writes to that device's buffer; joy_poll then passes
// the buffer on. Axes skip the buffer and are read from SDL's current state.
// wenk_sdl_joystick_start has to run before the roll call, since the roll call itself doesn't
// start SDL's joystick subsystem.
#define JOY_MAX_AXES 100
#define JOY_MAX_BUTTONS WENK_DEVICE_BUFFER_BUTTONS

// Hangs from the device's backend pointer and is released by joy_destroy. id is the instance id
// that SDL puts in events, not the index the roll call counts with.
struct joy_state {
    SDL_Joystick *joystick;
    SDL_JoystickID id;
    wenk_device_buffer buffer;
};

static int g_joy_enabled = -1; // the option "dinput", read at each window's open

static joy_state *joy(wenk_device *d) { return (joy_state *)d->backend; }

static int joy_open_buttons(wenk_device *d)
{
    wenk_device_buffer_open_buttons(d, &joy(d)->buffer, 1);
    return 1;
}

// Axes are read straight from SDL, and the joystick stays open until joy_destroy, so opening axes
// and closing have nothing to do.
static int joy_open_axes(wenk_device *) { return 1; }
static void joy_close(wenk_device *) {}

// SDL's queue holds the button events of every joystick: each goes to its
// own device's buffer, whichever device's poll found it.
static void joy_take_events(wenk_window *w)
{
    SDL_Event e;
    // The type range covers just the two button events, so key, mouse and window events stay
    // queued for the window's pump. An empty queue gives 0 and an error gives -1; both end the
    // loop.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP) == 1)
        wenk_sdl_joystick_event(w, &e);
}

static void joy_poll(wenk_device *d)
{
    // The update comes first because it queues the new button events; SDL_PeepEvents doesn't
    // gather input itself. Taking them next puts them in the buffer before it is polled.
    SDL_JoystickUpdate();
    joy_take_events(d->window);
    wenk_device_buffer_poll(d, &joy(d)->buffer);
}

static int joy_read_axis(wenk_device *d, int index)
{
    joy_poll(d);
    int v = SDL_JoystickGetAxis(joy(d)->joystick, index);
    // SDL's range is -32768 to 32767. Raising the lowest value by one makes it symmetric, so full
    // left and full right have the same size.
    return v < -32767 ? -32767 : v;
}

// Releases what hangs from the device but not the device itself. A device without a backend is
// logged and otherwise left alone.
static void joy_destroy(wenk_device *d)
{
    wenk_log("Killing %s\n", d->name);
    joy_state *st = joy(d);
    if (st) {
        if (st->buffer.stamp_adjust > 0)
            wenk_log("Timestamp adjustment was %d\n", st->buffer.stamp_adjust);
        SDL_JoystickClose(st->joystick);
        free(st);
    }
    d->backend = nullptr;
}

int wenk_sdl_joystick_event(wenk_window *w, const SDL_Event *e)
{
    // 0 tells the caller that this is no joystick event. Other joystick types, such as hats or
    // axis motion, are swallowed with 1.
    if (e->type < SDL_JOYAXISMOTION || e->type > SDL_JOYBATTERYUPDATED)
        return 0;
    if (e->type != SDL_JOYBUTTONDOWN && e->type != SDL_JOYBUTTONUP)
        return 1; // axes are read from the joystick's state
    wenk_device *found = nullptr;
    wenk_mutex_lock(w->queue_lock);
    // The poll pointer serves as the type tag: the list also holds mouse and cursor devices, whose
    // backend is not a joy_state, so it must be tested before joy(d) is read. The lock covers the
    // walk alone and is released before the buffer is touched.
    for (wenk_device *d = w->devices; d && !found; d = d->next)
        if (d->ops.poll == joy_poll && joy(d)->id == e->jbutton.which)
            found = d;
    wenk_mutex_unlock(w->queue_lock);
    // joy_counts may have capped the count, so a higher button number from SDL is dropped here.
    if (found && e->jbutton.button < found->button_count)
        wenk_device_buffer_button(found, &joy(found)->buffer, e->jbutton.button,
                                  e->jbutton.state == SDL_PRESSED,
                                  wenk_sdl_stamp_ms(e->jbutton.timestamp));
    return 1;
}

// Axis and button counts within the device's limits, with the log lines.
static void joy_counts(wenk_device *d, SDL_Joystick *j)
{
    // SDL answers a failed count with -1, which ends up as 0. With 120 axes, 0 to 99 are kept and
    // the log names axis 100 as the first ignored one.
    int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
    if (axes > JOY_MAX_AXES) {
        wenk_log(
            "Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s axis %d\"\n",
            d->name, JOY_MAX_AXES);
        axes = JOY_MAX_AXES;
    }
    if (buttons > JOY_MAX_BUTTONS) {
        wenk_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s "
                 "button %d\"\n",
                 d->name, JOY_MAX_BUTTONS);
        buttons = JOY_MAX_BUTTONS;
    }
    d->axis_count = axes < 0 ? 0 : axes;
    d->button_count = buttons < 0 ? 0 : buttons;
}

// What identifies the product beside its name: its USB ids, else SDL's
// GUID.
static void joy_product(int i, char *out, int size)
{
    // Both ids are asked by index, so this works before the joystick is opened. Ids 0x12 and 0xab
    // give "0012:00ab"; one nonzero id is enough to choose this form.
    Uint16 vendor = SDL_JoystickGetDeviceVendor(i), product = SDL_JoystickGetDeviceProduct(i);
    if (vendor || product)
        snprintf(out, size, "%04x:%04x", vendor, product);
    else
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), out, size);
}

static void joy_add_axis_names(wenk_window *w, wenk_device *d)
{
    for (int a = 0; a < d->axis_count; a++) {
        char axis[256];
        wenk_log("axis %d is %s\n", a, "absolute");
        // The name is cut at 200 characters so that the suffix with the axis number still fits in
        // the 256 bytes.
        snprintf(axis, sizeof axis, "%.200s axis %d", d->name, a);
        wenk_log("Adding axis \"%s\"\n", axis);
        wenk_axis_name_add(w, axis);
    }
}

// Opens joystick i as a device of w; 0 when out of memory (ends the roll
// call), 1 otherwise.
static int joy_create(wenk_window *w, int i)
{
    const char *name = SDL_JoystickNameForIndex(i);
    if (!name)
        name = "Joystick";
    char product[64];
    joy_product(i, product, sizeof product);
    wenk_log("%s (%s)\n", name, product);
    SDL_Joystick *j = SDL_JoystickOpen(i);
    // One joystick that won't open doesn't end the roll call: 1 lets the loop go on to the next
    // index.
    if (!j) {
        wenk_log("Can't create \"%s\"\n", name);
        return 1;
    }
    wenk_device *d = (wenk_device *)calloc(1, sizeof *d);
    joy_state *st = (joy_state *)calloc(1, sizeof *st);
    // free accepts null, so one branch covers either allocation failing.
    if (!d || !st) {
        free(d);
        free(st);
        SDL_JoystickClose(j);
        wenk_log("Out of memory\n");
        return 0;
    }
    // The name has to be settled first: the device code and the axis names are made from it.
    wenk_device_unique_name(w, name, d->name, sizeof d->name);
    d->code = wenk_device_code(w, d->name);
    joy_counts(d, j);
    // The device isn't in the window's list yet, so it is taken apart by hand here instead of
    // through joy_destroy.
    if (d->axis_count == 0 && d->button_count == 0) {
        wenk_log("Ignoring Dunsel device\n");
        free(d);
        free(st);
        SDL_JoystickClose(j);
        return 1;
    }
    wenk_log("%d axes, %d keys\n", d->axis_count, d->button_count);
    st->joystick = j;
    st->id = SDL_JoystickInstanceID(j);
    // Starts the buffer from the buttons as they are now, so one already held down is recorded as
    // held.
    for (int b = 0; b < d->button_count; b++)
        st->buffer.buttons[b] = SDL_JoystickGetButton(j, b) ? 1 : 0;
    // Backend and ops must be complete before wenk_device_add. Once listed, the device can be
    // found by wenk_sdl_joystick_event on the window's thread, which uses both.
    d->backend = st;
    d->ops = {joy_open_buttons, joy_open_axes, joy_close, joy_read_axis, joy_poll, joy_destroy};
    joy_add_axis_names(w, d);
    wenk_device_add(w, d);
    return 1;
}

// The key numbers for "Mouse" follow that device's own order of left, right, middle. The names are
// fixed text and are registered whether or not such a device was found.
static const char *const k_default_aliases[][2] = {
    {"mouse-x", "Mouse.axis[0]"},          {"mouse-y", "Mouse.axis[1]"},
    {"mouse-left", "Mouse.key[0]"},        {"mouse-right", "Mouse.key[1]"},
    {"mouse-middle", "Mouse.key[2]"},      {"joystick-a-x", "Joystick1.axis[0]"},
    {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
    {"joystick-a-2", "Joystick1.key[1]"},  {"joystick-b-x", "Joystick2.axis[0]"},
    {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
    {"joystick-b-2", "Joystick2.key[1]"},
};

void wenk_sdl_joystick_start(void)
{
    g_joy_enabled = wenk_option_bool("dinput", 1);
    // A subsystem that is already running is left alone, so opening a second window doesn't start
    // it again.
    if (g_joy_enabled && !SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_InitSubSystem(SDL_INIT_JOYSTICK); // a failure shows at the roll call
}

void wenk_sdl_joystick_roll_call(wenk_window *w)
{
    if (g_joy_enabled < 0)
        g_joy_enabled = wenk_option_bool("dinput", 1);
    if (!g_joy_enabled) {
        wenk_log("DirectInput disabled\n");
        return;
    }
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
        wenk_log("Can't open the joystick library: %s\n", SDL_GetError());
        return;
    }
    wenk_log("DirectInput roll call...\n");
    // The option defaults to 1, which leaves the mouse device out. When it is wanted, it is added
    // ahead of the controllers.
    if (!wenk_option_bool("dinputsticksonly", 1))
        wenk_sdl_mouse_add(w);
    int n = SDL_NumJoysticks();
    // The count is taken once, so a controller plugged in later is not opened by this loop.
    for (int i = 0; i < n; i++)
        if (!joy_create(w, i))
            break;
    wenk_log("End of DirectInput roll call\n");
    for (auto &a : k_default_aliases)
        wenk_alias_add(a[0], a[1]);
}
