// What the platform library's own files share: the GL record, the window
// system back end behind the window logic, and locked event pushes.
#pragma once

#include "platform/wenk_window.h"

// The buffer sizes asked for with a GL window.
struct wenk_gl_request {
  int colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
};

struct wenk_gl {
  void *context; // the window system's GL context, null until made
  wenk_gl_request request;
};

// --- window system back end (one implementation per window system) ---
// Starts the window system's video; 0 (logged) when there is none.
int wenk_backend_start(void);
// Fills *out with the desktop mode; 0 when it cannot be read.
int wenk_backend_desktop_mode(wenk_display_mode *out);
// The number of display modes and mode i (refresh rate in *hz).
int wenk_backend_mode_count(void);
int wenk_backend_mode(int i, wenk_display_mode *out, int *hz);
int wenk_backend_desktop_hz(void);
// Creates w's window at its client size (gl non-null for a GL window); 0 when
// it cannot be made.
int wenk_backend_create(wenk_window *w, const wenk_gl_request *gl);
void wenk_backend_destroy(wenk_window *w);
// Creates the GL context for w and makes it current; 0 on failure.
int wenk_backend_gl_create(wenk_window *w);
void wenk_backend_gl_delete(wenk_window *w);
// The window system's pixel format for the log.
int wenk_backend_pixel_format(wenk_window *w);
// Whether the window can be drawn into (not minimised or hidden).
int wenk_backend_visible(wenk_window *w);
// The drawable size; 0 when it cannot be read.
int wenk_backend_drawable_size(wenk_window *w, int *width, int *height);
void wenk_backend_swap(wenk_window *w);
// Switches the display to width x height full screen (0 for the desktop
// mode, windowed); 1 on success.
int wenk_backend_set_fullscreen(wenk_window *w, int on, int width, int height);
// Sets the windowed client size (0 x 0 the desktop size).
void wenk_backend_set_windowed_size(wenk_window *w, int width, int height);
// Handles every pending window-system event for w.
void wenk_backend_pump(wenk_window *w);
// Adds the controllers and the cursor device to w.
void wenk_backend_devices_open(wenk_window *w);

// Forgets the option text (part of wenk_log_reset).
void wenk_options_reset(void);

// --- shared by the window logic ---
// Opens a window able to take a GL context of the request's buffer sizes.
wenk_window *wenk_window_open_gl(const char *title, int width, int height, int flags,
                                 const wenk_gl_request *gl);
// Queues an event under the input-queue lock; 0 when the queue is full.
int wenk_window_push(wenk_window *w, int code, int down, unsigned s, unsigned us);
// Queues the close request; one that finds the queue full is kept and queued
// at a later pump, so a close is never lost.
void wenk_window_push_close(wenk_window *w);
// Stores a new client size under the window-state lock.
void wenk_window_set_size(wenk_window *w, int width, int height);
// Adds a pooled axis name to w's list (kept null-terminated); 0 when out of
// memory.
int wenk_axis_name_add(wenk_window *w, const char *name);
