// Where the command line's values and the settings reach the modules that
// read them: once after start-up has read both, and every frame for the
// settings the view reads at once.
#include "game/shell/shell_run.h"

#include "base/model.h"
#include "base/tex.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "game/rules/setup.h"
#include "net/net.h"
#include "sim/roost.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/track.h"
#include "view/flare.h"
#include "view/hud.h"
#include "view/scene.h"

void shell_apply_options(void)
{
    terrain_config.ground_texture_size = shell_opts.ground_texture_size;
    terrain_config.error_scale = shell_opts.terrain_error_scale;
    terrain_novertexarrays = shell_opts.no_vertex_arrays;
    terrain_first_ring_level = shell_opts.ground_ring_level;
    track_render_texture = cfg_render_texture.index + 1;
    roost_config.percentage = shell_opts.roost_percentage;
    roost_config.erosion = shell_opts.erosion;
    model_set_draw_options(shell_opts.no_vertex_arrays, shell_opts.lod_scale, shell_opts.lod_bias);
    tex_set_detail(shell_opts.texture_level);
    race_practice = shell_opts.practice;
}

static void shell_hud_standings(hud_standing *out, const standings_entry *in, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = {in[i].slot, in[i].gates, in[i].tick};
}

// The connection as the HUD shows it: the own slot's ping, the server's
// tick as seen here and the rider-info name of a viewed remote rider.
static void shell_hud_network(hud_race *h)
{
    int own = net_conn.own_slot, viewed = race.viewed_slot;
    h->ping_ticks = own >= 0 && own < TRACK_SLOTS ? net_rider_info[own].ping : 0;
    h->server_tick_estimate = net_conn.estimate;
    int remote = net_conn.socket >= 0 && viewed >= 0 && viewed < TRACK_SLOTS && viewed != own;
    h->viewed_name = remote && net_rider_info[viewed].name && net_rider_info[viewed].name[0]
                         ? net_rider_info[viewed].name
                         : 0;
}

// The race as the HUD shows it, with the HUD's own switches.
static void shell_hud_settings(void)
{
    hud_race *h = &hud_world;
    h->standings_count = race_standings_count < TRACK_SLOTS ? race_standings_count : TRACK_SLOTS;
    shell_hud_standings(h->standings, race_standings, h->standings_count);
    h->results_count = race_results_count < TRACK_SLOTS ? race_results_count : TRACK_SLOTS;
    shell_hud_standings(h->results, race_results, h->results_count);
    h->results_final = race.results_final;
    h->length_ticks = race.length;
    h->laps = race.laps;
    // A series race is announced by its event's name, any other by the track's.
    const char *event = series_entered_event_name();
    h->title = !race.loaded ? 0 : event ? event : race.track_long_name;
    h->tach = shell.hud_tach;
    h->shifter = shell.hud_shifter;
    h->pitboard = shell.hud_pitboard;
    h->map = current_track.map_texture;
    h->draw_fps = cfg_draw_fps;
    h->draw_time = cfg_draw_time;
    h->draw_ping = cfg_draw_ping;
    h->render_stats = shell_opts.draw_render_stats;
    h->lean_indicator = setup_lean_indicator.index == 1;
    h->frame_time_max = &shell.frame_time_max;
    h->frame_time_min = &shell.frame_time_min;
    shell_hud_network(h);
}

void shell_view_settings(void)
{
    shell_hud_settings();
    scene_settings *s = &scene_config;
    s->fov = cfg_fov.value;
    s->first_person_height = (float)cfg_first_person_height.value;
    s->first_person_angle = (float)cfg_first_person_angle.value;
    s->hide_rider = cfg_hide_rider.index == 1;
    s->ghost_fade_distance = (float)cfg_ghost_fade_distance.value;
    s->billboard_lookahead = cfg_billboard_optimize_lookahead;
    s->fugly = shell_opts.flat_shading;
    s->debug_level = shell_opts.verbose;
    s->model_detail = (float)cfg_model_detail.value;
    s->lod_bias = shell_opts.lod_bias;
    s->lod_scale = shell_opts.lod_scale;
    s->rigid_camera = cfg_rigid_camera.index == 1;
    s->print_orientation = shell_opts.print_orientation;
    s->record_video = shell.loop.record_video;
    flare_enabled = cfg_lens_flare.index == 1;
    scene_race *w = &scene_world;
    w->start_board_tick = race.start_board_tick;
    w->half_way_lap = race.half_way_lap;
    w->final_lap = race.final_lap;
    w->standings_count = race_standings_count < TRACK_SLOTS ? race_standings_count : TRACK_SLOTS;
    for (int i = 0; i < w->standings_count; i++)
        w->standings[i] = race_standings[i].slot;
}
