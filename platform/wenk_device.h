// Input devices with named axes and buttons.
//
// Each window keeps a list of devices (newest first): the game controllers
// found when the window opens (option "dinput", on by default), the "Mouse"
// device when the option "dinputsticksonly" is off, and the "cursor" device
// whose two axes are the mouse position in the window's client area, in
// pixels. Controller axes are absolute and read -32767..32767; the Mouse's
// are relative (x, y, wheel) and read the movement since the last read. An
// axis is opened by name ("pad.axis[1]", "pad axis 1" or an alias such as
// "joystick-a-x" or "mouse-x"); the device's axes are opened with the first
// reference and closed with the last. Device buttons become events in the
// window's queue, coded device code * 65536 + button and stamped with the
// time of the window system's event, once a binding has put the device's
// buttons in use.
//
// Device names have no blanks or dots and are unique within a window: a
// second "USBPad" becomes "USBPad#2". The device code is a 15-bit hash of the
// name, kept in bits 16..30 of event codes.
#pragma once

struct wenk_window;
struct wenk_device;

// What a device back end provides; every operation gets its own device.
struct wenk_device_ops {
    int (*open_buttons)(wenk_device *d); // 1 when buttons now report events
    int (*open_axes)(wenk_device *d);    // 1 when axes can be read
    void (*close)(wenk_device *d);       // last axis reference dropped
    int (*read_axis)(wenk_device *d, int index);
    void (*poll)(wenk_device *d);    // pushes button events
    void (*destroy)(wenk_device *d); // frees what the back end owns
};

struct wenk_device {
    wenk_device *next;
    wenk_window *window;
    char name[256];
    int code;         // device code << 16, 0 when none could be found
    int axis_refs;    // open axes
    int buttons_used; // buttons report events
    int button_count;
    int axis_count;
    wenk_device_ops ops;
    void *backend; // the back end's own state
};

struct wenk_axis {
    wenk_device *device;
    int index;
};

// --- device list ---
// The window's devices, newest first.
wenk_device *wenk_device_list(wenk_window *w);
// Puts d first in the window's list and sets its window.
void wenk_device_add(wenk_window *w, wenk_device *d);
// Makes name (blanks and dots removed) unique among the window's devices into
// out (size bytes); returns out.
char *wenk_device_unique_name(wenk_window *w, const char *name, char *out, int size);
// A device code for name not used by another of the window's devices; 0 when
// none is free.
int wenk_device_code(wenk_window *w, const char *name);
// Polls every device in list whose buttons are in use.
void wenk_poll_devices(wenk_device *list);
// Closes devices with open axes, then destroys and frees every device.
void wenk_close_devices(wenk_window *w);
// The device of exactly this name, or null.
wenk_device *wenk_device_find(wenk_window *w, const char *name);
// The device whose code is code's upper 16 bits, or null.
wenk_device *wenk_device_by_code(wenk_window *w, int code);

// --- axes ---
// The null-terminated list of the window's absolute controller axis names.
const char **wenk_list_axes(wenk_window *w);
// Opens the axis name (aliases resolved); null when there is no such axis or
// its device cannot open its axes.
wenk_axis *wenk_axis_open(wenk_window *w, const char *name);
// Drops the axis; the device's axes close with the last reference.
void wenk_axis_close(wenk_axis *a);
// The axis's current value; 0 for null.
int wenk_axis_read(wenk_axis *a);
