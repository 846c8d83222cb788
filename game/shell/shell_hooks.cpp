// The calls between the layers that go upward through hooks: every layer's
// record is filled here and installed by its one call, once at start-up.
// Tests and benchmarks install the same wiring with shell_install_hooks, so
// they run the game as it is wired. An entry left null here is unset in
// the game too.
#include "game/shell/shell_run.h"

#include <stdio.h>

#include "autopilot/autopilot.h"
#include "base/base_hooks.h"
#include "base/glx.h"
#include "base/shader.h"
#include "editor/ed.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "game/rules/setup.h"
#include "game/ui/menu.h"
#include "game/ui/widget.h"
#include "net/net.h"
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/ground_compose.h"
#include "terrain/terrain.h"
#include "terrain/track.h"
#include "view/engine_sound.h"
#include "view/flare.h"
#include "view/line_debug.h"
#include "view/loading.h"
#include "view/riderdraw.h"
#include "view/scene.h"
#include "view/statue_draw.h"
#include "view/view.h"

// --- shared by several records ---

// A loading-screen frame of its own, shown while a race or track loads.
static void loading_frame(const char *text)
{
    wenk_frame *f = shell.window ? wenk_begin_frame(shell.window) : 0;
    if (!f) {
        if (text && *text)
            wenk_log("%s\n", text);
        return;
    }
    scene_set_projection((float)f->width, (float)f->height);
    scene_draw_loading_screen(text);
    wenk_end_frame(shell.window);
}

static int standings_count(void) { return race_standings_count; }
static int standings_slot(int place)
{
    return place >= 0 && place < race_standings_count ? race_standings[place].slot : -1;
}
static int final_lap(void) { return race.final_lap; }

// --- the terrain layer ---

static int race_tick(void) { return sim_state.tick; }

int shell_track_index(const char *dir) { return track_list_find(&shell.tracks, dir); }

static int track_long_name(const char *folder, char *out, int size)
{
    int i = track_list_find(&shell.tracks, folder);
    if (i < 0)
        return 0;
    snprintf(out, size, "%s", shell.tracks.long_names[i]);
    return 1;
}

static track_hooks shell_track_hooks(void)
{
    return track_hooks{
        .shape_instance = shape_instance,
        .shape_name = shape_name,
        .shape_radius = shape_bound_radius,
        // The editor lives only with --editor: the track load starts it on
        // the fresh terrain and the release frees it.
        .ed_init = shell_opts.editor ? ed_init : nullptr,
        .ed_free = shell_opts.editor ? ed_free : nullptr,
        .line_library_alloc = line_library_alloc,
        .line_library_free = line_library_free,
        .loading_screen = loading_frame,
        .track_long_name = track_long_name,
        .race_tick = race_tick,
    };
}

// --- the simulation ---

// Normal maps need the "norm_lit" program and specular maps
// "norm_spec_lit"; the programs are built all or none.
static int model_shading_level(void)
{
    if (shader_state.program[SHADER_NORM_SPEC_LIT])
        return 3;
    if (shader_state.program[SHADER_NORM_LIT])
        return 2;
    return shader_state.program[SHADER_LIT] ? 1 : 0;
}

static sim_hooks shell_sim_hooks(void)
{
    return sim_hooks{
        .foot_targets = riderdraw_sim_foot_targets,
        .shaders_on = glx_shaders_on,
        .model_shading_level = model_shading_level,
        .check_finished = timing_check_finished,
        .line_target = autopilot_dab_target,
        .autopilot_step = autopilot_step,
        .autopilot_learn = autopilot_learn,
        .rider_overdue = race_rider_overdue,
        .laps_completed = timing_laps_completed,
        .gates_passed = timing_gates_passed,
        .gate_tick = timing_gate_tick,
        .record_demo_frame = demo_record_tick,
        .play_demo_frame = demo_play_frame,
        .trial_close = demo_trial_close,
        .trial_reopen = demo_trial_reopen,
    };
}

// --- the auto pilot ---

static autopilot_hooks shell_autopilot_hooks(void)
{
    return autopilot_hooks{
        .update_standings = race_update_standings,
        .standings_count = standings_count,
        .standings_slot = standings_slot,
        .final_lap = final_lap,
        .loading_screen = loading_frame,
    };
}

// --- the network client ---

