// The window's life: open and close with their log lines, on the opening
// thread or on the message thread, the pump on the window's thread, and the
// locked event queue.
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_private.h"

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

// Builds and tears down a window and carries its events from the back end to the caller.
// window_open allocates the structure, lets wenk_window_create run on the calling thread or on the
// message thread, and then adds the input devices. Events enter the ring through wenk_window_push
// and leave it through next_event, both under queue_lock because the two may run on different
// threads. Mode requests are merely recorded under state_lock; the pump calls
// wenk_window_apply_mode after handling the back end's events. These options are read again only
// when the options' generation changes.
static int g_options_read = 0; // the options' generation they were read in
static int g_option_fullscreen = 0;
static int g_option_threaded = 0;

// Once per run (a reset of the options starts a new one, for tests).
static void window_read_options(void)
{
    if (g_options_read == wenk_options_generation())
        return;
    g_options_read = wenk_options_generation();
    g_option_fullscreen = wenk_option_bool("fullscreen", 0);
    g_option_threaded = wenk_option_bool("threaded", 0);
    wenk_log("Options:\n");
    wenk_log("%10s [%s]\n", "threaded:", g_option_threaded ? "yes" : "no");
}

// Also clears up after a failed wenk_window_create, hence the tests for devices and handle.
// Devices are closed while the window still exists. w and w->gl are not freed here; that is left
// to the callers.
void wenk_window_destroy(wenk_window *w)
{
    wenk_mutex_close(w->state_lock);
    wenk_mutex_close(w->queue_lock);
    w->state_lock = w->queue_lock = nullptr;
    free(w->axis_names);
    w->axis_names = nullptr;
    if (w->devices) {
        wenk_log("Closing input devices\n");
        wenk_close_devices(w);
    }
    if (w->handle) {
        wenk_log("Destroying window\n");
        wenk_backend_destroy(w);
    }
    wenk_log("Window shutdown complete\n");
}

int wenk_window_create(wenk_window *w)
{
    // This is the message thread when "threaded" is on, otherwise the opening thread, which
    // window_open records separately as main_thread.
    w->window_thread = (unsigned long)pthread_self();
    // One zero replaces both sizes with the desktop's, or with 640x480 when the desktop's mode
    // can't be read.
    if (w->width == 0 || w->height == 0) {
        wenk_display_mode m;
        if (!wenk_backend_desktop_mode(&m))
            m.width = 640, m.height = 480;
        w->width = m.width;
        w->height = m.height;
    }
    wenk_log("Creating window\n");
    if (!wenk_backend_start() || !wenk_backend_create(w)) {
        wenk_error("Can't create window!\n");
        return 0;
    }
    w->state_lock = wenk_mutex_create();
    w->queue_lock = wenk_mutex_create();
    // The window, and perhaps one lock, already exist at this point. Returning 0 leaves them for
    // wenk_window_destroy, which the caller has to run.
    if (!w->state_lock || !w->queue_lock) {
        wenk_error("Can't create window locks\n");
        return 0;
    }
    // The back end has made an ordinary window, whatever the flags say. The flag is therefore
    // taken off first, and wenk_window_enter_fullscreen makes the actual change.
    if (wenk_window_mode(w) & WENK_MODE_FULLSCREEN) {
        wenk_window_mode_set(w, WENK_MODE_FULLSCREEN, 0);
        wenk_window_enter_fullscreen(w, w->width, w->height);
    }
    wenk_backend_read_state(w);
    return 1;
}

// Opens the window; gl non-null asks for a GL-capable one.
static wenk_window *window_open(const char *title, int width, int height, int flags,
                                const wenk_gl_request *gl)
{
    size_t title_len = strlen(title);
    // The structure and the title share one block, so freeing w frees both; "Demo" adds 5 bytes
    // with its terminator. The zero fill matters too: handle, devices, locks and gl start out
    // null, and the clean-up tests rely on that.
    wenk_window *w = (wenk_window *)calloc(1, sizeof *w + title_len + 1);
    if (!w)
        return nullptr;
    w->title = (char *)(w + 1);
    memcpy(w->title, title, title_len + 1);
    wenk_list_modes();
    window_read_options();
    w->width = width;
    w->height = height;
    // The low byte of flags is the colour depth: 0x120 gives 0x20, which is 32 bits.
    w->colour_bits = flags & 0xff;
    w->mode_flags = WENK_MODE_ALWAYS;
    // Windows can be resized by default, and the flag takes that away.
    if (!(flags & WENK_WINDOW_FIXED_SIZE))
        w->mode_flags |= WENK_MODE_SIZEABLE;
    if (flags & WENK_WINDOW_FULLSCREEN)
        w->mode_flags |= WENK_MODE_FULLSCREEN;
    if (g_option_threaded)
        w->mode_flags |= WENK_MODE_THREAD;
    w->main_thread = (unsigned long)pthread_self();
    if (gl) {
        w->gl = (wenk_gl *)calloc(1, sizeof *w->gl);
        if (!w->gl) {
            free(w);
            return nullptr;
        }
        // The request is copied, so the caller's structure needn't outlive this call. It affects
        // how the window is made; no context is created here.
        w->gl->request = *gl;
    }
    // The controller library starts before another thread can pump events.
    wenk_backend_input_start();
    if (wenk_window_mode(w) & WENK_MODE_THREAD) {
        if (!wenk_message_thread_start(w)) { // the thread destroyed what it made
            free(w->gl);
            free(w);
            return nullptr;
        }
    } else if (!wenk_window_create(w)) {
        // Unlike the thread's path, a failed direct creation leaves its parts behind, so they are
        // destroyed before the memory goes.
        wenk_window_destroy(w);
        free(w->gl);
        free(w);
        return nullptr;
    }
    // Must follow creation, since looking up devices takes queue_lock. It runs on the opening
    // thread even when a message thread handles the window.
    wenk_backend_devices_open(w);
    wenk_alias_add("cursor-left", "Mouse Left");
    wenk_alias_add("cursor-middle", "Mouse Middle");
    wenk_alias_add("cursor-right", "Mouse Right");
    return w;
}

