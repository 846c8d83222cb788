// Race set-up: the line-up, the track, and the riders on their gates.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/model.h"
#include "base/mt.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "base/util_string.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/rules/setup.h"
#include "game/rules/skin.h"
#include "net/net.h"
#include "platform/wenk_log.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/roost.h"
#include "sim/sim.h"
#include "sim/starting_gate.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

// Builds a race out of a list of gate kinds, after taking the previous one down. race_reset is the
// path through it: it frees the old riders, finds and loads the track, settles the gate kinds,
// then walks the slots upwards, where choose_rider picks the names and create_slot_rider makes and
// places the rider. The walk's order matters, because it uses up race.lineup_next and
// demo_riders_left as it goes. finish_setup comes last, since its standings and viewed slot depend
// on the riders already in world_state.
race_state race = {
    RACE_START_BOARD_TICK, 0, 0, RACE_NOT_FIXED, RACE_NOT_FIXED, 0, 0, 0, 0, "", "", 0, {}, 0, 0};
rider_slots race_slots;
race_hooks race_hook;

void race_set_hooks(const race_hooks *h) { race_hook = h ? *h : race_hooks{}; }
int race_practice;

namespace {

void progress(const char *message)
{
    if (race_hook.progress)
        race_hook.progress(message);
}

// A cyclic shuffle of the roster rows from the generator seeded with the
// previous race's last tick, so a race repeats from its seed.
int roster_size(void)
{
    int n = race_hook.roster ? race_hook.roster_count : 0;
    return n > RACE_LINEUP ? RACE_LINEUP : n;
}

void shuffle_lineup(void)
{
    int n = roster_size();
    for (int i = 0; i < RACE_LINEUP; i++)
        race.lineup[i] = i;
    // Has to run before race_reset sets the tick back to 0, or the seed would be the same for each
    // race.
    mt_seed((uint32_t)sim_state.tick);
    for (int j = n - 1; j >= 1; j--) {
        // k is drawn below j, not up to it, so with two or more rows no row keeps its own place.
        // With 3 rows, j = 2 swaps with 0 or 1, then j = 1 swaps with 0.
        int k = (int)((mt_next() >> 16) % (uint32_t)j);
        int t = race.lineup[j];
        race.lineup[j] = race.lineup[k];
        race.lineup[k] = t;
    }
    race.lineup_next = 0;
}

const race_roster_row *roster_row(int position) { return &race_hook.roster[race.lineup[position]]; }

int row_has_bike(const race_roster_row *row, const char *part)
{
    return row->bike && strstr(row->bike, part);
}

int row_has_number(const race_roster_row *row, const char *number)
{
    return row->number && !strcmp(row->number, number);
}

// Swaps the last line-up row (searching backwards) that matches into the
// next position.
void pull_forward(int (*match)(const race_roster_row *, const char *), const char *what)
{
    int x = race.lineup_next;
    // Stops above x: rows before x are already used, and a match at x itself is in place. Without
    // a match the line-up stays as it is and the next row rides anyway.
    for (int i = roster_size() - 1; i > x; i--)
        if (match(roster_row(i), what)) {
            int t = race.lineup[i];
            race.lineup[i] = race.lineup[x];
            race.lineup[x] = t;
            return;
        }
}

// A track named by outside input (a demo) must be one of the track list.
int track_allowed(const char *folder)
{
    if (!folder || !track_folder_ok(folder))
        return 0;
    char name[RACE_TRACK_NAME];
    if (track_hook.track_long_name)
        return track_hook.track_long_name(folder, name, sizeof name);
    return !race_hook.track_index || race_hook.track_index(folder) >= 0;
}

int load_track(const char *name)
{
    int same = race.loaded && !strcmp(race.track_dir, name);
    // Online every machine must ride the track as the file has it.
    int dug = world_state.online && current_terrain->heights_changed;
    if (same && !race.force_reload && !dug)
        return 1;
    race.force_reload = 0;
    if (race.loaded)
        race_track_free();
    tex_next_generation();
    model_next_generation();
    // race_track_free may have emptied race.track_dir by now, so name must not point into it.
    snprintf(race.track_dir, sizeof race.track_dir, "%s", name);
    race.loaded = track_load(race.track_dir, race.track_long_name, sizeof race.track_long_name);
    if (!race.loaded)
        race.track_dir[0] = 0;
    return race.loaded;
}

// The working kinds and the viewed slot.
void lineup_kinds(const int *given, int *kind, int demo_riders)
{
    if (!given) {
        memset(kind, 0, TRACK_SLOTS * sizeof *kind);
        kind[0] = GATE_HUMAN;
    } else {
        memcpy(kind, given, TRACK_SLOTS * sizeof *kind);
    }
    int k = 0;
    while (k < TRACK_SLOTS && kind[k] == GATE_EMPTY)
        k++;
    // A demo brings its own riders for the empty gates, so an empty line-up is fine there. Without
    // one a robot goes on gate 0, so that the race has a rider.
    if (demo_riders > 0)
        race.viewed_slot = k == TRACK_NO_SLOT ? 0 : k;
    else if (k == TRACK_NO_SLOT)
        kind[0] = GATE_ROBOT;
    else
        race.viewed_slot = k;
    int human = 0;
    // Keeps the first human and empties the gates of later ones. The view goes to him even when
    // another rider has a lower gate.
    for (int i = 0; i < TRACK_SLOTS; i++)
        if (kind[i] == GATE_HUMAN && human++)
            kind[i] = GATE_EMPTY;
        else if (kind[i] == GATE_HUMAN)
            race.viewed_slot = i;
}

void grid_position(int slot, float *x, float *z, float *heading)
{
    int g = current_track.start_gate_count;
    if (g > 0) {
        // Slots beyond the gate count line up in further rows, 10 ft apart along the gate's angle.
        // With 40 gates, slot 85 takes gate 5 in row 2: 2.0625 * 10 = 20.625 ft from the gate.
        const start_gate *gate = &current_track.start_gates[slot % g];
        float row = (float)(slot / g) + 0.0625f;
        *heading = gate->angle;
        *x = gate->x + sinf(gate->angle) * row * 10;
        *z = gate->z + cosf(gate->angle) * row * 10;
    } else {
        *x = current_terrain->world_size / 2 + (float)slot * 5;
        *z = current_terrain->world_size / 2;
        *heading = 0;
    }
}

// Online every rider, the own one too, rides what his rider info names:
// the bike by name and the skins by their display names.
void network_names(int slot, race_rider_names *n)
{
    const net_rider_info_record *info = &net_rider_info[slot];
    snprintf(n->number, sizeof n->number, "%s", info->number);
    n->bike = info->bike;
    n->body = skin_find_path("rider_body-", info->gear);
    n->head = skin_find_path("rider_head-", info->helmet);
    n->bike_gfx = skin_find_path(
        skin_bike_prefix(cfg_current_bike_name(info->bike ? info->bike : "")), info->bike_graphics);
    n->wheels = skin_find_path("wheels-", info->wheel_graphics);
}

// Online the own rider takes his start gate's place (his slot's during
// warm-up) and every other rider waits parked in a row of his own until
// his states arrive; offline the slot is the gate.
void online_position(int slot, int slot_kind, float *x, float *z, float *heading)
{
    if (!world_state.online) {
        grid_position(slot, x, z, heading);
    } else if (slot_kind == WORLD_KIND_LOCAL) {
        int gate = world_state.own_start_gate;
        grid_position(gate < TRACK_NO_SLOT ? gate : slot, x, z, heading);
    } else {
        *x = 25.0f * (float)slot + 25;
        *z = 25;
        *heading = 0;
    }
}

// Fills names for the slot's kind; 0 when the gate stays empty.
int choose_rider(int slot, int kind, race_rider_names *n, const race_roster_row **robot)
{
    *robot = nullptr;
    // Clears what the branches below may leave unset, as n is an uninitialised local of
    // create_slot_rider.
    memset(n, 0, sizeof *n);
    if (world_state.online && (kind == GATE_HUMAN || kind == GATE_NETWORK)) {
        network_names(slot, n);
        return 1;
    }
    if (kind == GATE_HUMAN) {
        snprintf(n->number, sizeof n->number, "%s", cfg_text(&setup_number));
        n->bike = cfg_choice_name(&setup_bike);
        n->body = skin_list_path(&skin_rider_body, setup_rider_texture.index);
        n->head = skin_list_path(&skin_rider_head, setup_head_texture.index);
        n->bike_gfx = skin_list_path(&skin_bike, setup_bike_texture.index);
        n->wheels = skin_list_path(&skin_wheels, setup_wheel_texture.index);
        return 1;
    }
    if (kind == GATE_EMPTY) {
        if (demo_riders_left <= 0)
            return 0;
        const demo_header *h = demo_playback_header();
        // Takes the demo's riders in header order: with 5 riders, 5 left gives index 0, then 4
        // left gives index 1. The count drops here, so demo riders fill the empty gates in slot
        // order.
        const demo_rider_info *d = &demo_riders[h->riders - demo_riders_left--];
        n->bike = d->bike;
        n->body = d->body;
        n->head = d->head;
        n->bike_gfx = d->bike_gfx;
        n->wheels = d->wheels;
        snprintf(n->number, sizeof n->number, "%s", d->number);
        return 1;
    }
    if (kind != GATE_ROBOT && kind != GATE_ROBOT_125 && kind != GATE_ROBOT_250 &&
        kind < GATE_ROBOT_NUMBER)
        return 0; // network riders exist only online; unknown kinds stay empty
    if (race.lineup_next >= roster_size()) {
        wenk_log("Warning: no robot left for gate %d\n", slot);
        return 0;
    }
    char wanted[16] = "";
    if (kind == GATE_ROBOT_125)
        pull_forward(row_has_bike, "125");
    else if (kind == GATE_ROBOT_250)
        pull_forward(row_has_bike, "250");
    else if (kind >= GATE_ROBOT_NUMBER) {
        // The gate's number wins over the roster's: kind GATE_ROBOT_NUMBER + 17 makes a rider
        // numbered 17, even if no roster row has that number and the next one in the line-up
        // rides.
        snprintf(wanted, sizeof wanted, "%d", kind - GATE_ROBOT_NUMBER);
        pull_forward(row_has_number, wanted);
    }
    const race_roster_row *row = roster_row(race.lineup_next);
    *robot = row;
    snprintf(n->number, sizeof n->number, "%s",
             wanted[0]     ? wanted
             : row->number ? row->number
                           : "");
    n->bike = row->bike;
    n->body = row->body;
    n->head = row->head;
    n->bike_gfx = row->bike_gfx;
    n->wheels = row->wheels;
    return 1;
}

void create_slot_rider(int slot, int kind)
{
    race_rider_names n;
    const race_roster_row *robot;
    // Empties the slot first, so each early return below leaves it without a rider.
    world_set_slot(slot, nullptr, WORLD_KIND_REPLAY);
    if (!choose_rider(slot, kind, &n, &robot))
        return;
    int slot_kind = kind == GATE_HUMAN ? WORLD_KIND_LOCAL
                    : robot            ? WORLD_KIND_ROBOT
                                       : WORLD_KIND_REPLAY;
    // race_slots.names keeps this pointer after the set-up, so the bike name is interned instead
    // of borrowed from a demo or network record.
    if (n.bike)
        n.bike = str_intern(cfg_current_bike_name(n.bike));
    rider *r = rider_create(n.bike, slot, n.number, n.body, n.head, n.bike_gfx, n.wheels);
    // A robot that can't be made does not use up its line-up row; the next robot gate starts from
    // the same position.
    if (!r)
        return;
    world_set_slot(slot, r, slot_kind);
    race_slots.names[slot] = n;
    if (race_hook.sound_load)
        race_slots.sound[slot] = race_hook.sound_load(r, n.bike_gfx);
    float x, z, heading;
    online_position(slot, slot_kind, &x, &z, &heading);
    // The nearest sample may lie below the ground at (x, z), so race_place_rider lifts the rider
    // from there until he is clear.
    race_place_rider(r, x, race_grid_height(x, z), z, heading);
    if (slot_kind == WORLD_KIND_LOCAL) {
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        const float place[3] = {(float)p[0], (float)p[1], (float)p[2]};
        starting_gate_place_local(place);
    }
    if (slot_kind == WORLD_KIND_REPLAY)
        rider_disable_bodies(r);
    else
        rider_enable_bodies(r);
    if (slot_kind == WORLD_KIND_ROBOT) {
        if (race_hook.set_personality)
            race_hook.set_personality(r, race_practice        ? "tester"
                                         : robot->personality ? robot->personality
                                                              : "");
        race.lineup_next++;
    }
}

void finish_setup(void)
{
    world_tick_reset();
    // With laps only, both laps are known now: 5 laps give half way 3, 4 laps give 2. In a timed
    // race they depend on the riding, so race_update_standings fixes them later.
    if (race.length == 0) {
        race.half_way_lap = (race.laps + 1) / 2;
        race.final_lap = race.laps;
    } else {
        race.half_way_lap = race.final_lap = RACE_NOT_FIXED;
    }
    if (race.time_trial)
        race_respawn_player();
    demo_record_tick();
    demo_play_frame();
    // Cleared before the standings are rebuilt, so that the new race does not start with the old
    // one's results counted as final.
    race.results_final = 0;
    race_update_standings();
    if (!world_state.slot_riders[race.viewed_slot] && race_standings_count > 0)
        race.viewed_slot = race_standings[0].slot;
    if (sim_state.contact_group)
        dJointGroupEmpty(sim_state.contact_group);
    rider *viewed = world_state.slot_riders[race.viewed_slot];
    if (viewed && world_state.slot_kinds[race.viewed_slot] == WORLD_KIND_LOCAL)
        setup_apply_to_rider(viewed);
    if (viewed && race_hook.trackside_camera) {
        const dReal *p = dBodyGetPosition(viewed->rider_bodies[RIDER_FRAME]);
        float pos[3] = {(float)p[0], (float)p[1] + 5, (float)p[2]};
        race_hook.trackside_camera(pos);
    }
}

// The demo's track when it plays; a demo that is missing or refused (bad
// header, or a track that is not in the track list) leaves the Track choice.
int choose_demo_track(const char **name)
{
    demo_race_open(name, track_allowed);
    return 1;
}

} // namespace

