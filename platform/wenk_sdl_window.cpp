// The window system back end over SDL2 video: window, GL context, display
// modes and the event pump. SDL's video and events are driven from one
// thread at a time: the window's thread (the opening thread, or the message
// thread with the option "threaded"), apart from the start-up before that
// thread exists and the GL context, which is made, used and swapped on the
// drawing thread. SDL's X11 back end makes Xlib safe for that.
#include "platform/wenk_log.h"
#include "platform/wenk_sdl.h"

#include <SDL_syswm.h>

// Carries out the window layer's requests with SDL calls and turns SDL's events into calls on the
// window. wenk_backend_start brings up video once, then wenk_backend_create stores the SDL window
// in w->handle, from which the later calls get it back. A GL window gets its attributes before it
// is created and its context afterwards, through wenk_backend_gl_create. wenk_backend_pump drains
// SDL's queue, sending window events to window_event and the remaining input to
// wenk_sdl_input_event. Calls that can fail return 0, and the ones that start video or create
// something also log SDL's reason.
static SDL_Window *sdl_window(wenk_window *w) { return (SDL_Window *)w->handle; }

int wenk_backend_start(void)
{
    // Both outcomes are remembered: a failed start is not tried again, and later calls return 0
    // without logging a second time.
    static int started = 0, failed = 0;
    if (started)
        return 1;
    if (failed)
        return 0;
    // The close box gives one close event, not a second one for the last
    // window closing; losing the focus in full screen is handled by the
    // window's own rule.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        wenk_log("Can't start video: %s\n", SDL_GetError());
        failed = 1;
        return 0;
    }
    started = 1;
    return 1;
}

// The result is always 1, so that callers can return it directly as their own success.
static int mode_from_sdl(const SDL_DisplayMode *m, wenk_display_mode *out)
{
    out->width = m->w;
    out->height = m->h;
    // These are the bits that carry colour, not the storage size: a format with 8 bits each for
    // red, green and blue and 8 unused bits counts as 24.
    out->bits = (int)SDL_BITSPERPIXEL(m->format);
    return 1;
}

int wenk_backend_desktop_mode(wenk_display_mode *out)
{
    SDL_DisplayMode m;
    // wenk_window_create asks for the desktop size ahead of its own call to wenk_backend_start, so
    // video may not be running yet. 0 then makes it fall back to a default size.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 0;
    return mode_from_sdl(&m, out);
}

int wenk_backend_desktop_hz(void)
{
    SDL_DisplayMode m;
    // 0 stands for a failed query, and is also what SDL reports for an unspecified refresh rate.
    return SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.refresh_rate : 0;
}

int wenk_backend_mode_count(void)
{
    int n = SDL_GetNumDisplayModes(0);
    // SDL reports errors as a negative count, which becomes an empty list here.
    return n > 0 ? n : 0;
}

int wenk_backend_mode(int i, wenk_display_mode *out, int *hz)
{
    SDL_DisplayMode m;
    // On failure neither out nor hz is written.
    if (SDL_GetDisplayMode(0, i, &m) != 0)
        return 0;
    *hz = m.refresh_rate;
    return mode_from_sdl(&m, out);
}

// Colour bits as red, green, blue sizes.
static void colour_sizes(int bits, int *r, int *g, int *b)
{
    *r = *g = *b = 8;
    // 16 bits split as 5+6+5 and 8 bits as 3+3+2. Other depths, 0, 24 and 32 among them, keep 8
    // per colour.
    if (bits == 16) {
        *r = *b = 5;
        *g = 6;
    } else if (bits == 15) {
        *r = *g = *b = 5;
    } else if (bits == 8) {
        *r = *g = 3;
        *b = 2;
    }
}

// Has to run before SDL_CreateWindow, because SDL chooses the window's pixel format from these
// attributes at that moment.
static void gl_attributes(const wenk_gl_request *gl)
{
    int r, g, b;
    colour_sizes(gl->colour_bits, &r, &g, &b);
    // The attributes are global to SDL, so the reset drops what an earlier window asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, gl->alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gl->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gl->stencil_bits);
    // The request gives the accumulation buffer's total bits, shared by four channels: 64 becomes
    // 16 each.
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, gl->accum_bits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, gl->accum_bits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, gl->accum_bits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, gl->accum_bits / 4);
}