wenk_window *wenk_open_window(const char *title, int width, int height, int flags)
{
    return window_open(title, width, height, flags, nullptr);
}

wenk_window *wenk_window_open_gl(const char *title, int width, int height, int flags,
                                 const wenk_gl_request *gl)
{
    return window_open(title, width, height, flags, gl);
}

int wenk_window_closing(wenk_window *w)
{
    // Read atomically because the flag may be set on one thread while another checks it.
    return __atomic_load_n(&w->close_flag, __ATOMIC_SEQ_CST);
}

void wenk_close_window(wenk_window *w)
{
    if (!w)
        return;
    if (wenk_window_mode(w) & WENK_MODE_THREAD) {
        wenk_message_thread_stop(w);
    } else {
        // Set before anything is destroyed, so that wenk_pump_messages returns early from here on.
        __atomic_store_n(&w->close_flag, 1, __ATOMIC_SEQ_CST);
        wenk_window_destroy(w);
    }
    free(w->gl);
    free(w);
}

int wenk_request_mode(wenk_window *w, int width, int height, int flags)
{
    // The four fields change under one lock, so that a reader holding it can't see half a request.
    // A second request made before the first is applied replaces it. The 1 returned means
    // recorded, not that the mode has changed.
    wenk_mutex_lock(w->state_lock);
    w->pending_width = width;
    w->pending_height = height;
    w->pending_flags = flags;
    w->pending_mode = 1;
    wenk_mutex_unlock(w->state_lock);
    return 1;
}

int wenk_window_push(wenk_window *w, int code, int down, unsigned s, unsigned us)
{
    wenk_mutex_lock(w->queue_lock);
    int ok = wenk_event_ring_push(&w->events, code, down, s, us);
    wenk_mutex_unlock(w->queue_lock);
    return ok;
}

void wenk_window_push_close(wenk_window *w)
{
    int s = 0, us = 0;
    wenk_time(&s, &us);
    // If the ring doesn't take the event, the close stays pending and wenk_window_pump tries again
    // with a fresh time, so a close request isn't lost.
    w->close_pending = !wenk_window_push(w, WENK_EVENT_CLOSE, 1, (unsigned)s, (unsigned)us);
}

void wenk_window_pump(wenk_window *w)
{
    // Retried before new events are pumped, so that the waiting close gets the first chance at any
    // room in the ring.
    if (w->close_pending)
        wenk_window_push_close(w);
    wenk_backend_pump(w);
    wenk_window_apply_mode(w);
}

// With a message thread the window's events are handled there all the
// time; the caller only gives it a chance to run.
void wenk_pump_messages(wenk_window *w)
{
    if (!w || wenk_window_closing(w))
        return;
    if (wenk_window_mode(w) & WENK_MODE_THREAD)
        sched_yield();
    else
        wenk_window_pump(w);
}

// Takes one event: pump, pop under the lock, else poll the devices and try
// once more. before selects the stamp limit (s, us).
static int next_event(wenk_window *w, int *code, int *down, unsigned *s, unsigned *us, int before)
{
    // With before set, s and us are input and are copied here; without it they may be null, as
    // from wenk_next_event, and must not be read.
    unsigned limit_s = before ? *s : 0, limit_us = before ? *us : 0;
    wenk_pump_messages(w);
    for (int attempt = 0; attempt < 2; attempt++) {
        // Devices are polled only when the first pop finds nothing, since polling can put buffered
        // button changes into the ring. If the second pop fails too, the result is 0.
        if (attempt)
            wenk_poll_devices(w->devices);
        wenk_mutex_lock(w->queue_lock);
        // The pop with a limit doesn't hand back the event's time, so s and us keep the limit.
        int ok = before ? wenk_event_ring_pop_before(&w->events, code, down, limit_s, limit_us)
                        : wenk_event_ring_pop_timed(&w->events, code, down, s, us);
        wenk_mutex_unlock(w->queue_lock);
        if (ok)
            return 1;
    }
    return 0;
}

int wenk_next_event(wenk_window *w, int *code, int *down)
{
    return next_event(w, code, down, nullptr, nullptr, 0);
}

int wenk_next_event_timed(wenk_window *w, int *code, int *down, unsigned *s, unsigned *us)
{
    return next_event(w, code, down, s, us, 0);
}

int wenk_next_event_before(wenk_window *w, int *code, int *down, unsigned s, unsigned us)
{
    // These are the addresses of this function's own copies, so the caller's limit stays as it
    // was.
    return next_event(w, code, down, &s, &us, 1);
}
