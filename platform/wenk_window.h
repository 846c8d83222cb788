// The game's window, its OpenGL context and frames, display modes.
//
// One window with one OpenGL context (compatibility profile, double-buffered
// RGBA) current on the thread that opened it. Every frame is bracketed by
// wenk_begin_frame and wenk_end_frame: begin refuses while the window is
// minimised or hidden, or busy (a mode switch, move, resize or full-screen
// activation change being handled), and otherwise holds the window-state lock
// until end swaps the buffers, so none of those ever overlaps a frame. The
// window keeps its client size up to date and turns its input into events
// (platform/wenk_input.h).
//
// With the option "threaded" the window lives on a message thread of its
// own: that thread creates it, handles its events (pushing input under the
// input-queue lock), switches its modes and destroys it, while the opening
// thread draws with the context current there and only takes events from
// the queue. Without the option all of it runs on the opening thread,
// events being handled whenever events are taken. No path holds the
// window-state lock and the input-queue lock at once.
//
// A full-screen window that loses the focus gives the display back in the
// desktop mode and minimises; regaining the focus enters full screen again.
#pragma once

#include "platform/wenk_input.h"

// Open flags: the low 8 bits are colour bits.
#define WENK_WINDOW_FIXED_SIZE 0x100
#define WENK_WINDOW_FULLSCREEN 0x200

// Mode flags.
#define WENK_MODE_SIZEABLE 2
#define WENK_MODE_THREAD 4
#define WENK_MODE_FULLSCREEN 8
#define WENK_MODE_ALWAYS 16

struct wenk_device;
struct wenk_mutex;
struct wenk_gl;

// The frame handed out by wenk_begin_frame. A GL window has no pixels.
struct wenk_frame {
    void *pixels;
    int width, height; // client size in pixels
    int pitch;         // 0 for GL
    int reserved;      // always 0
};

struct wenk_display_mode {
    int width, height, bits; // all 0 ends a list
};

struct wenk_window {
    void *handle; // the window system's window
    wenk_frame frame;
    int width, height; // client size, kept up to date
    int colour_bits;
    int fullscreen_width, fullscreen_height;
    char *title; // a copy
    unsigned long main_thread, window_thread;
    wenk_mutex *state_lock;  // held from begin to end frame; guards busy, size
    wenk_device *devices;    // newest first
    const char **axis_names; // null-terminated
    int axis_name_count, axis_name_capacity;
    wenk_mutex *queue_lock; // guards events
    wenk_event_ring events;
    int option_bits;
    volatile int close_flag;
    int busy;       // a mode switch is in progress: no frames
    int mode_flags; // WENK_MODE_*
    wenk_gl *gl;
    // A display-mode request waiting for the window's thread (state lock).
    int pending_mode, pending_width, pending_height, pending_flags;
    int close_pending;   // a close request that found the queue full
    int no_frame_logged; // a refused frame was logged; cleared by a frame
    // What the window system last said (state lock): no frames while either
    // is set.
    int hidden, minimised;
    struct wenk_message_thread *thread; // with WENK_MODE_THREAD
};

// --- window ---
// Opens the window (flags as above); null on failure (logged).
wenk_window *wenk_open_window(const char *title, int width, int height, int flags);
// Destroys the window, its devices and the record.
void wenk_close_window(wenk_window *w);
// Asks for full screen (flags has WENK_WINDOW_FULLSCREEN) or windowed at the
// size (0 x 0 for the desktop size); the switch happens on the window's
// thread at its next pump. Returns 1.
int wenk_request_mode(wenk_window *w, int width, int height, int flags);
// The display modes, the desktop mode first, ended by an all-zero row; built
// once; null when out of memory or no display.
const wenk_display_mode *wenk_list_modes(void);
// Of the modes at least width x height, the one with least excess (first of
// equal excess) into *out; 0 when none fits. modes ends with an all-zero row.
int wenk_choose_mode(const wenk_display_mode *modes, int width, int height, wenk_display_mode *out);

// --- OpenGL ---
// Opens the window with a double-buffered RGBA context of the given buffer
// sizes (colour 32 asks for 24), current on this thread; null on failure.
wenk_window *wenk_gl_open(const char *title, int width, int height, int flags, int alpha_bits,
                          int depth_bits, int stencil_bits, int accum_bits);
// Deletes the context and closes the window.
void wenk_gl_close(wenk_window *w);
// The frame, with the window-state lock held; null (lock not held) when the
// window has no context, is minimised or hidden, or is busy.
wenk_frame *wenk_begin_frame(wenk_window *w);
// Swaps the buffers and releases the lock; 1 when swapped, 0 without GL.
int wenk_end_frame(wenk_window *w);
// The address of an OpenGL entry point, or null.
void *wenk_gl_proc(const char *name);