static double net_game_clock(void) { return shell.loop.time.game_clock; }
static int net_track_listed(const char *folder)
{
    return track_list_find(&shell.tracks, folder) >= 0;
}
static void net_race_setup(const int *kinds, int length, int laps)
{
    race_reset(kinds, 0, cfg_record.index, length, laps, 0);
}
static void net_own_rider_texts(net_own_texts *out)
{
    out->bike = cfg_choice_name(&setup_bike);
    out->gear = cfg_choice_name(&setup_rider_texture);
    out->bike_graphics = cfg_choice_name(&setup_bike_texture);
    out->wheel_graphics = cfg_choice_name(&setup_wheel_texture);
    out->helmet = cfg_choice_name(&setup_head_texture);
    out->number = cfg_text(&setup_number);
    out->name = cfg_text(&setup_name);
}
static int net_setup_menu_open(void)
{
    return menu.open == MENU_CHOOSER || menu.open == MENU_BIKE_SETUP;
}
static int net_arcade_setting(void) { return setup_arcade.index; }
static void net_off_course(float bias, float scale)
{
    race_off_course_bias = bias;
    race_off_course_scale = scale;
}

static net_hooks shell_net_hooks(void)
{
    return net_hooks{
        .game_clock = net_game_clock,
        .track_listed = net_track_listed,
        .race_setup = net_race_setup,
        .own_texts = net_own_rider_texts,
        .setup_menu_open = net_setup_menu_open,
        .set_gate_tick = timing_set_gate_tick,
        .reset_to_gate = timing_reset_to_gate,
        .update_standings = race_update_standings,
        .arcade_setting = net_arcade_setting,
        .set_off_course = net_off_course,
    };
}

// --- the view ---

static void ground_refresh(void) { ground_update(current_terrain); }

// The racing-line library as line strips (debug level 2): every recording
// of every segment.
static void draw_line_library(const float eye[3])
{
    int segments = line_library_segments();
    line_debug_begin();
    for (int m = 0; m < segments; m++) {
        const line_slot *slots = line_segment_slots(m);
        for (int j = 0; slots && j < LINE_SLOTS; j++)
            if (slots[j].count > 1)
                line_debug_strip(&slots[j].samples[0].x, (int)(sizeof(line_sample) / sizeof(float)),
                                 slots[j].count, eye);
    }
    line_debug_end();
}

static scene_hooks shell_scene_hooks(void)
{
    return scene_hooks{
        .draw_rider = riderdraw_scene_hook,
        .rider_overdue = race_rider_overdue,
        .ground_update = ground_refresh,
        .draw_lines = draw_line_library,
        .draw_flares = flare_draw_all,
        .loading_screen = scene_draw_loading_screen,
        .check_finished = timing_check_finished,
    };
}

// --- the race rules ---

// The auto pilot's built-in field in the race's own row form.
static race_roster_row shell_roster[AUTOPILOT_ROSTER];

static void place_trackside(const float pos[3])
{
    for (int k = 0; k < 3; k++)
        view_trackside.position[k] = pos[k];
    view_trackside.position[1] += 5;
}

static race_hooks shell_race_hooks(void)
{
    int n = (int)AUTOPILOT_ROSTER < (int)RACE_LINEUP ? (int)AUTOPILOT_ROSTER : (int)RACE_LINEUP;
    for (int i = 0; i < n; i++) {
        const robot_roster_row &r = robot_roster[i];
        shell_roster[i] = {r.number, r.personality, r.bike, r.body, r.head, r.bike_gfx, r.wheels};
    }
    return race_hooks{
        .progress = loading_frame,
        .series_record_event = series_record_event,
        .sound_load = engine_sound_load,
        .sound_free = engine_sound_free,
        .set_personality = autopilot_set_personality,
        .roster = shell_roster,
        .roster_count = n,
        .trackside_camera = place_trackside,
        .lines_leave = autopilot_lines_leave,
        .lines_setup = autopilot_lines_setup,
        .track_index = shell_track_index,
    };
}

// --- the user interface ---

