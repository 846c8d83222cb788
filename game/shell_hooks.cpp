// The calls between the layers that go through hooks: the race, the auto
// pilot, the track load and the view are wired here, once at start-up.
#include "game/shell_run.h"

#include <stdio.h>

#include "autopilot/autopilot.h"
#include "base/glx.h"
#include "editor/ed.h"
#include "game/cfg.h"
#include "game/menu.h"
#include "game/race.h"
#include "game/setup.h"
#include "game/series.h"
#include "net/net.h"
#include "platform/wenk.h"
#include "sim/roost.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "terrain/terrain_deform.h"
#include "view/engine_sound.h"
#include "view/loading.h"
#include "view/scene.h"
#include "view/statue_draw.h"
#include "view/view.h"

// The auto pilot's built-in field in the race's own row form.
static race_roster_row shell_roster[AUTOPILOT_ROSTER];

static int standings_count(void) { return race_standings_count; }
// Places count from 0: with three riders in the standings, place 2 is the last and place 3 gives
// -1, so a caller may walk past the end without reading a stale row.
static int standings_slot(int place) {
  return place >= 0 && place < race_standings_count ? race_standings[place].slot : -1;
}
static int final_lap(void) { return race.final_lap; }

// A loading-screen frame of its own, shown while a race or track loads.
static void loading_frame(const char *text) {
  // Three hooks share this function: the race's progress, the track load's loading screen and the
  // auto pilot's. Without a window, or when no frame can be begun, the text goes to the log
  // instead and nothing is drawn; a null or empty text then leaves no log line either.
  wenk_frame *f = shell.window ? wenk_begin_frame(shell.window) : 0;
  if (!f) {
    if (text && *text)
      wenk_log("%s\n", text);
    return;
  }
  // The projection is set from the frame just begun, so the screen fits the window size of this
  // moment.
  scene_set_projection((float)f->width, (float)f->height);
  scene_draw_loading_screen(text);
  wenk_end_frame(shell.window);
}

static int race_tick(void) { return sim_state.tick; }

// The terrain is looked up at each call, so the hook follows a track change; a pointer kept at
// install time would go on naming the old terrain.
static void ground_refresh(void) { ground_update(current_terrain); }

static int track_long_name(const char *folder, char *out, int size) {
  // A folder that is not in the run's track list returns 0 and leaves out untouched. A long name
  // is cut to size - 1 characters and always terminated, provided size is at least 1.
  int i = track_list_find(&shell.tracks, folder);
  if (i < 0)
    return 0;
  snprintf(out, size, "%s", shell.tracks.long_names[i]);
  return 1;
}

// What the network client needs of the game.
static double net_game_clock(void) { return shell.loop.time.game_clock; }
// Index 0 is a listed track, so the test is for a negative index and not for zero.
static int net_track_listed(const char *folder) { return track_list_find(&shell.tracks, folder) >= 0; }
static void net_race_setup(const int *kinds, int length, int laps) {
  // Gate kinds, length and laps come from the network client, while the record choice is this
  // player's own setting.
  race_reset(kinds, 0, cfg_record.index, length, laps, 0);
}
static void net_own_rider_texts(net_own_texts *out) {
  out->bike = cfg_choice_name(&setup_bike);
  out->gear = cfg_choice_name(&setup_rider_texture);
  out->bike_graphics = cfg_choice_name(&setup_bike_texture);
  out->wheel_graphics = cfg_choice_name(&setup_wheel_texture);
  out->helmet = cfg_choice_name(&setup_head_texture);
  out->number = cfg_text(&setup_number);
  out->name = cfg_text(&setup_name);
}
// Just these two screens count as the setup menu; any other open screen gives 0.
static int net_setup_menu_open(void) { return menu.open == MENU_CHOOSER || menu.open == MENU_BIKE_SETUP; }
static int net_arcade_setting(void) { return setup_arcade.index; }
static void net_off_course(float bias, float scale) {
  off_course_bias = bias;
  off_course_scale = scale;
}

// Seven of these hooks go to the small adapters above, which read the game's state when called;
// the gate tick, gate reset and standings hooks point straight at the functions that do the work.
static void shell_install_net_hooks(void) {
  net_hook.game_clock = net_game_clock;
  net_hook.track_listed = net_track_listed;
  net_hook.race_setup = net_race_setup;
  net_hook.own_texts = net_own_rider_texts;
  net_hook.setup_menu_open = net_setup_menu_open;
  net_hook.set_gate_tick = timing_set_gate_tick;
  net_hook.reset_to_gate = timing_reset_to_gate;
  net_hook.update_standings = race_update_standings;
  net_hook.arcade_setting = net_arcade_setting;
  net_hook.set_off_course = net_off_course;
}

