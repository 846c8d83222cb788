// The game's wiring, one test per layer that calls upward: every entry
// shell_install_hooks installs is set and reaches what it stands for. An
// entry that is a layer's own function must be that function; one of the
// shell's small adapters is called and must change, or read back, the
// game state it serves.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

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
#include "game/shell/shell_options.h"
#include "game/shell/shell_run.h"
#include "game/ui/menu.h"
#include "game/ui/widget.h"
#include "platform/wenk_log.h"
#include "platform/wenk_window.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "terrain/track.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_need.h"
#include "tests/support/ts_temp.h"
#include "tests/support/ts_wiring.h"
#include "view/engine_sound.h"
#include "view/flare.h"
#include "view/loading.h"
#include "view/riderdraw.h"
#include "view/scene.h"
#include "view/statue_draw.h"
#include "view/view.h"

namespace {

// Hooks have many signatures. Turning each into a plain address lets them share one table column
// and be compared.
template <typename F> const void *fn(F f) { return reinterpret_cast<const void *>(f); }

// A row is tested in one of three ways: against the layer function it must equal, by calling its
// adapter, or, with both columns null, for being set and nothing more.
struct entry {
    const char *name;
    const void *installed;
    const void *real;     // the layer function it must be; null for an adapter
    // The lambdas in the tables capture nothing, or they would not convert to this pointer type.
    // That is why they reach the hooks through the global record and not through the local h.
    int (*reaches)(void); // an adapter: 1 when calling it reached the state it serves
};

// A failed row does not stop the others, so one run shows every broken entry.
void check(const entry *rows, int count)
{
    for (int i = 0; i < count; i++) {
        const entry &e = rows[i];
        EXPECT_NE(e.installed, nullptr) << e.name;
        // The reaches function would call through the null entry and crash the whole test program.
        if (!e.installed)
            continue;
        // The address comparison comes first, so reaches is not used in a row that also has real.
        if (e.real) {
            EXPECT_EQ(e.installed, e.real) << e.name;
        } else if (e.reaches) {
            EXPECT_TRUE(e.reaches()) << e.name;
        }
    }
}

// Every field of a record of function pointers has its row.
template <typename R> void covers(int count)
{
    // Compares the record's size with the number of rows, so a new hook without a row fails the
    // test. This works just for records made up of function pointers; those with other fields,
    // such as the race and editor hooks, are not checked this way.
    EXPECT_EQ(sizeof(R), (size_t)count * sizeof(void (*)(void))) << "an entry has no row";
}

// 1 when f, with no window open, puts text on the log, as the loading
// screen does before the window is there.
int logs(void (*f)(const char *))
{
    // The log is sent to a file of its own, so the text found there must come from this call.
    std::string path = ts_temp_dir("wiring") + "/log.txt";
    const char *old = getenv("WENK_LOGFILE");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string kept = old ? old : "";
    setenv("WENK_LOGFILE", path.c_str(), 1);
    // The log is reset once the new path is set, and again after the call before the file is read
    // and the old path returns.
    wenk_log_reset();
    f("Wired screen");
    wenk_log_reset();
    if (old)
        setenv("WENK_LOGFILE", kept.c_str(), 1);
    else
        unsetenv("WENK_LOGFILE");
    // An open window makes the result 0 even if the text was logged, because the check is about
    // the time before there is one.
    return !shell.window && ts_read_file(path).find("Wired screen") != std::string::npos;
}

// Sets a value for one check and puts the old one back.
template <typename T> struct held {
    // A reference to the live variable, which must outlive this object. A check may change the
    // value again through it, and the old one still comes back at the end.
    T &at;
    T old;
    held(T &v, T now) : at(v), old(v) { at = now; }
    // Runs on every way out of the scope, so a check can return from the middle and leave no trace
    // in the game state.
    ~held() { at = old; }
};

// With "wired" as the one listed track, the hook must return 1 and fill in its name, and must
// return 0 for a folder that is not listed.
int listed_long_name(int (*f)(const char *, char *, int))
{
    ts_list_tracks({"wired"});
    char out[16] = "";
    return f("wired", out, sizeof out) == 1 && !strcmp(out, "wired") &&
           f("other", out, sizeof out) == 0;
}

// The same two questions for a hook that only answers whether a track is listed.
int listed(int (*f)(const char *))
{
    ts_list_tracks({"wired"});
    return f("wired") == 1 && f("other") == 0;
}

// The table is checked before the window is asked for, so its rows do not depend on an X display.
TEST(Wiring, Foundation)
{
    ts_wire();
    const base_hooks &h = base_hook;
    const entry rows[] = {
        {"model_drawn", fn(h.model_drawn), fn(scene_count_model), nullptr},
        {"fatal", fn(h.fatal), nullptr, nullptr}, // probed below, with a window
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<base_hooks>((int)(sizeof rows / sizeof rows[0]));
    // Before "Out of virtual memory" the game's window is closed.
    wenk_window *w = wenk_gl_open("wiring", 64, 64, 0, 0, 16, 0, 0);
    TS_NEED(w, "an X display");
    // Puts the test's window where the game keeps its own, so that the fatal hook finds one to
    // close.
    held<wenk_window *> window(shell.window, w);
    base_hook.fatal();
    EXPECT_EQ(shell.window, nullptr) << "fatal closes the window";
    // Reached with a window still set only when the hook did not close it; the test then does so
    // itself.
    if (shell.window)
        wenk_gl_close(w);
}

TEST(Wiring, Terrain)
{
    shell_opts.editor = 1; // the editor's entries are there only with --editor
    ts_wire();
    // The option has done its work once the hooks are installed. It goes back to 0 at once, so the
    // second ts_wire below runs without the editor.
    shell_opts.editor = 0;
    // A reference to the live record, not a copy, so it always shows what was installed last.
    const track_hooks &h = track_hook;
    const entry rows[] = {
        {"shape_instance", fn(h.shape_instance), fn(shape_instance), nullptr},
        {"shape_name", fn(h.shape_name), fn(shape_name), nullptr},
        {"shape_radius", fn(h.shape_radius), fn(shape_bound_radius), nullptr},
        {"ed_init", fn(h.ed_init), fn(ed_init), nullptr},
        {"ed_free", fn(h.ed_free), fn(ed_free), nullptr},
        {"line_library_alloc", fn(h.line_library_alloc), fn(line_library_alloc), nullptr},
        {"line_library_free", fn(h.line_library_free), fn(line_library_free), nullptr},
        {"loading_screen", fn(h.loading_screen), nullptr,
         []() -> int { return logs(track_hook.loading_screen); }},
        {"track_long_name", fn(h.track_long_name), nullptr,
         []() -> int { return listed_long_name(track_hook.track_long_name); }},
        {"race_tick", fn(h.race_tick), nullptr,
         []() -> int {
             // An unlikely number, so a hook that returned some constant or another counter would
             // be noticed.
             held<int> t(sim_state.tick, 1234);
             return track_hook.race_tick() == 1234;
         }},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<track_hooks>((int)(sizeof rows / sizeof rows[0]));
    // Wiring again without the option must clear the two editor entries set above, not just leave
    // them alone.
    ts_wire();
    EXPECT_EQ(track_hook.ed_init, nullptr) << "no editor without --editor";
    EXPECT_EQ(track_hook.ed_free, nullptr);
}

// Most of these entries are functions of other layers and are compared by address. The shading
// level is worked out by an adapter, so it is called with known shader programs.
TEST(Wiring, Simulation)
{
    ts_wire();
    const sim_hooks &h = sim_hook;
    const entry rows[] = {
        {"foot_targets", fn(h.foot_targets), fn(riderdraw_sim_foot_targets), nullptr},
        {"shaders_on", fn(h.shaders_on), fn(glx_shaders_on), nullptr},
        {"model_shading_level", fn(h.model_shading_level), nullptr,
         []() -> int {
             // The handles are plain numbers and no GL program stands behind them; the check
             // relies on zero meaning absent. With the lit program alone the level is 1.
             held<GLhandleARB> lit(shader_state.program[SHADER_LIT], 1);
             held<GLhandleARB> normal(shader_state.program[SHADER_NORM_LIT], 0);
             held<GLhandleARB> specular(shader_state.program[SHADER_NORM_SPEC_LIT], 0);
             int only_lit = sim_hook.model_shading_level();
             // Adding the specular program raises the level to 3 although the normal map program
             // is still 0, so the best program present decides.
             specular.at = 1;
             return only_lit == 1 && sim_hook.model_shading_level() == 3;
         }},
        {"check_finished", fn(h.check_finished), fn(timing_check_finished), nullptr},
        {"line_target", fn(h.line_target), fn(autopilot_dab_target), nullptr},
        {"autopilot_step", fn(h.autopilot_step), fn(autopilot_step), nullptr},
        {"autopilot_learn", fn(h.autopilot_learn), fn(autopilot_learn), nullptr},
        {"rider_overdue", fn(h.rider_overdue), fn(race_rider_overdue), nullptr},
        {"laps_completed", fn(h.laps_completed), fn(timing_laps_completed), nullptr},
        {"gates_passed", fn(h.gates_passed), fn(timing_gates_passed), nullptr},
        {"gate_tick", fn(h.gate_tick), fn(timing_gate_tick), nullptr},
        {"record_demo_frame", fn(h.record_demo_frame), fn(demo_record_tick), nullptr},
        {"play_demo_frame", fn(h.play_demo_frame), fn(demo_play_frame), nullptr},
        {"trial_close", fn(h.trial_close), fn(demo_trial_close), nullptr},
        {"trial_reopen", fn(h.trial_reopen), fn(demo_trial_reopen), nullptr},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<sim_hooks>((int)(sizeof rows / sizeof rows[0]));
}

// The auto pilot reads the standings through small adapters, so the tests set the race's globals
// and read them back through the hooks.
TEST(Wiring, AutoPilot)
{
    ts_wire();
    const autopilot_hooks &h = autopilot_hook;
    const entry rows[] = {
        {"update_standings", fn(h.update_standings), fn(race_update_standings), nullptr},
        {"standings_count", fn(h.standings_count), nullptr,
         []() -> int {
             held<int> n(race_standings_count, 2);
             return autopilot_hook.standings_count() == 2;
         }},
        {"standings_slot", fn(h.standings_slot), nullptr,
         []() -> int {
             held<int> n(race_standings_count, 2);
             held<int> slot(race_standings[1].slot, 7);
             // With two riders in the standings, index 1 is the last valid one. Index 2 must give
             // -1 and not whatever the array holds there.
             return autopilot_hook.standings_slot(1) == 7 && autopilot_hook.standings_slot(2) == -1;
         }},
        {"final_lap", fn(h.final_lap), nullptr,
         []() -> int {
             // Any value other than the one in force before would do; held puts that one back.
             held<int> lap(race.final_lap, 4);
             return autopilot_hook.final_lap() == 4;
         }},
        {"loading_screen", fn(h.loading_screen), nullptr,
         []() -> int { return logs(autopilot_hook.loading_screen); }},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<autopilot_hooks>((int)(sizeof rows / sizeof rows[0]));
}

// The network layer both reads from the game and changes it through these hooks, so some rows look
// at a returned value and others at the globals afterwards.
TEST(Wiring, Network)
{
    ts_wire();
    const net_hooks &h = net_hook;
    const entry rows[] = {
        {"game_clock", fn(h.game_clock), nullptr,
         []() -> int {
             held<double> c(shell.loop.time.game_clock, 12.5);
             return net_hook.game_clock() == 12.5;
         }},
        {"track_listed", fn(h.track_listed), nullptr,
         []() -> int { return listed(net_hook.track_listed); }},
        // The race set-up with no track to load keeps the server's length
        // and laps and loads nothing.
        {"race_setup", fn(h.race_setup), nullptr,
         []() -> int {
             // These four are held because setting up a race may change them, and later rows
             // should not see that.
             held<int> length(race.length, 0), laps(race.laps, 0);
             held<int> tick(sim_state.tick, 0), drop(sim_state.gate_drop_tick, 0);
             // Empties the track list, so there is nothing the race set-up could load. Checks that
             // need a listed track list their own first.
             cfg_track_list_set(nullptr, nullptr, 0);
             int kinds[TRACK_SLOTS] = {};
             net_hook.race_setup(kinds, 777, 5);
             // The length and laps were 0 before the call, so 777 and 5 can only come from its
             // arguments.
             return !race.loaded && race.length == 777 && race.laps == 5;
         }},
        {"own_texts", fn(h.own_texts), nullptr,
         []() -> int {
             // Kept as a string of its own, since the next line overwrites the buffer the text is
             // read from.
             std::string old = cfg_text(&setup_name);
             // The capacity counts characters without the closing zero, hence the one added for
             // snprintf.
             snprintf(setup_name.buffer, (size_t)setup_name.capacity + 1, "Wired");
             net_own_texts t{};
             net_hook.own_texts(&t);
             // Compared before the old name returns, because t.name may point into the buffer
             // itself.
             int ok = t.name && !strcmp(t.name, "Wired");
             snprintf(setup_name.buffer, (size_t)setup_name.capacity + 1, "%s", old.c_str());
             return ok;
         }},
        {"setup_menu_open", fn(h.setup_menu_open), nullptr,
         []() -> int {
             // One held object covers both settings of menu.open: the setup menu must give 1 and
             // no menu 0.
             held<int> open(menu.open, MENU_BIKE_SETUP);
             int in_setup = net_hook.setup_menu_open();
             menu.open = MENU_NONE;
             return in_setup == 1 && net_hook.setup_menu_open() == 0;
         }},
        {"set_gate_tick", fn(h.set_gate_tick), fn(timing_set_gate_tick), nullptr},
        {"reset_to_gate", fn(h.reset_to_gate), fn(timing_reset_to_gate), nullptr},
        {"update_standings", fn(h.update_standings), fn(race_update_standings), nullptr},
        {"arcade_setting", fn(h.arcade_setting), nullptr,
         []() -> int {
             held<int> arcade(setup_arcade.index, 1);
             return net_hook.arcade_setting() == 1;
         }},
        {"set_off_course", fn(h.set_off_course), nullptr,
         []() -> int {
             held<float> bias(race_off_course_bias, 0), scale(race_off_course_scale, 0);
             net_hook.set_off_course(1.5f, 2.5f);
             // Both numbers are exact in binary, so comparing floats with == is sound here.
             return race_off_course_bias == 1.5f && race_off_course_scale == 2.5f;
         }},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<net_hooks>((int)(sizeof rows / sizeof rows[0]));
}

// The loading screen is the scene's own function here, so its address is compared. The terrain and
// auto pilot records have an adapter instead, which is tested through the log.
TEST(Wiring, Scene)
{
    ts_wire();
    const scene_hooks &h = scene_hook;
    // ground_update and draw_lines only draw: they are set, and what they
    // draw is seen through the scene with a GL context.
    const entry rows[] = {
        {"draw_rider", fn(h.draw_rider), fn(riderdraw_scene_hook), nullptr},
        {"rider_overdue", fn(h.rider_overdue), fn(race_rider_overdue), nullptr},
        {"ground_update", fn(h.ground_update), nullptr, nullptr},
        {"draw_lines", fn(h.draw_lines), nullptr, nullptr},
        {"draw_flares", fn(h.draw_flares), fn(flare_draw_all), nullptr},
        {"loading_screen", fn(h.loading_screen), fn(scene_draw_loading_screen), nullptr},
        {"check_finished", fn(h.check_finished), fn(timing_check_finished), nullptr},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    // The rows that are merely checked for being set still count towards the size.
    covers<scene_hooks>((int)(sizeof rows / sizeof rows[0]));
}

// This record also carries the roster and its length, which are data and not functions, so its
// size is not checked against the rows.
TEST(Wiring, RaceRules)
{
    ts_wire();
    const race_hooks &h = race_hook;
    const entry rows[] = {
        {"progress", fn(h.progress), nullptr, []() -> int { return logs(race_hook.progress); }},
        {"series_record_event", fn(h.series_record_event), fn(series_record_event), nullptr},
        {"sound_load", fn(h.sound_load), fn(engine_sound_load), nullptr},
        {"sound_free", fn(h.sound_free), fn(engine_sound_free), nullptr},
        {"set_personality", fn(h.set_personality), fn(autopilot_set_personality), nullptr},
        {"roster", h.roster, nullptr, nullptr},
        {"trackside_camera", fn(h.trackside_camera), nullptr,
         []() -> int {
             // The whole camera is saved and put back, since the hook may set more than the
             // position looked at here.
             trackside_camera old = view_trackside;
             const float at[3] = {1, 2, 3};
             race_hook.trackside_camera(at);
             int ok = view_trackside.position[0] == 1 && view_trackside.position[1] == 7 &&
                      view_trackside.position[2] == 3; // 5 ft above the place
             view_trackside = old;
             return ok;
         }},
        {"lines_leave", fn(h.lines_leave), fn(autopilot_lines_leave), nullptr},
        {"lines_setup", fn(h.lines_setup), fn(autopilot_lines_setup), nullptr},
        {"track_index", fn(h.track_index), fn(shell_track_index), nullptr},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    // The auto pilot's field, row for row.
    int n = (int)AUTOPILOT_ROSTER < (int)RACE_LINEUP ? (int)AUTOPILOT_ROSTER : (int)RACE_LINEUP;
    // The installed roster is as long as the shorter of the two limits. A wrong count ends the
    // test here, because the loop below would read past the rows.
    ASSERT_EQ(h.roster_count, n);
    for (int i = 0; i < n; i++) {
        const robot_roster_row &r = robot_roster[i];
        const race_roster_row &w = h.roster[i];
        // The fields are compared with ==, so where one is a pointer both rows must share the same
        // pointer, not merely equal text.
        EXPECT_TRUE(w.number == r.number && w.personality == r.personality && w.bike == r.bike &&
                    w.body == r.body && w.head == r.head && w.bike_gfx == r.bike_gfx &&
                    w.wheels == r.wheels)
            << "roster row " << i;
    }
}

// The arrays are static because the returned list just points at them and is used after this
// function has ended. Nothing in it may be freed.
demo_list two_demos(void)
{
    static char a[] = "demos/a.qzdemo", b[] = "demos/b.qzdemo", an[] = "a", bn[] = "b";
    static char *files[] = {a, b}, *names[] = {an, bn};
    return demo_list{2, files, names};
}

// The menus reach the shell through adapters, nearly all of which read or set one shell field.
// Each row sets that field, calls the hook and lets held restore it.
TEST(Wiring, Menus)
{
    ts_wire();
    const menu_hooks &h = menu_hook;
    const entry rows[] = {
        {"race_reset", fn(h.race_reset), fn(race_reset), nullptr},
        {"window", fn(h.window), nullptr,
         []() -> int {
             static int stand_in;
             // The address of an int serves as a window pointer. This is sound as long as the hook
             // hands it on without looking inside.
             held<wenk_window *> w(shell.window, (wenk_window *)&stand_in);
             return menu_hook.window() == (wenk_window *)&stand_in;
         }},
        {"game_clock", fn(h.game_clock), nullptr,
         []() -> int {
             held<double> c(shell.loop.time.game_clock, 8.25);
             return menu_hook.game_clock() == 8.25;
         }},
        {"frame_histogram", fn(h.frame_histogram), nullptr,
         []() -> int {
             int n = 0;
             int *b = menu_hook.frame_histogram(&n);
             // The menu gets the shell's own array and not a copy, along with its number of
             // buckets.
             return b == shell.loop.time.histogram && n == LOOP_HISTOGRAM_BUCKETS;
         }},
        {"rotate_lineup", fn(h.rotate_lineup), nullptr,
         []() -> int {
             held<int> r(shell_opts.rotate_lineup, 1);
             return menu_hook.rotate_lineup() == 1;
         }},
        {"password", fn(h.password), nullptr,
         []() -> int {
             static const char pw[] = "pw";
             held<const char *> p(shell_opts.password, pw);
             // Compares the pointers, so the hook must pass on the option itself.
             return menu_hook.password() == pw;
         }},
        {"probed_fragment_shader", fn(h.probed_fragment_shader), nullptr,
         []() -> int {
             held<int> p(shell.probed_fragment_shader, 1);
             return menu_hook.probed_fragment_shader() == 1;
         }},
        {"probed_framebuffer_object", fn(h.probed_framebuffer_object), nullptr,
         []() -> int {
             held<int> p(shell.probed_framebuffer_object, 1);
             return menu_hook.probed_framebuffer_object() == 1;
         }},
        {"demo_count", fn(h.demo_count), nullptr,
         []() -> int {
             // held copies the list's count and pointers, not the names, which is enough to put
             // the shell's own list back.
             held<demo_list> d(shell.demos, two_demos());
             return menu_hook.demo_count() == 2;
         }},
        {"demo_file", fn(h.demo_file), nullptr,
         []() -> int {
             held<demo_list> d(shell.demos, two_demos());
             // Index 1 is the last of the two demos; 2 lies just past the end and must give null.
             return menu_hook.demo_file(1) == shell.demos.files[1] &&
                    menu_hook.demo_file(2) == nullptr;
         }},
        {"demo_name", fn(h.demo_name), nullptr,
         []() -> int {
             held<demo_list> d(shell.demos, two_demos());
             // The other end of the range: an index below zero must give null as well.
             return menu_hook.demo_name(0) == shell.demos.display_names[0] &&
                    menu_hook.demo_name(-1) == nullptr;
         }},
        {"window_mode_set", fn(h.window_mode_set), nullptr,
         []() -> int {
             // Starts from 0 so that the 3 seen afterwards must come from the hook.
             held<int> m(shell.mode_at_open, 0);
             menu_hook.window_mode_set(3);
             return shell.mode_at_open == 3;
         }},
        {"roost_set", fn(h.roost_set), nullptr,
         []() -> int {
             held<int> r(shell_opts.roost_percentage, 0);
             menu_hook.roost_set(40);
             return shell_opts.roost_percentage == 40;
         }},
        {"render_stats_on", fn(h.render_stats_on), nullptr,
         []() -> int {
             held<int> r(shell_opts.draw_render_stats, 0);
             // This hook takes no value: it can switch the statistics on, but not off.
             menu_hook.render_stats_on();
             return shell_opts.draw_render_stats == 1;
         }},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    covers<menu_hooks>((int)(sizeof rows / sizeof rows[0]));
}

// The editor record mixes functions with key numbers, so the functions go through check and the
// keys are compared in a table of their own.
TEST(Wiring, Editor)
{
    ASSERT_EQ(widget_keys_init(), 1); // start-up reads the keys before the wiring
    ts_wire();
    const ed_shell_hooks &h = ed_shell;
    const entry rows[] = {
        {"pointer", fn(h.pointer), nullptr,
         []() -> int {
             // Two different numbers, so swapped x and y would be noticed.
             held<menu_pointer> p(widget_pointer, menu_pointer{12, 34});
             int x = 0, y = 0;
             ed_shell.pointer(&x, &y);
             return x == 12 && y == 34;
         }},
        {"view_extent", fn(h.view_extent), nullptr,
         []() -> int {
             held<int> w(current_view.window_width, 320), ht(current_view.window_height, 240);
             int x = 0, y = 0;
             ed_shell.view_extent(&x, &y);
             return x == 320 && y == 240;
         }},
        {"track_folder", fn(h.track_folder), nullptr,
         []() -> int {
             char old[sizeof race.track_dir];
             // An array cannot be assigned, so held does not fit and the folder name is saved by
             // hand.
             memcpy(old, race.track_dir, sizeof old);
             snprintf(race.track_dir, sizeof race.track_dir, "wired");
             const char *named = ed_shell.track_folder();
             // The "@" in front makes it a path in the per-user folder. It is compared before the
             // name is emptied, as the result may depend on that buffer.
             int ok = named && !strcmp(named, "@wired");
             race.track_dir[0] = 0;
             ok &= ed_shell.track_folder() == nullptr; // no track, no folder
             memcpy(race.track_dir, old, sizeof old);
             return ok;
         }},
        {"draw_statues", fn(h.draw_statues), fn(statue_draw_all), nullptr},
        {"shaders_in_use", fn(h.shaders_in_use), fn(glx_shaders_on), nullptr},
    };
    check(rows, (int)(sizeof rows / sizeof rows[0]));
    // Has no row above because check demands that every entry is set, and this one must stay null.
    EXPECT_EQ(h.widget_hit, nullptr) << "the editor tests its own panel";
    // The installed keys are copies of the widget keys as they were when ts_wire ran, with paint
    // and drag on the keys for cursor left and right.
    const struct {
        const char *name;
        int installed, key;
    } keys[] = {
        {"paint_key", h.paint_key, widget_keys.cursor_left},
        {"drag_key", h.drag_key, widget_keys.cursor_right},
        {"up_key", h.up_key, widget_keys.up},
        {"down_key", h.down_key, widget_keys.down},
        {"left_key", h.left_key, widget_keys.left},
        {"right_key", h.right_key, widget_keys.right},
    };
    for (const auto &k : keys) {
        // If the keys had not been read before the wiring, both sides could be 0 and the
        // comparison below would still pass.
        EXPECT_NE(k.installed, 0) << k.name;
        EXPECT_EQ(k.installed, k.key) << k.name;
    }
}

} // namespace
