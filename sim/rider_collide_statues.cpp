// A rider's per-tick collisions with the ground and the statues near him.
#include <math.h>

#include "sim/rider_private.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/statue_grid.h"
#include "terrain/track.h"

// Ground first, then the nearby statues. The result is nonzero for either kind of contact.
int statue_collide_rider(rider *r)
{
    int hits = rider_collide_terrain(r, current_terrain);
    float p[3];
    float reach = rider_reach(r, p);
    int count;
    const int *list = statue_grid_query(p[0], p[2], 6, &count);
    static const float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < count; k++) {
        statue *s = (statue *)util_array_at(&current_track.statues, list[k]);
        if (!s || !s->shp)
            continue;
        float at[3] = {s->x, s->y, s->z};
        // rider_reach has filled p and reach, so distant statues are dropped before the costly
        // shape test.
        if (!rider_reach_may_touch(p, reach, at, s->shp->bound_radius))
            continue;
        // Viewer-facing cut-outs collide upright and unturned.
        const float *rot = s->facing != 0 ? upright : s->orientation;
        // The null body makes the statue immovable, so the torso's own speed decides about a
        // crash.
        if (rider_collide_shape(r, s->shp, nullptr, at, rot)) {
            // Only statues really touched get the tick stamp.
            s->contact_tick = sim_state.tick;
            hits = 1;
        }
    }
    return hits;
}
