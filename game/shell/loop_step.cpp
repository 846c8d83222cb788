// One fixed step of 1/128 s: the input events stamped before the step's
// moment, the control channels and the shell's own keys.
#include "game/shell/shell_run.h"

#include "base/stream.h"
#include "editor/ed.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/shell/loop_camera.h"
#include "game/shell/loop_events.h"
#include "game/shell/loop_race.h"
#include "game/shell/screenshot.h"
#include "game/ui/menu.h"
#include "game/ui/widget.h"
#include "net/net.h"
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "sim/world_tick.h"
#include "view/view.h"

// Keys that act on a press when no menu is open and a race is shown.
static void step_shell_key(int code)
{
    loop_state *l = &shell.loop;
    if (code == cfg_bindings[CFG_BIND_PAUSE].key_code && !net_connected())
        l->paused = !l->paused;
    else if (code == cfg_bindings[CFG_BIND_STEP].key_code && l->paused)
        world_tick();
    else if (code == '\t') {
        if (l->camera_mode == VIEW_CAMERA_EDITOR)
            loop_race_leave_editor();
        l->camera_mode = camera_cycle(l->camera_mode, shell_opts.editor);
    } else if (code == cfg_bindings[CFG_BIND_REWIND].key_code)
        demo_seek(-1, shell_opts.accurate_skip);
    else if (code == cfg_bindings[CFG_BIND_SKIP].key_code)
        demo_seek(+1, shell_opts.accurate_skip);
    else if (code == cfg_bindings[CFG_BIND_PREV].key_code)
        loop_race_neighbour(-1);
    else if (code == cfg_bindings[CFG_BIND_NEXT].key_code)
        loop_race_neighbour(+1);
    else if (code == cfg_bindings[CFG_BIND_SCREENSHOT].key_code &&
             l->camera_mode != VIEW_CAMERA_EDITOR)
        main_screenshot();
}

static void step_event(int code, int down)
{
    if (code == WENK_EVENT_CLOSE) {
        // The close box (and SIGINT/SIGTERM through the window system) quits
        // through the orderly shutdown.
        if (down)
            shell_quit = 1;
        return;
    }
    control_table_key(shell.controls, cfg_bindings, code, down);
    if (widget_keys.cursor_left && code == widget_keys.cursor_left)
        shell.loop.pointer_held = down;
    if (!down) {
        // The editor also follows releases (the end of a paint or drag).
        if (shell.loop.camera_mode == VIEW_CAMERA_EDITOR && menu.open == MENU_NONE)
            ed_key(code, 0);
        return;
    }
    if (menu_route_key(code, cfg_bindings[CFG_BIND_CONSOLE].key_code,
                       shell.loop.camera_mode == VIEW_CAMERA_EDITOR)) {
        if (!race.loaded)
            shell.loop.camera_mode = VIEW_CAMERA_TITLE;
        return;
    }
    if (shell.loop.camera_mode == VIEW_CAMERA_TITLE)
        return;
    if (shell.loop.camera_mode == VIEW_CAMERA_EDITOR && ed_key(code, 1))
        return;
    step_shell_key(code);
}

static int step_window_events(void *, int all, unsigned s, unsigned us, int *code, int *down)
{
    return all ? wenk_next_event(shell.window, code, down)
               : wenk_next_event_before(shell.window, code, down, s, us);
}

// Where the steps take their events from: the window's queue, or a source a
// test hands in.
static loop_event_source step_source = step_window_events;
static void *step_context;

void loop_step_events_from(loop_event_source source, void *ctx)
{
    step_source = source ? source : step_window_events;
    step_context = source ? ctx : nullptr;
}

static void step_axes(void)
{
    for (control_table_entry *e = shell.controls; e->binding >= 0; e++) {
        const control_binding *b = &cfg_bindings[e->binding];
        if (b->axis)
            e->value = control_axis_value(wenk_axis_read(b->axis), b->axis_low, b->axis_high);
    }
    control_channels_sum(shell.controls, &shell.channels);
}

// The step's block of mixed audio: 690 stereo sample frames of one byte.
static void step_record_audio(void)
{
    if (!shell.audio || !shell.loop.record_audio)
        return;
    const unsigned char *block = wenk_audio_read_block(shell.audio);
    if (block)
        fs_write(shell.loop.record_audio, block, LOOP_AUDIO_BLOCK_FRAMES * 2);
}

void loop_fixed_step(void)
{
    for (int c = 0; c < CONTROL_CHANNELS; c++)
        shell.channels.value[c] = 0;
    loop_take_events(loop_time_step_moment(&shell.loop.time), shell.loop.time.last_frame,
                     step_source, step_context, step_event);
    // A binding being captured can also take a pushed axis.
    if (menu.capture)
        menu_capture_poll_axes();
    step_axes();
    int local;
    race_viewed_rider(&local);
    // The race stands still behind a menu over the player's own riding.
    if (menu.open != MENU_NONE && local && !net_connected())
        return;
    if (shell.loop.camera_mode == VIEW_CAMERA_EDITOR) {
        ed_update();
        if (!net_connected())
            return; // offline the race stands still while the track is edited
    }
    if (menu.open == MENU_NONE && shell.loop.camera_mode != VIEW_CAMERA_TITLE)
        loop_race_ride();
    if (net_connected())
        shell.loop.paused = 0;
    net_pump();
    if (!race.loaded)
        shell.loop.camera_mode = VIEW_CAMERA_TITLE;
    if (shell.loop.paused || shell.loop.camera_mode == VIEW_CAMERA_TITLE)
        return;
    if (net_conn.socket >= 0 && net_conn.estimate < 1)
        return; // connected: the race waits for the server's first tick
    world_tick();
    step_record_audio();
}
