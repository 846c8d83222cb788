// The window's states as its thread sees them: the busy flag around moves,
// resizes, activation changes and mode switches, the client size, whether
// the window can be seen, and full screen entered and left.
//
// Everything here runs on the window's thread. The busy flag and the size
// change under the window-state lock, which the drawing thread holds from
// the start of a frame to its end: raising busy waits for a frame in
// progress, and no frame starts while busy is up.
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_private.h"

void wenk_window_set_busy(wenk_window *w, int busy)
{
    wenk_mutex_lock(w->state_lock);
    w->busy = busy;
    wenk_mutex_unlock(w->state_lock);
}

void wenk_window_moved(wenk_window *w)
{
    wenk_window_set_busy(w, 1);
    wenk_window_set_busy(w, 0);
}

void wenk_window_resized(wenk_window *w, int width, int height)
{
    if (!w->gl)
        return;
    wenk_window_set_busy(w, 1);
    wenk_mutex_lock(w->state_lock);
    w->width = width;
    w->height = height;
    wenk_mutex_unlock(w->state_lock);
    wenk_log("WM_SIZE message %dx%d\n", width, height);
    wenk_window_set_busy(w, 0);
}

int wenk_window_sync_size(wenk_window *w)
{
    int width, height;
    if (!w->gl || !wenk_backend_drawable_size(w, &width, &height))
        return 0;
    wenk_mutex_lock(w->state_lock);
    int same = width == w->width && height == w->height;
    wenk_mutex_unlock(w->state_lock);
    if (!same)
        wenk_window_resized(w, width, height);
    return 1;
}

void wenk_window_set_hidden(wenk_window *w, int hidden)
{
    wenk_mutex_lock(w->state_lock);
    w->hidden = hidden;
    wenk_mutex_unlock(w->state_lock);
}

void wenk_window_set_minimised(wenk_window *w, int minimised)
{
    wenk_mutex_lock(w->state_lock);
    w->minimised = minimised;
    wenk_mutex_unlock(w->state_lock);
}

int wenk_window_enter_fullscreen(wenk_window *w, int width, int height)
{
    wenk_display_mode desk;
    if (!wenk_backend_desktop_mode(&desk))
        desk.width = 640, desk.height = 480;
    wenk_display_mode chosen = desk;
    if (!(width && height && wenk_choose_mode(wenk_list_modes(), width, height, &chosen)))
        chosen = desk;
    w->fullscreen_width = chosen.width;
    w->fullscreen_height = chosen.height;
    int ok = wenk_backend_set_fullscreen(w, 1, chosen.width, chosen.height);
    if (ok)
        wenk_window_mode_set(w, WENK_MODE_FULLSCREEN, 1);
    return ok;
}

// Only a full-screen window changes with the focus: it must not keep the
// display in its mode while the player works in another program.
void wenk_window_activated(wenk_window *w, int active)
{
    if (!(wenk_window_mode(w) & WENK_MODE_FULLSCREEN))
        return;
    wenk_window_set_busy(w, 1);
    if (active) {
        wenk_window_enter_fullscreen(w, w->fullscreen_width, w->fullscreen_height);
    } else {
        wenk_backend_set_fullscreen(w, 0, 0, 0);
        wenk_backend_minimise(w);
    }
    wenk_window_set_busy(w, 0);
}

void wenk_window_apply_mode(wenk_window *w)
{
    wenk_mutex_lock(w->state_lock);
    int pending = w->pending_mode, width = w->pending_width, height = w->pending_height;
    int flags = w->pending_flags;
    w->pending_mode = 0;
    wenk_mutex_unlock(w->state_lock);
    if (!pending)
        return;
    wenk_window_set_busy(w, 1);
    if (flags & WENK_WINDOW_FULLSCREEN) {
        wenk_window_enter_fullscreen(w, width, height);
    } else {
        wenk_window_mode_set(w, WENK_MODE_FULLSCREEN, 0);
        wenk_backend_set_fullscreen(w, 0, 0, 0);
        if (wenk_window_mode(w) & WENK_MODE_SIZEABLE)
            wenk_backend_set_windowed_size(w, width, height);
    }
    wenk_window_set_busy(w, 0);
}