static wenk_window *ui_window(void) { return shell.window; }
static double ui_game_clock(void) { return shell.loop.time.game_clock; }
static int *ui_frame_histogram(int *count)
{
    *count = LOOP_HISTOGRAM_BUCKETS;
    return shell.loop.time.histogram;
}
static int ui_rotate_lineup(void) { return shell_opts.rotate_lineup; }
static const char *ui_password(void) { return shell_opts.password; }
static int ui_probed_fragment_shader(void) { return shell.probed_fragment_shader; }
static int ui_probed_framebuffer_object(void) { return shell.probed_framebuffer_object; }
static int ui_demo_count(void) { return shell.demos.count; }
static const char *ui_demo_file(int i)
{
    return i >= 0 && i < shell.demos.count ? shell.demos.files[i] : 0;
}
static const char *ui_demo_name(int i)
{
    return i >= 0 && i < shell.demos.count ? shell.demos.display_names[i] : 0;
}
static void ui_window_mode_set(int index) { shell.mode_at_open = index; }
static void ui_roost_set(int percentage) { shell_opts.roost_percentage = percentage; }
static void ui_render_stats_on(void) { shell_opts.draw_render_stats = 1; }

static menu_hooks shell_menu_hooks(void)
{
    return menu_hooks{
        .race_reset = race_reset,
        .window = ui_window,
        .game_clock = ui_game_clock,
        .frame_histogram = ui_frame_histogram,
        .rotate_lineup = ui_rotate_lineup,
        .password = ui_password,
        .probed_fragment_shader = ui_probed_fragment_shader,
        .probed_framebuffer_object = ui_probed_framebuffer_object,
        .demo_count = ui_demo_count,
        .demo_file = ui_demo_file,
        .demo_name = ui_demo_name,
        .window_mode_set = ui_window_mode_set,
        .roost_set = ui_roost_set,
        .render_stats_on = ui_render_stats_on,
    };
}

// --- the editor ---

static void ed_pointer(int *x, int *y)
{
    *x = widget_pointer.x;
    *y = widget_pointer.y;
}
static void ed_view_extent(int *w, int *h)
{
    *w = current_view.window_width;
    *h = current_view.window_height;
}
// The folder is named from the start of the track load on: the editor
// starts inside the load (and reads "edinfo" there), before the race counts
// the track as loaded. A load that fails or a release clears the name.
static const char *ed_track_folder(void)
{
    static char name[RACE_TRACK_NAME + 1];
    if (!race.track_dir[0])
        return 0;
    snprintf(name, sizeof name, "@%s", race.track_dir);
    return name;
}

static ed_shell_hooks shell_editor_hooks(void)
{
    return ed_shell_hooks{
        .pointer = ed_pointer,
        .view_extent = ed_view_extent,
        .widget_hit = nullptr, // the editor's own hit test
        .track_folder = ed_track_folder,
        .draw_statues = statue_draw_all,
        .shaders_in_use = glx_shaders_on,
        .paint_key = widget_keys.cursor_left,
        .drag_key = widget_keys.cursor_right,
        .up_key = widget_keys.up,
        .down_key = widget_keys.down,
        .left_key = widget_keys.left,
        .right_key = widget_keys.right,
    };
}

// --- the foundation ---

// Closes audio and the window before the fatal out-of-memory message.
static void shell_fatal(void)
{
    if (shell.audio) {
        wenk_audio_close(shell.audio);
        shell.audio = 0;
    }
    if (shell.window) {
        wenk_gl_close(shell.window);
        shell.window = 0;
    }
}

static base_hooks shell_base_hooks(void)
{
    return base_hooks{
        .fatal = shell_fatal,
        .model_drawn = scene_count_model,
    };
}

void shell_install_hooks(void)
{
    base_hooks base = shell_base_hooks();
    base_set_hooks(&base);
    track_hooks track = shell_track_hooks();
    track_set_hooks(&track);
    sim_hooks sim = shell_sim_hooks();
    sim_set_hooks(&sim);
    autopilot_hooks autopilot = shell_autopilot_hooks();
    autopilot_set_hooks(&autopilot);
    net_hooks net = shell_net_hooks();
    net_set_hooks(&net);
    scene_hooks scene = shell_scene_hooks();
    scene_set_hooks(&scene);
    race_hooks rules = shell_race_hooks();
    race_set_hooks(&rules);
    menu_hooks menus = shell_menu_hooks();
    menu_set_hooks(&menus);
    ed_shell_hooks editor = shell_editor_hooks();
    ed_set_shell(&editor);
    line_library.learning = shell_opts.learning;
}
