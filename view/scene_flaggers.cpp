// Flaggers: the start flagger who shows the board and walks off, the finish
// flagger's lap flags and the corner flaggers' warnings for spoiled runs.
#include <math.h>

#include "base/tex.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "view/scene.h"

namespace {

// Turns the race state (tick, standings, gates passed) into positions and textures of the
// flaggers' billboards. The start and finish flaggers change texture through a helper that also
// pauses and restarts texture animations; the corner flaggers set theirs directly. Checkpoint
// flags are scratch state, cleared and rebuilt from the standings on each update before the corner
// flaggers look at them. The update has to run before the billboards are drawn, and it leaves
// everything alone when the track has no lap counts.
billboard *billboard_at(int i) { return (billboard *)util_array_at(&current_track.billboards, i); }

// Shows texture tex on b, restarting its animation when it changes.
void show(billboard *b, unsigned int tex)
{
    // Updates repeat with the same texture, so without this return its animation would be
    // restarted each time.
    if (b->texture == tex)
        return;
    tex_anim_pause(b->texture);
    tex_anim_restart(tex, sim_state.tick);
    b->texture = tex;
}

void update_start_flagger(void)
{
    const start_flagger &s = current_track.start_flag;
    billboard *b = billboard_at(s.billboard);
    if (!b)
        return;
    float now = (float)sim_state.tick * SCENE_STEP;
    // The board time is rounded down to a whole second: shown at 12.7 s, m is 12 and the walk
    // starts at 13. With a walk_time of 4, f is 0.5 at 15 s.
    float m = floorf((float)scene_world.start_board_tick * SCENE_STEP);
    float f;
    if (s.walk_time > 0)
        f = fminf(fmaxf((now - (m + 1)) / s.walk_time, 0), 1);
    else
        f = now >= m + 1 ? 1.0f : 0.0f; // no walk: he is simply gone to B
    b->x = s.point_a[0] + f * (s.point_b[0] - s.point_a[0]);
    b->z = s.point_a[2] + f * (s.point_b[2] - s.point_a[2]);
    // The points' y values are heights above the ground, so he follows the terrain between A and
    // B.
    b->y = terrain_height_at(current_terrain, b->x, b->z) + s.point_a[1] +
           f * (s.point_b[1] - s.point_a[1]);
    int k;
    // Order matters: the test for 4 comes before the fallback to 3, so without a walk he goes
    // straight from 2 to 4.
    if (now < m + 0.1f)
        k = 0;
    else if (now < m + 0.4f)
        k = 1;
    else if (now < m + 1)
        k = 2;
    else if (now >= m + 1 + s.walk_time)
        k = 4;
    else
        k = 3;
    show(b, s.textures[k]);
}

// Laps the leader has completed, counting one gate ahead.
int leader_laps(void)
{
    if (scene_world.standings_count < 1)
        return 0;
    int slot = scene_world.standings[0];
    if (slot < 0 || slot >= TRACK_SLOTS || !world_state.slot_riders[slot])
        return 0;
    int g = world_state.slot_riders[slot]->gates_passed;
    int first = current_track.first_lap_count, normal = current_track.normal_lap_count;
    if (g + 1 < first)
        return 0;
    if (normal <= 0)
        return 1;
    // With first 10 and normal 8, g = 9 gives 1 lap and g = 17 gives (18 - 10) / 8 + 1 = 2.
    return (g + 1 - first) / normal + 1;
}

void update_finish_flagger(void)
{
    const finish_flagger &f = current_track.finish_flag;
    billboard *b = billboard_at(f.billboard);
    if (!b)
        return;
    int laps = leader_laps(), k = 0;
    // Tested from the end of the race backwards, so in a short race the last laps win over the
    // half-way flag.
    if (laps >= scene_world.final_lap)
        k = 3;
    else if (laps == scene_world.final_lap - 1)
        k = 2;
    else if (laps == scene_world.half_way_lap)
        k = 1;
    show(b, f.textures[k]);
}

// The checkpoint a rider with gates_passed i heads for, or -1.
int next_checkpoint(int i)
{
    int first = current_track.first_lap_count, normal = current_track.normal_lap_count;
    if (i < 0)
        return -1;
    if (i >= first) {
        if (normal <= 0)
            return -1;
        // Laps after the first repeat one stretch of the table: with first 10 and normal 8, gate
        // 27 becomes 10 + 17 % 8 = 11.
        i = first + (i - first) % normal;
    }
    if (i >= first + normal || i >= 2 * TRACK_MAX_LAP_ENTRIES)
        return -1;
    int c = current_track.laps[i];
    // An uncounted gate is stored with this offset added; taking it off gives the checkpoint
    // index.
    if (c >= TRACK_UNCOUNTED_GATE)
        c -= TRACK_UNCOUNTED_GATE;
    return c >= 0 && c < current_track.checkpoint_count ? c : -1;
}

void corner_flaggers(void)
{
    for (int i = 0; i < current_track.checkpoint_count; i++)
        current_track.checkpoints[i].flag = 0;
    for (int k = 0; k < scene_world.standings_count && k < TRACK_SLOTS; k++) {
        int slot = scene_world.standings[k];
        if (slot < 0 || slot >= TRACK_SLOTS)
            continue;
        const rider *r = world_state.slot_riders[slot];
        if (!r || !rider_run_spoiled(r))
            continue;
        int c = next_checkpoint(r->gates_passed);
        if (c >= 0)
            current_track.checkpoints[c].flag = 1;
    }
    for (int i = 0; i < current_track.flaggers.count; i++) {
        const flagger *f = (const flagger *)util_array_at(&current_track.flaggers, i);
        billboard *b = billboard_at(f->billboard);
        if (!b)
            continue;
        int warn = 0;
        for (int j = 0; j < 4; j++) {
            int c = f->checkpoints[j];
            if (c >= 0 && c < current_track.checkpoint_count && current_track.checkpoints[c].flag)
                warn = 1;
        }
        b->texture = warn ? f->warning_texture : f->normal_texture;
    }
}

} // namespace

void scene_update_flaggers(void)
{
    if (current_track.first_lap_count == 0 && current_track.normal_lap_count == 0)
        return;
    update_start_flagger();
    update_finish_flagger();
    corner_flaggers();
}