static void ed_pointer(int *x, int *y) {
  *x = widget_pointer.x;
  *y = widget_pointer.y;
}
static void ed_view_extent(int *w, int *h) {
  *w = current_view.window_width;
  *h = current_view.window_height;
}
static const char *ed_track_folder(void) {
  static char name[RACE_TRACK_NAME + 1];
  if (!race.loaded)
    return 0;
  // The name is built in a static buffer, so the returned pointer stays valid but the next call
  // overwrites its text. A track folder "hill" comes back as "@hill"; with no race loaded the
  // result is null.
  snprintf(name, sizeof name, "@%s", race.track_dir);
  return name;
}

// The editor lives only with --editor: the track load starts it on the fresh
// terrain and the release frees it.
static void shell_install_editor_hooks(void) {
  // Reads the option once, so the command line must have been applied before the hooks are
  // installed.
  if (!shell_opts.editor)
    return;
  track_hook.ed_init = ed_init;
  track_hook.ed_free = ed_free;
  ed_shell.pointer = ed_pointer;
  ed_shell.view_extent = ed_view_extent;
  ed_shell.track_folder = ed_track_folder;
  ed_shell.draw_statues = statue_draw_all;
  ed_shell.shaders_in_use = glx_shaders_on;
  // The key values are copied as they are now, and a later change to widget_keys does not reach
  // the editor. shell_startup binds the controls, which runs widget_keys_init, before it installs
  // the hooks.
  ed_shell.paint_key = widget_keys.cursor_left;
  ed_shell.drag_key = widget_keys.cursor_right;
  ed_shell.up_key = widget_keys.up;
  ed_shell.down_key = widget_keys.down;
  ed_shell.left_key = widget_keys.left;
  ed_shell.right_key = widget_keys.right;
}

// Called once from shell_startup, after the options are read and the controls bound but before the
// physics world opens and the first race starts. The modules' own installers run before the single
// assignments that add to or replace their hooks, so keep that order when adding one.
void shell_install_hooks(void) {
  shell_install_net_hooks();
  race_install_hooks();
  autopilot_install_hooks();
  autopilot_hook.update_standings = race_update_standings;
  autopilot_hook.standings_count = standings_count;
  autopilot_hook.standings_slot = standings_slot;
  autopilot_hook.final_lap = final_lap;
  // Takes the smaller of the two table sizes: the copy below then stays inside shell_roster, and
  // the race is not offered more rows than its line-up holds.
  int n = (int)AUTOPILOT_ROSTER < (int)RACE_LINEUP ? (int)AUTOPILOT_ROSTER : (int)RACE_LINEUP;
  for (int i = 0; i < n; i++) {
    const robot_roster_row &r = robot_roster[i];
    // The values are matched to the fields of race_roster_row by position, so a change in that
    // type's field order must be repeated here.
    shell_roster[i] = {r.number, r.personality, r.bike, r.body, r.head, r.bike_gfx, r.wheels};
  }
  // The race gets a pointer to the static table together with the number of rows filled, not the
  // size of the table.
  race_hook.roster = shell_roster;
  race_hook.roster_count = n;
  race_hook.set_personality = autopilot_set_personality;
  race_hook.lines_leave = autopilot_lines_leave;
  race_hook.lines_setup = autopilot_lines_setup;
  // This is a copy of the option; changing shell_opts.learning afterwards has no effect on the
  // line library.
  line_library.learning = shell_opts.learning;
  track_hook.shape_instance = shape_instance;
  track_hook.shape_name = shape_name;
  track_hook.track_long_name = track_long_name;
  scene_hook.rider_overdue = race_rider_overdue;
  sim_hook.shaders_on = glx_shaders_on;
  race_hook.progress = loading_frame;
  view_install_hooks();  // its track loading screen is replaced next
  track_hook.loading_screen = loading_frame;
  autopilot_hook.loading_screen = loading_frame;
  scene_hook.ground_update = ground_refresh;
  race_hook.series_record_event = series_record_event;
  race_hook.sound_load = engine_sound_load;
  race_hook.sound_free = engine_sound_free;
  roost_config.deform = terrain_deform;
  terrain_tick_hook = race_tick;
  shell_install_editor_hooks();
}
