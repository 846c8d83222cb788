// What the SDL back-end files share.
#pragma once

#include "platform/wenk_private.h"

#include <SDL.h>

// The PC set-1 scan code (extended keys + 256) of an SDL scan code, or -1.
int wenk_sdl_scan_code(int sdl_scancode);
// Turns an input event (keys, text, mouse) for w into queued events; 0 when
// the event is not input.
int wenk_sdl_input_event(wenk_window *w, const SDL_Event *e);
// Adds the joysticks (when enabled) to w, with their aliases and axis names.
void wenk_sdl_joystick_roll_call(wenk_window *w);
// Adds the "cursor" device to w.
void wenk_sdl_cursor_add(wenk_window *w);
// Moves an SDL event time (SDL_GetTicks milliseconds) onto the wenk_time
// clock.
void wenk_sdl_stamp(Uint32 sdl_ms, unsigned *s, unsigned *us);
