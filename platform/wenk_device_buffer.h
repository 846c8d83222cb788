// The input a buffered device collects between its polls.
//
// The window system's events reach a device on the window's thread (the
// message thread with the option "threaded"): button changes are kept as
// items with the time of their event, up to 25 like a controller
// interface's own buffer (more are dropped), and relative motion is summed
// per axis. The device's poll, on the drawing thread, takes the items out
// and turns each button change into an event of the window's queue; a
// relative axis read takes the sum and starts it again from 0. Both sides
// hold the window's input-queue lock only while they touch the buffer.
//
// Item stamps are milliseconds on the wenk_time clock. One that lies ahead
// of the clock when it is pushed is stamped now, and the device's stamp
// adjustment grows by the difference so that later items stay in order.
#pragma once

#include "platform/wenk_device.h"

#define WENK_DEVICE_BUFFER_ITEMS 25
#define WENK_DEVICE_BUFFER_AXES 8
#define WENK_DEVICE_BUFFER_BUTTONS 500

struct wenk_device_item {
    int button;
    int down;     // 1 pressed, 0 released
    long long ms; // the event's time on the wenk_time clock
};

struct wenk_device_buffer {
    wenk_device_item items[WENK_DEVICE_BUFFER_ITEMS]; // a ring from head
    int head, count;
    int buttons_open;                    // items are kept only while the buttons are in use
    int axes_open;                       // motion is summed only while the axes are open
    int motion[WENK_DEVICE_BUFFER_AXES]; // summed since the last read
    unsigned char buttons[WENK_DEVICE_BUFFER_BUTTONS]; // last pushed states
    int stamp_adjust;                                  // ms taken off every stamp, never below 0
};

// --- the window's side (window's thread) ---
// Keeps a button change of d; 0 when dropped (buttons not in use, or full).
int wenk_device_buffer_button(wenk_device *d, wenk_device_buffer *b, int button, int down,
                              long long ms);
// Adds relative motion to axis of d (ignored while its axes are closed).
void wenk_device_buffer_motion(wenk_device *d, wenk_device_buffer *b, int axis, int delta);

// --- the device's side (drawing thread) ---
// Starts (1) or stops (0) keeping button items; stopping forgets them.
void wenk_device_buffer_open_buttons(wenk_device *d, wenk_device_buffer *b, int open);
// Starts (1) or stops (0) summing motion; either forgets the sums.
void wenk_device_buffer_open_axes(wenk_device *d, wenk_device_buffer *b, int open);
// Pushes every kept button change into d's window queue, in order, skipping
// those that repeat the button's last state.
void wenk_device_buffer_poll(wenk_device *d, wenk_device_buffer *b);
// The motion of axis summed since the last take; starts it again from 0.
int wenk_device_buffer_take_motion(wenk_device *d, wenk_device_buffer *b, int axis);
// The stamp of an item at item_ms pushed at now_ms, growing *adjust when
// the item lies ahead of the clock.
long long wenk_device_stamp(int *adjust, long long item_ms, long long now_ms);
