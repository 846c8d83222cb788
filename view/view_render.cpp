// The frame's 3D view by camera mode.
#include <GL/gl.h>

#include "sim/rider.h"
#include "sim/world_tick.h"
#include "view/view.h"

namespace {

rider *viewed_rider(int slot)
{
    // Checked before indexing, since -1 means no viewed slot. A null result has to be handled by
    // the caller as well.
    if (slot < 0 || slot >= TRACK_SLOTS)
        return nullptr;
    return world_state.slot_riders[slot];
}

void title_view(void)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The hook is optional; view_install_hooks sets it, and without it the title is a cleared
    // black frame.
    if (scene_hook.loading_screen)
        scene_hook.loading_screen("");
}

} // namespace

int view_render(const view_request *v)
{
    // Size and projection are set before the switch because the camera calls render at once. They
    // are updated even when 0 is returned.
    current_view.window_width = v->width;
    current_view.window_height = v->height;
    scene_set_projection((float)v->width, (float)v->height);
    rider *r = viewed_rider(v->viewed_slot);
    switch (v->camera_mode) {
    case VIEW_CAMERA_RIDER:
        if (!r)
            return 0;
        camera_first_person_view(r->rider_bodies[RIDER_TORSO], v->viewed_slot);
        return 1;
    case VIEW_CAMERA_ORBIT:
        if (!r)
            return 0;
        camera_orbit_view(r, v->viewed_local, v->orbit_yaw, v->orbit_distance, v->orbit_height,
                          v->chase_centre);
        return 1;
    case VIEW_CAMERA_TRACKSIDE: camera_trackside_view(&view_trackside); return 1;
    case VIEW_CAMERA_TITLE: title_view(); return 1;
    // The editor mode and unknown numbers end here with nothing drawn.
    default: return 0;
    }
}
