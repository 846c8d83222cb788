// The OpenGL window and its frames: begin refuses while the window cannot
// be drawn or is busy, and otherwise holds the window-state lock until end
// has swapped the buffers.
#include "platform/wenk_log.h"
#include "platform/wenk_mutex.h"
#include "platform/wenk_private.h"

#include <stdlib.h>

wenk_window *wenk_gl_open(const char *title, int width, int height, int flags, int alpha_bits,
                          int depth_bits, int stencil_bits, int accum_bits)
{
    wenk_gl_request req;
    req.colour_bits = (flags & 0xff) == 32 ? 24 : (flags & 0xff);
    req.alpha_bits = alpha_bits;
    req.depth_bits = depth_bits;
    req.stencil_bits = stencil_bits;
    req.accum_bits = accum_bits;
    wenk_window *w = wenk_window_open_gl(title, width, height, flags, &req);
    if (!w)
        return nullptr;
    wenk_log("Choosing pixel format\n");
    wenk_log("Setting pixel format %d\n", w->gl->pixel_format);
    wenk_log("Creating OpenGL context\n");
    if (!wenk_backend_gl_create(w)) {
        wenk_error("Couldn't create OpenGL context\n");
        wenk_gl_close(w);
        return nullptr;
    }
    return w;
}

void wenk_gl_close(wenk_window *w)
{
    if (!w)
        return;
    if (w->gl && w->gl->context) {
        wenk_log("Deleting OpenGL context\n");
        wenk_backend_gl_delete(w);
    }
    wenk_close_window(w);
}

// The window's states are the window thread's to change; here they are only
// read, under the lock that the frame then keeps.
wenk_frame *wenk_begin_frame(wenk_window *w)
{
    if (!w || !w->gl || !w->gl->context)
        return nullptr;
    // The drawable's own size is the window thread's to ask; a message
    // thread keeps the stored size current itself.
    if (!(wenk_window_mode(w) & WENK_MODE_THREAD))
        wenk_window_sync_size(w);
    wenk_mutex_lock(w->state_lock);
    if (w->hidden || w->minimised) {
        wenk_mutex_unlock(w->state_lock);
        if (!w->no_frame_logged) // only the first of a run of refusals
            wenk_log("No frame: the window is minimised or not shown yet\n");
        w->no_frame_logged = 1;
        return nullptr;
    }
    w->no_frame_logged = 0;
    if (w->busy) {
        wenk_mutex_unlock(w->state_lock);
        return nullptr;
    }
    int width = w->width, height = w->height;
    w->frame.pixels = nullptr;
    w->frame.width = width;
    w->frame.height = height;
    w->frame.pitch = 0;
    w->frame.reserved = 0;
    return &w->frame;
}

int wenk_end_frame(wenk_window *w)
{
    int ok = 0;
    if (w->gl && w->gl->context) {
        wenk_backend_swap(w);
        ok = 1;
    }
    wenk_mutex_unlock(w->state_lock);
    return ok;
}