int wenk_backend_create(wenk_window *w)
{
    Uint32 flags = 0;
    if (w->gl) {
        gl_attributes(&w->gl->request);
        flags |= SDL_WINDOW_OPENGL;
    }
    if (wenk_window_mode(w) & WENK_MODE_SIZEABLE)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window *win = SDL_CreateWindow(w->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       w->width, w->height, flags);
    // The handle stays null on this path, so wenk_window_destroy has no SDL window to destroy.
    if (!win) {
        wenk_log("The window system refused the window: %s\n", SDL_GetError());
        return 0;
    }
    w->handle = win;
    if (w->gl)
        w->gl->pixel_format = (int)SDL_GetWindowPixelFormat(win);
    // Without text input on, SDL sends no SDL_TEXTINPUT events, and typed characters other than
    // Enter, Backspace, Tab and Escape would not arrive.
    SDL_StartTextInput();
    SDL_RaiseWindow(win);
    return 1;
}

void wenk_backend_destroy(wenk_window *w)
{
    SDL_DestroyWindow(sdl_window(w));
    w->handle = nullptr;
}

// Needs a window that was created with w->gl set. The context becomes current on the calling
// thread, which must therefore be the one that draws.
int wenk_backend_gl_create(wenk_window *w)
{
    SDL_GLContext c = SDL_GL_CreateContext(sdl_window(w));
    if (!c) {
        wenk_log("The window system refused the OpenGL context: %s\n", SDL_GetError());
        return 0;
    }
    if (SDL_GL_MakeCurrent(sdl_window(w), c) != 0) {
        wenk_log("Can't make the OpenGL context current: %s\n", SDL_GetError());
        // w->gl->context hasn't been set yet, so the new context must be deleted here or it would
        // be lost.
        SDL_GL_DeleteContext(c);
        return 0;
    }
    w->gl->context = c;
    int r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0, dbl = 0;
    // The attributes are read back from the current context because the driver may give other
    // sizes than were requested. Values start at 0, which is what the log shows if a query fails.
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &a);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &dbl);
    wenk_log("OpenGL buffers: RGBA %d/%d/%d/%d, depth %d, stencil %d, %s\n", r, g, b, a, depth,
             stencil, dbl ? "double-buffered" : "single-buffered");
    return 1;
}

void wenk_backend_gl_delete(wenk_window *w)
{
    // The context is released from this thread before it is deleted.
    SDL_GL_MakeCurrent(sdl_window(w), nullptr);
    SDL_GL_DeleteContext((SDL_GLContext)w->gl->context);
    w->gl->context = nullptr;
}

// Gives the hidden and minimised states their values from the window's flags, without waiting for
// an event to report them.
void wenk_backend_read_state(wenk_window *w)
{
    Uint32 f = SDL_GetWindowFlags(sdl_window(w));
    wenk_window_set_hidden(w, !(f & SDL_WINDOW_SHOWN) || (f & SDL_WINDOW_HIDDEN));
    wenk_window_set_minimised(w, (f & SDL_WINDOW_MINIMIZED) != 0);
}

// SDL keeps the size it last asked for: a full-screen request that no window
// manager grants leaves it the mode's size while the window keeps its own.
// Under X the server knows the size the drawable really has.
static int x11_size(SDL_Window *win, int *width, int *height)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the structure, so it has to be filled in before
    // the query.
    SDL_VERSION(&info.version);
    XWindowAttributes a;
    // The subsystem is checked before the X11 members are read: a build with X11 support can still
    // run on Wayland, where those members don't apply.
    if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) {
        *width = a.width;
        *height = a.height;
        return 1;
    }
#endif
    (void)win, (void)width, (void)height;
    return 0;
}

int wenk_backend_drawable_size(wenk_window *w, int *width, int *height)
{
    int dw = 0, dh = 0;
    if (!x11_size(sdl_window(w), &dw, &dh))
        SDL_GL_GetDrawableSize(sdl_window(w), &dw, &dh);
    // An empty or unknown size returns 0 and leaves the caller's values untouched.
    if (dw <= 0 || dh <= 0)
        return 0;
    *width = dw;
    *height = dh;
    return 1;
}

