// What the platform library's own files share: the GL record, the window
// system back end behind the window logic, the window's states and its
// message thread, and locked event pushes.
#pragma once

#include "platform/wenk_window.h"

// The buffer sizes asked for with a GL window.
struct wenk_gl_request {
    int colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
};

// Made with a GL window, before the window itself.
struct wenk_gl {
    void *context; // the window system's GL context, null until made
    wenk_gl_request request;
    int pixel_format; // the window system's, for the log
};

// --- window system back end (one implementation per window system) ---
// Every function below that takes a window runs on the window's thread,
// except the GL ones, which run on the thread that draws.
// Starts the window system's video; 0 (logged) when there is none.
int wenk_backend_start(void);
// Starts the controller library when the option "dinput" allows, before the
// window's thread can pump; a failure is logged at the roll call.
void wenk_backend_input_start(void);
// Fills *out with the desktop mode; 0 when it cannot be read.
int wenk_backend_desktop_mode(wenk_display_mode *out);
// The number of display modes and mode i (refresh rate in *hz).
int wenk_backend_mode_count(void);
int wenk_backend_mode(int i, wenk_display_mode *out, int *hz);
int wenk_backend_desktop_hz(void);
// Creates w's window at its client size (a GL window when w->gl is set, its
// pixel format noted there); 0 when it cannot be made.
int wenk_backend_create(wenk_window *w);
void wenk_backend_destroy(wenk_window *w);
// Creates the GL context for w and makes it current; 0 on failure.
int wenk_backend_gl_create(wenk_window *w);
void wenk_backend_gl_delete(wenk_window *w);
// Fills w's hidden and minimised flags from the window system (at creation;
// later the window's events keep them).
void wenk_backend_read_state(wenk_window *w);
// The drawable size; 0 when it cannot be read.
int wenk_backend_drawable_size(wenk_window *w, int *width, int *height);
void wenk_backend_swap(wenk_window *w);
// Switches the display to width x height full screen (0 for the desktop
// mode, windowed); 1 on success.
int wenk_backend_set_fullscreen(wenk_window *w, int on, int width, int height);
// Sets the windowed client size (0 x 0 the desktop size).
void wenk_backend_set_windowed_size(wenk_window *w, int width, int height);
// Minimises the window without activating another.
void wenk_backend_minimise(wenk_window *w);
// Handles every pending window-system event for w.
void wenk_backend_pump(wenk_window *w);
// Waits up to ms milliseconds for a window-system event (left pending).
void wenk_backend_wait(wenk_window *w, int ms);
// Adds the controllers and the cursor device to w.
void wenk_backend_devices_open(wenk_window *w);

// Forgets the option text (part of wenk_log_reset).
void wenk_options_reset(void);
// Counts the resets: what was read once per run from the options is read
// again when this has changed.
int wenk_options_generation(void);

// --- shared by the window logic ---
// Opens a window able to take a GL context of the request's buffer sizes.
wenk_window *wenk_window_open_gl(const char *title, int width, int height, int flags,
                                 const wenk_gl_request *gl);
// Creates w's window and locks on the calling thread, which becomes the
// window's thread; 0 (logged) on failure, with wenk_window_destroy still to
// run.
int wenk_window_create(wenk_window *w);
// Destroys what wenk_window_create made, on the window's thread.
void wenk_window_destroy(wenk_window *w);
// One pump on the window's thread: a waiting close, the window system's
// events, then a requested mode switch.
void wenk_window_pump(wenk_window *w);
// Whether wenk_close_window has begun: 1 yes.
int wenk_window_closing(wenk_window *w);

// --- the window's mode flags ---
// The window's thread changes WENK_MODE_FULLSCREEN while others read the
// flags, so every access after the open goes through these.
inline int wenk_window_mode(const wenk_window *w)
{
    return __atomic_load_n(&w->mode_flags, __ATOMIC_SEQ_CST);
}
inline void wenk_window_mode_set(wenk_window *w, int flag, int on)
{
    if (on)
        __atomic_fetch_or(&w->mode_flags, flag, __ATOMIC_SEQ_CST);
    else
        __atomic_fetch_and(&w->mode_flags, ~flag, __ATOMIC_SEQ_CST);
}

// --- the window's states (on the window's thread) ---
// Sets the busy flag under the window-state lock, so a frame in progress
// ends first.
void wenk_window_set_busy(wenk_window *w, int busy);
// A move of the window: busy while it is handled.
void wenk_window_moved(wenk_window *w);
// The window system gave the window a new client size: busy while it is
// stored.
void wenk_window_resized(wenk_window *w, int width, int height);
// Takes the drawable's real size when it differs from the stored one (the
// window system's events can name a size the window never got); 1 when the
// size could be read.
int wenk_window_sync_size(wenk_window *w);
// The window gained (1) or lost (0) the focus: in full screen, losing it
// restores the desktop mode and minimises, gaining it enters full screen
// again; busy meanwhile.
void wenk_window_activated(wenk_window *w, int active);
// The window was shown (0) or hidden (1); minimised (1) or restored (0).
void wenk_window_set_hidden(wenk_window *w, int hidden);
void wenk_window_set_minimised(wenk_window *w, int minimised);
// Applies a mode switch asked for by wenk_request_mode, busy meanwhile.
void wenk_window_apply_mode(wenk_window *w);
// Enters full screen at the listed mode closest above width x height (the
// desktop size when none fits or either is 0); 1 on success.
int wenk_window_enter_fullscreen(wenk_window *w, int width, int height);

// --- the message thread (option "threaded") ---
// Starts the thread, which creates the window; 1 once the window is made,
// 0 (logged) when the thread or the window could not be made.
int wenk_message_thread_start(wenk_window *w);
// Sets the close flag and waits until the thread has destroyed the window.
void wenk_message_thread_stop(wenk_window *w);

// --- events and devices ---
// Queues an event under the input-queue lock; 0 when the queue is full.
int wenk_window_push(wenk_window *w, int code, int down, unsigned s, unsigned us);
// Queues the close request; one that finds the queue full is kept and queued
// at a later pump, so a close is never lost.
void wenk_window_push_close(wenk_window *w);
// Adds a pooled axis name to w's list (kept null-terminated); 0 when out of
// memory.
int wenk_axis_name_add(wenk_window *w, const char *name);
