// What the platform tests share: reading files, runs in a child process,
// and the window's X11 handles for talking to the X server as a window
// manager or another program would. Temporary folders come from the test
// support kit.
#pragma once

#include "platform/wenk.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <functional>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


// Runs body in a child process whose exit status is body's result; -1 when
// the child died. The child starts from a reset log and option text.
inline int platform_in_child(const std::function<int()> &body)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        wenk_log_reset();
        _exit(body());
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool platform_have_display() { return getenv("DISPLAY") && getenv("DISPLAY")[0]; }

// The X11 window of w; 0 when it cannot be read.
inline unsigned long platform_x11_window(wenk_window *w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo((SDL_Window *)w->handle, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return (unsigned long)info.info.x11.window;
}

// Asks the window to close as its close box does: the window manager's
// WM_DELETE_WINDOW message, sent through a connection of our own and
// processed by the server before this returns.
inline bool platform_x11_close_box(unsigned long window)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

// Sends the window a press and then a release, each event filled by fill
// (which returns its event mask), through a connection of our own, straight
// to the window rather than through the focus; the server has processed both
// when this returns.
inline bool platform_x11_send_pair(unsigned long window,
                                   const std::function<long(Display *, XEvent *, bool)> &fill)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    bool ok = true;
    for (bool press : {true, false}) {
        XEvent ev = {};
        long mask = fill(d, &ev, press);
        ok &= XSendEvent(d, window, True, mask, &ev) != 0;
    }
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

// A click of the left button in the window; unlike keys it does not depend
// on the window's input method.
inline bool platform_x11_click(unsigned long window)
{
    return platform_x11_send_pair(window, [window](Display *d, XEvent *ev, bool press) {
        ev->xbutton.type = press ? ButtonPress : ButtonRelease;
        ev->xbutton.window = window;
        ev->xbutton.root = DefaultRootWindow(d);
        ev->xbutton.x = ev->xbutton.y = 5;
        ev->xbutton.button = Button1;
        ev->xbutton.same_screen = True;
        return press ? ButtonPressMask : ButtonReleaseMask;
    });
}

// Presses and lets go of a key in the window itself, whichever window has the
// focus: on a display shared with other tests, a key sent through the focus
// can reach a window of a test running beside this one.
inline bool platform_x11_key(unsigned long window, unsigned long keysym)
{
    return platform_x11_send_pair(window, [window, keysym](Display *d, XEvent *ev, bool press) {
        ev->xkey.type = press ? KeyPress : KeyRelease;
        ev->xkey.window = window;
        ev->xkey.root = DefaultRootWindow(d);
        ev->xkey.time = CurrentTime;
        ev->xkey.keycode = XKeysymToKeycode(d, keysym);
        ev->xkey.same_screen = True;
        return press ? KeyPressMask : KeyReleaseMask;
    });
}

// Resizes the window from outside, as the player dragging its frame does.
inline bool platform_x11_resize(unsigned long window, int width, int height)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XResizeWindow(d, window, (unsigned)width, (unsigned)height);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// The window's size as the X server has it; 1 when read.
inline bool platform_x11_size(unsigned long window, int *width, int *height)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XWindowAttributes a;
    bool ok = XGetWindowAttributes(d, window, &a) != 0;
    XCloseDisplay(d);
    *width = a.width, *height = a.height;
    return ok;
}

// Unmaps (as a window manager does when it minimises) or maps the window.
inline bool platform_x11_map(unsigned long window, bool mapped)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    if (mapped)
        XMapWindow(d, window);
    else
        XUnmapWindow(d, window);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// Runs a command line; 1 when it exited with 0.
inline bool platform_run(const std::string &command) { return system(command.c_str()) == 0; }

// --- taking events and frames from a window ---
struct seen_event {
    int code, down;
    unsigned s, us;
};

// Pumps until want events have arrived or about two seconds have passed.
inline std::vector<seen_event> platform_collect(wenk_window *w, size_t want)
{
    std::vector<seen_event> seen;
    for (int tries = 0; tries < 200 && seen.size() < want; tries++) {
        seen_event e;
        while (wenk_next_event_timed(w, &e.code, &e.down, &e.s, &e.us))
            seen.push_back(e);
        if (seen.size() < want)
            wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return seen;
}

// Pumps until the event code arrives, a press (down 1) or a release
// (everything before it included), or about two seconds have passed.
inline std::vector<seen_event> platform_collect_until(wenk_window *w, int code, int down = 1)
{
    std::vector<seen_event> seen;
    for (int tries = 0; tries < 200; tries++) {
        seen_event e;
        while (wenk_next_event_timed(w, &e.code, &e.down, &e.s, &e.us)) {
            seen.push_back(e);
            if (e.code == code && e.down == down)
                return seen;
        }
        wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return seen;
}

inline wenk_frame *platform_wait_frame(wenk_window *w)
{
    for (int tries = 0; tries < 300; tries++) {
        wenk_pump_messages(w);
        wenk_frame *f = wenk_begin_frame(w);
        if (f)
            return f;
        wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return nullptr;
}

// Pumps until begin frame gives a frame (want) or none (!want), within
// about two seconds.
inline bool platform_frame_comes(wenk_window *w, bool want)
{
    for (int tries = 0; tries < 200; tries++) {
        wenk_pump_messages(w);
        wenk_frame *f = wenk_begin_frame(w);
        if (f)
            wenk_end_frame(w);
        if ((f != nullptr) == want)
            return true;
        wenk_sleep(0, 10000, nullptr, nullptr);
    }
    return false;
}

inline int platform_count(const std::vector<seen_event> &v, int code, int down)
{
    int n = 0;
    for (auto &e : v)
        n += e.code == code && e.down == down;
    return n;
}

inline bool platform_has(const std::vector<seen_event> &v, int code, int down)
{
    return platform_count(v, code, down) > 0;
}

// Opens a GL window with WENK_OPTIONS set to options, logging to log when
// it is not empty. The options are read afresh.
inline wenk_window *platform_open_window(const std::string &options, int width, int height,
                                         int flags, const std::string &log = "")
{
    setenv("TRELVANE_NO_MESSAGE_BOX", "1", 1);
    setenv("WENK_OPTIONS", options.c_str(), 1);
    if (log.empty())
        unsetenv("WENK_LOGFILE");
    else
        setenv("WENK_LOGFILE", log.c_str(), 1);
    wenk_log_reset();
    return wenk_gl_open("wenk window test", width, height, flags, 0, 16, 0, 0);
}

// A window event as the window system would queue it for w.
inline bool platform_push_window_event(wenk_window *w, Uint8 which)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID((SDL_Window *)w->handle);
    e.window.event = which;
    return SDL_PushEvent(&e) == 1;
}

// Waits until the window has handled every event queued before this call:
// a key queued behind them has come through.
inline bool platform_events_handled(wenk_window *w)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID((SDL_Window *)w->handle);
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    if (SDL_PushEvent(&e) != 1)
        return false;
    return platform_has(platform_collect_until(w, 0x1058), 0x1058, 1);
}