rider *race_rider(int slot)
{
    return slot >= 0 && slot < TRACK_SLOTS ? world_state.slot_riders[slot] : nullptr;
}

rider *race_viewed_rider(int *local)
{
    int slot = race.viewed_slot;
    rider *r = race_rider(slot);
    *local = r && world_state.slot_kinds[slot] == WORLD_KIND_LOCAL;
    return r;
}

void race_rotate_lineup(int *kinds, int n, int r)
{
    // old has room for TRACK_SLOTS entries, so a larger n is refused; with 0 or 1 gates there is
    // nothing to move.
    if (n <= 1 || n > TRACK_SLOTS)
        return;
    int old[TRACK_SLOTS];
    memcpy(old, kinds, n * sizeof *kinds);
    r %= n;
    // The remainder keeps the sign of r. With n = 4 and r = -1 this gives 3, so old[0] goes to
    // place 3 and old[1] to place 0.
    if (r < 0)
        r += n;
    for (int i = 0; i < n; i++)
        kinds[(r + i) % n] = old[i];
}

int race_slot_kind(int slot)
{
    return slot >= 0 && slot < TRACK_SLOTS ? world_state.slot_kinds[slot] : WORLD_KIND_REPLAY;
}

float race_grid_height(float x, float z)
{
    const terrain *t = current_terrain;
    if (!t->heights || t->side <= 0 || t->cell_size <= 0)
        return 0;
    // The cast cuts the fraction off: x = 27 with 10 ft cells gives column 2. Places off the map
    // are clamped to the edge samples.
    int ix = (int)(x / t->cell_size), iz = (int)(z / t->cell_size);
    ix = ix < 0 ? 0 : ix >= t->side ? t->side - 1 : ix;
    iz = iz < 0 ? 0 : iz >= t->side ? t->side - 1 : iz;
    return t->heights[iz * t->side + ix];
}

