// The window's life: open and close with their log lines, the client size,
// display-mode switches applied between frames, and the locked event queue.
#include "platform/wenk_clock.h"
#include "platform/wenk_device.h"
#include "platform/wenk_log.h"
#include "platform/wenk_private.h"

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

static int g_options_read = 0;
static int g_option_fullscreen = 0;
static int g_option_threaded = 0;

static void window_read_options(void) {
  if (g_options_read)
    return;
  g_options_read = 1;
  g_option_fullscreen = wenk_option_bool("fullscreen", 0);
  g_option_threaded = wenk_option_bool("threaded", 0);
  wenk_log("Options:\n");
  wenk_log("%10s [%s]\n", "threaded:", g_option_threaded ? "yes" : "no");
  if (g_option_threaded)
    wenk_log("The window system is driven from the opening thread; no message thread\n");
}

// The desktop size, 640 x 480 when it cannot be read.
static void desktop_size(int *width, int *height) {
  wenk_display_mode m;
  if (!wenk_backend_desktop_mode(&m)) {
    m.width = 640;
    m.height = 480;
  }
  *width = m.width;
  *height = m.height;
}

// Enters full screen at the listed mode closest above width x height (the
// desktop size when none fits or either is 0); 1 on success.
static int window_enter_fullscreen(wenk_window *w, int width, int height) {
  int dw, dh;
  desktop_size(&dw, &dh);
  wenk_display_mode chosen = {dw, dh, 0};
  if (!(width && height && wenk_choose_mode(wenk_list_modes(), width, height, &chosen))) {
    chosen.width = dw;
    chosen.height = dh;
  }
  w->fullscreen_width = chosen.width;
  w->fullscreen_height = chosen.height;
  int ok = wenk_backend_set_fullscreen(w, 1, chosen.width, chosen.height);
  if (ok)
    w->mode_flags |= WENK_MODE_FULLSCREEN;
  return ok;
}

static void window_set_busy(wenk_window *w, int busy) {
  wenk_mutex_lock(w->state_lock);
  w->busy = busy;
  wenk_mutex_unlock(w->state_lock);
}

// A requested mode switch, done between frames: busy while it runs.
static void window_apply_mode(wenk_window *w) {
  if (!w->pending_mode)
    return;
  w->pending_mode = 0;
  window_set_busy(w, 1);
  if (w->pending_flags & WENK_WINDOW_FULLSCREEN) {
    window_enter_fullscreen(w, w->pending_width, w->pending_height);
  } else {
    w->mode_flags &= ~WENK_MODE_FULLSCREEN;
    wenk_backend_set_fullscreen(w, 0, 0, 0);
    if (w->mode_flags & WENK_MODE_SIZEABLE)
      wenk_backend_set_windowed_size(w, w->pending_width, w->pending_height);
  }
  window_set_busy(w, 0);
}

