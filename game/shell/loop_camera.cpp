// Camera mode rules and the choice of the viewed rider among the standings.
#include "game/shell/loop_camera.h"

#include "view/view.h"

// Later rules override earlier ones, so their order matters: with neither a track nor a viewed
// rider, the mode first becomes trackside and then title.
int camera_choose(int mode, int track_loaded, int have_viewed, int viewed_local)
{
    if (track_loaded && mode == VIEW_CAMERA_TITLE)
        mode = VIEW_CAMERA_RIDER;
    if (viewed_local && mode != VIEW_CAMERA_EDITOR &&
        (mode == VIEW_CAMERA_TRACKSIDE || mode == VIEW_CAMERA_TITLE))
        mode = VIEW_CAMERA_RIDER;
    if (!have_viewed)
        mode = VIEW_CAMERA_TRACKSIDE;
    if (!track_loaded)
        mode = VIEW_CAMERA_TITLE;
    return mode;
}

int camera_cycle(int mode, int editor)
{
    switch (mode) {
    case VIEW_CAMERA_RIDER: return editor ? VIEW_CAMERA_EDITOR : VIEW_CAMERA_ORBIT;
    case VIEW_CAMERA_EDITOR: return VIEW_CAMERA_ORBIT;
    case VIEW_CAMERA_ORBIT: return VIEW_CAMERA_TRACKSIDE;
    case VIEW_CAMERA_TRACKSIDE: return VIEW_CAMERA_RIDER;
    default: return mode;
    }
}

int standings_neighbour(int i, int count, int dir)
{
    if (count <= 0)
        return -1;
    // The ends clamp instead of wrapping. With count 5 and i = 5 for an unlisted rider, previous
    // gives 4 and next gives 6, cut to 4, so both reach the last entry.
    int j = dir < 0 ? i - 1 : i + 1;
    if (j < 0)
        j = 0;
    if (j > count - 1)
        j = count - 1;
    return j;
}