int race_place_rider(rider *r, float x, float y, float z, float heading)
{
    for (int i = 0; i < RACE_LIFT_TRIES; i++, y += 0.25f) {
        // Rebuilds the whole pose for each try, so the turn and move of a failed one do not add
        // up.
        rider_reset_pose(r);
        rider_rotate(r, 0, 1, 0, heading);
        rider_translate(r, x, y, z);
        if (!rider_collide_terrain(r, current_terrain))
            return 1;
    }
    // The rider stays where the last try left him, 3999 * 0.25 = 999.75 ft above the first height.
    wenk_log("Warning: no clear place for rider %d at %.1f %.1f\n", r->slot_index, x, z);
    return 0;
}

void race_free_slot(int slot)
{
    // slot must be 0..159. The names entry stays behind, so race_slots.names describes a rider
    // only while the slot has one.
    if (race_slots.sound[slot] && race_hook.sound_free)
        race_hook.sound_free(race_slots.sound[slot]);
    race_slots.sound[slot] = nullptr;
    rider_free(world_state.slot_riders[slot]);
    world_set_slot(slot, nullptr, WORLD_KIND_REPLAY);
    race_slots.presence[slot] = 0;
}

void race_free_riders(void)
{
    for (int i = 0; i < TRACK_SLOTS; i++)
        race_free_slot(i);
    race_standings_count = 0;
}

