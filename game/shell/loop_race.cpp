// The frame loop's side of the race: the first race of start-up, the local
// rider's controls, the shell keys that move the view, and
// the warp restart.
#include "game/shell/loop_race.h"

#include <string.h>

#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/rules/setup.h"
#include "game/shell/loop_camera.h"
#include "game/shell/loop_drive.h"
#include "game/shell/shell_run.h"
#include "net/net.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "view/view.h"

static loop_drive drive_state;

// A demo given on the command line: its header names the track of the
// first race; race set-up opens it again to play it.
static int open_demo_argument(const char *name)
{
    if (!name)
        return 0;
    demo_choose(name);
    if (!demo_playback_open()) {
        demo_choose(0); // forgotten: a later time trial races its own ghost
        return 0;
    }
    const demo_header *h = demo_playback_header();
    if (h && h->track)
        shell_opts.start_track = h->track;
    demo_playback_close();
    return 1;
}

void loop_race_start(const char *demo_arg)
{
    net_init();
    net_set_fake((int)(shell_opts.fake_lag * 1000 + 0.5), shell_opts.fake_loss);
    if (shell_opts.connect_target)
        net_connect(shell_opts.connect_target, shell_opts.password);
    int have_demo = open_demo_argument(demo_arg);
    int *kinds = shell.gate_kinds;
    for (int i = 0; i < TRACK_SLOTS; i++) {
        world_set_slot(i, nullptr, WORLD_KIND_REPLAY);
        kinds[i] = GATE_EMPTY;
    }
    race_standings_count = 0;
    if (!have_demo)
        kinds[0] = GATE_ROBOT; // one robot on the first gate
    if (!shell_opts.start_track)
        return;
    shell_opts.start_track = 0;
    race_reset(kinds, have_demo, 0, 0, 1000, cfg_skill.index);
}

static view_controls controls_for_view(const control_channel *ch)
{
    view_controls k;
    k.steer = ch->value[CHANNEL_STEER];
    k.throttle = ch->value[CHANNEL_THROTTLE];
    k.front_brake = ch->value[CHANNEL_FRONT_BRAKE];
    k.shift = ch->value[CHANNEL_SHIFT];
    k.dab = ch->value[CHANNEL_DAB];
    k.paused = shell.loop.paused;
    return k;
}

void loop_race_ride(void)
{
    int local;
    rider *r = race_viewed_rider(&local);
    const control_channel *ch = &shell.channels;
    if (local && race.time_trial && ch->value[CHANNEL_BACK_UP] > 0.5f &&
        cfg_time_trial_abort.index == 1)
        race_respawn_player();
    r = race_viewed_rider(&local);
    if (r && local)
        loop_drive_rider(r, ch, &drive_state, setup_reverse_steering.index == 1,
                         setup_sticky_dab.index == 1);
    if (local)
        return;
    view_controls k = controls_for_view(ch);
    if (shell.loop.camera_mode == VIEW_CAMERA_ORBIT)
        camera_orbit_keys(&k, &shell.loop.orbit_yaw, &shell.loop.orbit_distance,
                          &shell.loop.orbit_height);
    else if (shell.loop.camera_mode == VIEW_CAMERA_TRACKSIDE)
        camera_trackside_keys(&view_trackside, &k, r);
}

void loop_race_neighbour(int dir)
{
    int local;
    race_viewed_rider(&local);
    if (local && !(world_state.online && world_state.own_start_gate == TRACK_NO_SLOT) && !cfg_spy)
        return;
    int i = 0;
    while (i < race_standings_count && race_standings[i].slot != race.viewed_slot)
        i++;
    int j = standings_neighbour(i, race_standings_count, dir);
    if (j >= 0)
        race.viewed_slot = race_standings[j].slot;
}

// The leader's completed laps (standings entry 0), from his gates.
static int leader_laps(void)
{
    if (race_standings_count <= 0)
        return 0;
    rider *r = world_state.slot_riders[race_standings[0].slot];
    return r ? timing_laps_completed(r) : 0;
}

void loop_race_warp_restart(void)
{
    if (!shell.loop.warp || shell.loop.camera_mode == VIEW_CAMERA_TITLE || !race.loaded ||
        leader_laps() < race.final_lap)
        return;
    race_rotate_lineup(shell.gate_kinds, TRACK_SLOTS, 1);
    race_reset(shell.gate_kinds, 0, cfg_record.index, (int)(cfg_minutes.value * 60 / LOOP_STEP),
               (int)cfg_laps.value, cfg_skill.index);
}

// Riders stood on ground the editor raised are lifted clear of it; the
// tries are bounded so a rider sunk into a cliff cannot hang the loop.
void loop_race_leave_editor(void)
{
    terrain_lod_finish(current_terrain);
    for (int i = 0; i < TRACK_SLOTS; i++) {
        rider *r = world_state.slot_riders[i];
        if (!r)
            continue;
        rider_translate(r, 0, 1.0f / 8, 0);
        for (int n = 0; n < RACE_LIFT_TRIES && rider_collide_terrain(r, current_terrain); n++) {
            rider_translate(r, 0, 1.0f / 4, 0);
            dJointGroupEmpty(sim_state.contact_group);
        }
        rider_translate(r, 0, -1.0f / 8, 0);
    }
    dJointGroupEmpty(sim_state.contact_group);
}
