// What the SDL back-end files share.
#pragma once

#include "platform/wenk_private.h"

#include <SDL.h>

// The PC set-1 scan code (extended keys + 256) of an SDL scan code, or -1.
int wenk_sdl_scan_code(int sdl_scancode);
// Turns an input event (keys, text, mouse, controller buttons) for w into
// queued events or device items; 0 when the event is not input.
int wenk_sdl_input_event(wenk_window *w, const SDL_Event *e);
// Moves an SDL event time (SDL_GetTicks milliseconds) onto the wenk_time
// clock.
void wenk_sdl_stamp(Uint32 sdl_ms, unsigned *s, unsigned *us);
// The same in milliseconds on the wenk_time clock.
long long wenk_sdl_stamp_ms(Uint32 sdl_ms);

// --- devices ---
// Starts the joystick library when the option "dinput" is on.
void wenk_sdl_joystick_start(void);
// The roll call: the joysticks and, without the option "dinputsticksonly",
// the mouse, with their aliases and axis names.
void wenk_sdl_joystick_roll_call(wenk_window *w);
// Hands a joystick button event to its device; 1 when it was one.
int wenk_sdl_joystick_event(wenk_window *w, const SDL_Event *e);
// Adds the "Mouse" device: relative axes x, y and wheel, five buttons.
void wenk_sdl_mouse_add(wenk_window *w);
// Hands a mouse event to the "Mouse" device, when there is one.
void wenk_sdl_mouse_event(wenk_window *w, const SDL_Event *e);
// Adds the "cursor" device to w.
void wenk_sdl_cursor_add(wenk_window *w);

// --- audio ---
// Starts SDL's audio once; 0 when it has no output at all. The audio
// libraries' own complaints are kept off standard error.
int wenk_sdl_audio_start(void);
// Opens the default output device as wenk_sdl_audio_start does; 0 when it
// cannot be opened.
SDL_AudioDeviceID wenk_sdl_audio_open(const SDL_AudioSpec *want, SDL_AudioSpec *have,
                                      int allowed_changes);
// Whether SDL lists at least one output device: 1 yes.
int wenk_sdl_audio_listed(void);