void race_reset(const int *kinds, int play_demo, int record, int length, int laps, int skill)
{
    // Has to come first: the series needs the places of the race just ended, before its riders are
    // freed and its results reopened.
    if (race_hook.series_record_event)
        race_hook.series_record_event();
    progress("Resetting...");
    shuffle_lineup();
    progress("Remembering lines...");
    if (race.loaded && race_hook.lines_leave)
        race_hook.lines_leave();
    demo_playback_close();
    demo_record_close();
    progress("Cleaning up...");
    wenk_log("Deallocating bikes\n");
    race_free_riders();
    wenk_log("Finished deallocating bikes\n");

    sim_set_tick(0);
    race.length = length;
    race.laps = laps;
    race.robot_skill = skill;
    race.start_board_tick = RACE_START_BOARD_TICK;
    starting_gate_draw_drop();
    // Online the race is the server's: its gate drop and its track,
    // whatever the Track setting says.
    int online = world_state.online && kinds;
    // Replaces the drop just drawn, so that the race starts on the server's tick.
    if (online)
        starting_gate_set_drop(net_conn.gate_drop_tick);
    race.time_trial = kinds == nullptr;
    world_set_time_trial(race.time_trial);

    const char *name = online ? net_server_track : cfg_track_dir();
    if (play_demo && !choose_demo_track(&name))
        return;
    // The old riders are gone by now. A race that can't get its track ends here with no riders,
    // and the demo is closed so that it does not play on without them.
    if (!name || !load_track(name)) {
        demo_playback_close();
        return;
    }
    // Set after load_track, which may have built the terrain anew. Ground dug locally would differ
    // between the machines.
    if (online)
        current_terrain->deformation_locked = 1;

    world_set_trial_track(race.track_dir, current_track.first_lap_count,
                          current_track.normal_lap_count);
    int kind[TRACK_SLOTS];
    if (race.time_trial)
        sim_set_tick(RACE_TRIAL_START_TICK);
    lineup_kinds(kinds, kind, demo_playing() ? demo_riders_left : 0);
    if (race_hook.lines_setup)
        race_hook.lines_setup(race.track_dir, skill);
    progress("Loading bikes...");
    for (int slot = 0; slot < TRACK_SLOTS; slot++)
        create_slot_rider(slot, kind[slot]);
    // Opened after the slot walk, because the demo header uses the names stored in
    // race_slots.names.
    if (record)
        demo_record_open();
    roost_reset();
    char text[64];
    snprintf(text, sizeof text, "%d MB texture memory used\n", (int)(tex_memory_total() >> 20));
    util_console_print(text);
    tex_purge();
    model_purge();
    finish_setup();
}

