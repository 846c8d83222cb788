// The loop's own values and their start-up defaults.
#include "game/shell/loop.h"

#include <string.h>

#include "view/view.h"

void loop_state_defaults(loop_state *s)
{
    memset(s, 0, sizeof *s);
    s->camera_mode = VIEW_CAMERA_RIDER;
    s->hud_on = 1;
    s->pause_text_on = 1;
    s->colour_depth = 16;
    s->orbit_distance = 10;
    s->orbit_height = 5;
    s->chase_centre[1] = 2.52f;
    s->chase_centre[2] = 0.52f;
}