void wenk_backend_swap(wenk_window *w) { SDL_GL_SwapWindow(sdl_window(w)); }

void *wenk_gl_proc(const char *name) { return SDL_GL_GetProcAddress(name); }

int wenk_backend_set_fullscreen(wenk_window *w, int on, int width, int height)
{
    SDL_Window *win = sdl_window(w);
    if (!on)
        return SDL_SetWindowFullscreen(win, 0) == 0;
    SDL_DisplayMode desk;
    // On a 1920x1080 desktop, a request for 1920x1080 takes the desktop kind of full screen, with
    // no mode switch, while 1280x720 goes on to the search for a mode.
    int is_desktop =
        SDL_GetDesktopDisplayMode(0, &desk) == 0 && desk.w == width && desk.h == height;
    if (is_desktop)
        return SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    // An unknown format and a refresh rate of 0 mean no preference. SDL returns null when the
    // available modes are all too small, and the function then gives 0.
    SDL_DisplayMode want = {SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr};
    SDL_DisplayMode got;
    // The mode must be attached to the window first, since SDL_WINDOW_FULLSCREEN switches to the
    // mode stored there.
    if (!SDL_GetClosestDisplayMode(0, &want, &got) || SDL_SetWindowDisplayMode(win, &got) != 0)
        return 0;
    return SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) == 0;
}

void wenk_backend_set_windowed_size(wenk_window *w, int width, int height)
{
    SDL_Window *win = sdl_window(w);
    // One zero is enough to replace both values, so 800x0 becomes the desktop's size, not 800
    // wide. If the desktop's size can't be read, nothing changes and the window isn't shown
    // either.
    if (width == 0 || height == 0) {
        SDL_DisplayMode desk;
        if (SDL_GetDesktopDisplayMode(0, &desk) != 0)
            return;
        width = desk.w;
        height = desk.h;
    }
    SDL_SetWindowSize(win, width, height);
    SDL_SetWindowAlwaysOnTop(win, SDL_FALSE);
    SDL_ShowWindow(win);
}

void wenk_backend_minimise(wenk_window *w) { SDL_MinimizeWindow(sdl_window(w)); }

static void window_event(wenk_window *w, const SDL_WindowEvent *e)
{
    // SDL has one queue for the whole program, so the event's window id is compared with this
    // window's.
    if (e->windowID != SDL_GetWindowID(sdl_window(w)))
        return;
    switch (e->event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The sizes in the event are used only when wenk_window_sync_size returns 0.
        if (!wenk_window_sync_size(w))
            wenk_window_resized(w, e->data1, e->data2);
        break;
    case SDL_WINDOWEVENT_MOVED: wenk_window_moved(w); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        wenk_window_activated(w, e->event == SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
        wenk_window_set_hidden(w, e->event == SDL_WINDOWEVENT_HIDDEN);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    // Restored and maximised both mean no longer minimised.
    case SDL_WINDOWEVENT_MAXIMIZED:
        wenk_window_set_minimised(w, e->event == SDL_WINDOWEVENT_MINIMIZED);
        break;
    case SDL_WINDOWEVENT_CLOSE: wenk_window_push_close(w); break;
    default: break;
    }
}

void wenk_backend_pump(wenk_window *w)
{
    SDL_Event e;
    // The loop runs until the queue is empty. Controller button events met here go to the same
    // buffers that a device poll fills.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT)
            window_event(w, &e.window);
        else if (e.type == SDL_QUIT) // SIGINT or SIGTERM (the close box is the window's)
            wenk_window_push_close(w);
        else
            wenk_sdl_input_event(w, &e);
    }
}

// With a null event pointer SDL leaves the event in the queue, so the next pump still finds it.
void wenk_backend_wait(wenk_window *, int ms) { SDL_WaitEventTimeout(nullptr, ms); }

void wenk_backend_input_start(void) { wenk_sdl_joystick_start(); }

void wenk_backend_devices_open(wenk_window *w)
{
    // The roll call may return early, for example with controllers disabled; the cursor device is
    // added in any case.
    wenk_sdl_joystick_roll_call(w);
    wenk_sdl_cursor_add(w);
}
