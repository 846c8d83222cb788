// Game controllers over the SDL2 raw joystick API: the roll call when the
// window opens, axis reads, and button changes turned into events.
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_log.h"
#include "platform/wenk_sdl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define JOY_MAX_AXES 100
#define JOY_MAX_BUTTONS 500

struct joy_state {
  SDL_Joystick *joystick;
  unsigned char buttons[JOY_MAX_BUTTONS]; // last reported states
};

static SDL_Joystick *joy(wenk_device *d) { return ((joy_state *)d->backend)->joystick; }

static int joy_open(wenk_device *) { return 1; }
static void joy_close(wenk_device *) {}

static int joy_read_axis(wenk_device *d, int index) {
  SDL_JoystickUpdate();
  int v = SDL_JoystickGetAxis(joy(d), index);
  return v < -32767 ? -32767 : v;
}

// Every button whose state changed since the last poll becomes an event
// stamped now.
static void joy_poll(wenk_device *d) {
  joy_state *st = (joy_state *)d->backend;
  SDL_JoystickUpdate();
  for (int i = 0; i < d->button_count; i++) {
    unsigned char b = SDL_JoystickGetButton(st->joystick, i) ? 1 : 0;
    if (b == st->buttons[i])
      continue;
    st->buttons[i] = b;
    int s = 0, us = 0;
    wenk_time(&s, &us);
    wenk_window_push(d->window, d->code | i, b, (unsigned)s, (unsigned)us);
  }
}

static void joy_destroy(wenk_device *d) {
  wenk_log("Killing %s\n", d->name);
  joy_state *st = (joy_state *)d->backend;
  if (st) {
    SDL_JoystickClose(st->joystick);
    free(st);
  }
  d->backend = nullptr;
}

// Axis and button counts within the device's limits, with the log lines.
static void joy_counts(wenk_device *d, SDL_Joystick *j) {
  int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
  if (axes > JOY_MAX_AXES) {
    wenk_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s axis %d\"\n",
             d->name, JOY_MAX_AXES);
    axes = JOY_MAX_AXES;
  }
  if (buttons > JOY_MAX_BUTTONS) {
    wenk_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s button %d\"\n",
             d->name, JOY_MAX_BUTTONS);
    buttons = JOY_MAX_BUTTONS;
  }
  d->axis_count = axes < 0 ? 0 : axes;
  d->button_count = buttons < 0 ? 0 : buttons;
}

// Opens joystick i as a device of w; 0 when out of memory (ends the roll
// call), 1 otherwise.
static int joy_create(wenk_window *w, int i) {
  const char *name = SDL_JoystickNameForIndex(i);
  if (!name)
    name = "Joystick";
  wenk_log("%s (%s)\n", name, name);
  SDL_Joystick *j = SDL_JoystickOpen(i);
  if (!j) {
    wenk_log("Can't create \"%s\"\n", name);
    return 1;
  }
  wenk_device *d = (wenk_device *)calloc(1, sizeof *d);
  joy_state *st = (joy_state *)calloc(1, sizeof *st);
  if (!d || !st) {
    free(d);
    free(st);
    SDL_JoystickClose(j);
    wenk_log("Out of memory\n");
    return 0;
  }
  wenk_device_unique_name(w, name, d->name, sizeof d->name);
  d->code = wenk_device_code(w, d->name);
  joy_counts(d, j);
  if (d->axis_count == 0 && d->button_count == 0) {
    wenk_log("Ignoring Dunsel device\n");
    free(d);
    free(st);
    SDL_JoystickClose(j);
    return 1;
  }
  wenk_log("%d axes, %d keys\n", d->axis_count, d->button_count);
  st->joystick = j;
  for (int b = 0; b < d->button_count; b++)
    st->buttons[b] = SDL_JoystickGetButton(j, b) ? 1 : 0;
  d->backend = st;
  d->ops = {joy_open, joy_open, joy_close, joy_read_axis, joy_poll, joy_destroy};
  for (int a = 0; a < d->axis_count; a++) {
    char axis[256];
    wenk_log("axis %d is %s\n", a, "absolute");
    snprintf(axis, sizeof axis, "%.200s axis %d", d->name, a);
    wenk_log("Adding axis \"%s\"\n", axis);
    wenk_axis_name_add(w, axis);
  }
  wenk_device_add(w, d);
  return 1;
}

static const char *const k_default_aliases[][2] = {
    {"mouse-x", "Mouse.axis[0]"},         {"mouse-y", "Mouse.axis[1]"},
    {"mouse-left", "Mouse.key[0]"},       {"mouse-right", "Mouse.key[1]"},
    {"mouse-middle", "Mouse.key[2]"},     {"joystick-a-x", "Joystick1.axis[0]"},
    {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
    {"joystick-a-2", "Joystick1.key[1]"}, {"joystick-b-x", "Joystick2.axis[0]"},
    {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
    {"joystick-b-2", "Joystick2.key[1]"},
};

void wenk_sdl_joystick_roll_call(wenk_window *w) {
  if (!wenk_option_bool("dinput", 1)) {
    wenk_log("DirectInput disabled\n");
    return;
  }
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    wenk_log("Can't open the joystick library: %s\n", SDL_GetError());
    return;
  }
  wenk_log("DirectInput roll call...\n");
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++)
    if (!joy_create(w, i))
      break;
  wenk_log("End of DirectInput roll call\n");
  for (auto &a : k_default_aliases)
    wenk_alias_add(a[0], a[1]);
}