static void window_destroy(wenk_window *w) {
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

static int window_create(wenk_window *w, const wenk_gl_request *gl) {
  w->window_thread = (unsigned long)pthread_self();
  if (w->width == 0 || w->height == 0)
    desktop_size(&w->width, &w->height);
  wenk_log("Creating window\n");
  if (!wenk_backend_start() || !wenk_backend_create(w, gl)) {
    wenk_error("Can't create window!\n");
    return 0;
  }
  w->state_lock = wenk_mutex_create();
  w->queue_lock = wenk_mutex_create();
  if (!w->state_lock || !w->queue_lock) {
    wenk_error("Can't create window locks\n");
    return 0;
  }
  if (w->mode_flags & WENK_MODE_FULLSCREEN) {
    w->mode_flags &= ~WENK_MODE_FULLSCREEN;
    window_enter_fullscreen(w, w->width, w->height);
  }
  return 1;
}

// Opens the window; gl non-null asks for a GL-capable one.
static wenk_window *window_open(const char *title, int width, int height, int flags,
                                const wenk_gl_request *gl) {
  size_t title_len = strlen(title);
  wenk_window *w = (wenk_window *)calloc(1, sizeof *w + title_len + 1);
  if (!w)
    return nullptr;
  w->title = (char *)(w + 1);
  memcpy(w->title, title, title_len + 1);
  wenk_list_modes();
  window_read_options();
  w->width = width;
  w->height = height;
  w->colour_bits = flags & 0xff;
  w->mode_flags = WENK_MODE_ALWAYS;
  if (!(flags & WENK_WINDOW_FIXED_SIZE))
    w->mode_flags |= WENK_MODE_SIZEABLE;
  if (flags & WENK_WINDOW_FULLSCREEN)
    w->mode_flags |= WENK_MODE_FULLSCREEN;
  w->main_thread = (unsigned long)pthread_self();
  if (!window_create(w, gl)) {
    window_destroy(w);
    free(w);
    return nullptr;
  }
  wenk_backend_devices_open(w);
  wenk_alias_add("cursor-left", "Mouse Left");
  wenk_alias_add("cursor-middle", "Mouse Middle");
  wenk_alias_add("cursor-right", "Mouse Right");
  return w;
}

wenk_window *wenk_open_window(const char *title, int width, int height, int flags) {
  return window_open(title, width, height, flags, nullptr);
}

wenk_window *wenk_window_open_gl(const char *title, int width, int height, int flags,
                                 const wenk_gl_request *gl) {
  return window_open(title, width, height, flags, gl);
}

void wenk_close_window(wenk_window *w) {
  if (!w)
    return;
  w->close_flag = 1;
  window_destroy(w);
  free(w);
}

int wenk_request_mode(wenk_window *w, int width, int height, int flags) {
  w->pending_width = width;
  w->pending_height = height;
  w->pending_flags = flags;
  w->pending_mode = 1;
  return 1;
}

void wenk_window_set_size(wenk_window *w, int width, int height) {
  if (!w->gl)
    return;
  wenk_mutex_lock(w->state_lock);
  w->width = width;
  w->height = height;
  wenk_mutex_unlock(w->state_lock);
  wenk_log("WM_SIZE message %dx%d\n", width, height);
}

int wenk_window_push(wenk_window *w, int code, int down, unsigned s, unsigned us) {
  wenk_mutex_lock(w->queue_lock);
  int ok = wenk_event_ring_push(&w->events, code, down, s, us);
  wenk_mutex_unlock(w->queue_lock);
  return ok;
}

void wenk_window_push_close(wenk_window *w) {
  int s = 0, us = 0;
  wenk_time(&s, &us);
  w->close_pending = !wenk_window_push(w, WENK_EVENT_CLOSE, 1, (unsigned)s, (unsigned)us);
}

void wenk_pump_messages(wenk_window *w) {
  if (!w || w->close_flag)
    return;
  if (w->close_pending)
    wenk_window_push_close(w);
  wenk_backend_pump(w);
  window_apply_mode(w);
}

// Takes one event: pump, pop under the lock, else poll the devices and try
// once more. before selects the stamp limit (s, us).
static int next_event(wenk_window *w, int *code, int *down, unsigned *s, unsigned *us,
                      int before) {
  unsigned limit_s = before ? *s : 0, limit_us = before ? *us : 0;
  wenk_pump_messages(w);
  for (int attempt = 0; attempt < 2; attempt++) {
    if (attempt)
      wenk_poll_devices(w->devices);
    wenk_mutex_lock(w->queue_lock);
    int ok = before ? wenk_event_ring_pop_before(&w->events, code, down, limit_s, limit_us)
                    : wenk_event_ring_pop_timed(&w->events, code, down, s, us);
    wenk_mutex_unlock(w->queue_lock);
    if (ok)
      return 1;
  }
  return 0;
}

int wenk_next_event(wenk_window *w, int *code, int *down) {
  return next_event(w, code, down, nullptr, nullptr, 0);
}

int wenk_next_event_timed(wenk_window *w, int *code, int *down, unsigned *s, unsigned *us) {
  return next_event(w, code, down, s, us, 0);
}

int wenk_next_event_before(wenk_window *w, int *code, int *down, unsigned s, unsigned us) {
  return next_event(w, code, down, &s, &us, 1);
}