void race_respawn_player(void)
{
    demo_playback_close();
    demo_record_close();
    for (int i = 1; i < TRACK_SLOTS; i++)
        race_free_slot(i);
    rider *p = world_state.slot_riders[0];
    const track_state *tr = &current_track;
    if (!p || tr->checkpoint_count <= 0 || tr->first_lap_count <= 0)
        return;
    // With first_lap_count 6, c is 4: he stands at lap entry 4 with 4 gates passed, so he rides
    // through gate 4 and then gate 5, whose passage ends lap 1. A first lap of one gate gives c =
    // 0.
    int c = tr->first_lap_count - 2 > 0 ? tr->first_lap_count - 2 : 0;
    // The remainder takes the uncounted mark off: lap entry 100007 means checkpoint 7.
    const checkpoint *cp = &tr->checkpoints[tr->laps[c] % TRACK_UNCOUNTED_GATE];
    float x = cp->post_a[0], z = cp->post_a[2];
    race_place_rider(p, x, race_grid_height(x, z), z, atan2f(-cp->post_b[0], -cp->post_b[2]));
    if (sim_state.contact_group)
        dJointGroupEmpty(sim_state.contact_group);
    // Also drops the ticks from gate c on, so gates passed before the respawn can't count towards
    // the new lap time.
    timing_reset_to_gate(p, c);
    world_clear_trial_last_lap();
    race_update_standings();
}

void race_track_free(void)
{
    wenk_log("Deallocating track\n");
    track_free();
    race.loaded = 0;
    race.track_dir[0] = race.track_long_name[0] = 0;
    wenk_log("Finished deallocating track\n");
}
