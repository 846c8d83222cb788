// The view's hooks into the scene, the track load and the simulation.
#include "sim/sim.h"
#include "terrain/track.h"
#include "view/flare.h"
#include "view/loading.h"
#include "view/riderdraw.h"
#include "view/view.h"

void view_install_hooks(void)
{
    scene_hook.draw_rider = riderdraw_scene_hook;
    scene_hook.draw_flares = flare_draw_all;
    scene_hook.loading_screen = scene_draw_loading_screen;
    track_hook.loading_screen = scene_draw_loading_screen;
    sim_hook.foot_targets = riderdraw_sim_foot_targets;
}
