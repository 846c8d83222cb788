// One frame of the loop: camera choice, drawing, time keeping, the fixed
// steps and the work after them.
#include "game/shell/shell_run.h"

#include <GL/gl.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/font.h"
#include "base/glx_state.h"
#include "base/util_console.h"
#include "editor/ed.h"
#include "game/rules/cfg.h"
#include "game/rules/cfg_video_modes.h"
#include "game/rules/race.h"
#include "game/shell/loop_camera.h"
#include "game/shell/loop_race.h"
#include "game/ui/menu.h"
#include "game/ui/widget.h"
#include "net/net.h"
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "view/engine_sound.h"
#include "view/hud.h"
#include "view/scene.h"
#include "view/view.h"

// Runs one pass of the main loop: draw, sound, measure time, then advance the game. loop_frame
// draws the state left by the previous frame's steps, measures the elapsed time through
// loop_wall_clock and runs as many fixed steps as that time has made due. Drawing therefore
// follows the frame rate, while the simulation follows the clock. The functions share their state
// through shell.loop, and the camera mode chosen at the start of a frame steers its drawing, sound
// and closing work.
static double wall_now(void *)
{
    int s, us;
    wenk_time(&s, &us);
    return s + us * 1e-6;
}

static void wall_sleep(void *, double seconds)
{
    if (seconds <= 0)
        return;
    // Splits the time into whole seconds and microseconds: 1.25 becomes 1 and 250000.
    int s = (int)seconds;
    wenk_sleep(s, (int)((seconds - s) * 1e6), 0, 0);
}

const loop_clock loop_wall_clock = {wall_now, wall_sleep, 0};

// Writes all of data; 0 when standard output refused it.
static int write_all(const void *data, size_t n)
{
    if (fwrite(data, 1, n, stdout) == n)
        return 1;
    return 0;
}

// Sends one frame to standard output as a binary PPM image. After a failed write video_written_off
// makes later calls return at once; a failed allocation just drops this frame.
void loop_record_video_frame(int width, int height)
{
    if (shell.loop.video_written_off || width <= 0 || height <= 0)
        return;
    size_t row = (size_t)width * 3;
    unsigned char *pixels = (unsigned char *)malloc(row * height);
    if (!pixels)
        return;
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    int ok = fprintf(stdout, "P6\n%d %d\n255\n", width, height) > 0;
    // OpenGL delivers the bottom row first and PPM expects the top row first, so the rows are
    // written from last to first.
    for (int y = height - 1; ok && y >= 0; y--)
        ok = write_all(pixels + row * y, row);
    if (ok)
        ok = fflush(stdout) == 0;
    free(pixels);
    if (!ok) {
        // A reader that went away must not end the race: stop sending frames.
        shell.loop.video_written_off = 1;
        wenk_log("Standard output closed (%s): no more video frames\n", strerror(errno));
    }
}

// A line of text centred on a 30-line overlay, lines_down below its top.
static void loop_overlay_text(float lines_down, const char *text)
{
    glx_overlay_begin();
    widget_begin_overlay(30);
    widget_cursor c = {0, 0};
    widget_translate(&c, 0, -lines_down);
    // The overlay is 30 units high whatever the window size, so its width follows the aspect
    // ratio: 1920 by 1080 gives about 53.3 units. A height of 0 is replaced by 1 to avoid dividing
    // by zero.
    float width =
        30.0f * (float)shell.frame_width / (float)(shell.frame_height > 0 ? shell.frame_height : 1);
    text_draw_centred_shadowed(1, 1, 1, 1, 0, width, text);
    widget_end();
    glx_overlay_end();
}

static void loop_draw(wenk_frame *f)
{
    shell.frame_width = f->width;
    shell.frame_height = f->height;
    // Only a windowed game takes over the size of the frame; in other modes the configured
    // resolution stays as it was.
    if (shell.mode_at_open == VIDEO_MODE_WINDOWED) {
        cfg_xres = shell_opts.width = f->width;
        cfg_yres = shell_opts.height = f->height;
    }
    shell_view_settings();
    view_request v = {};
    v.camera_mode = shell.loop.camera_mode;
    int local;
    // Slot -1 tells the view that there is no rider to show.
    v.viewed_slot = race_viewed_rider(&local) ? race.viewed_slot : -1;
    v.viewed_local = local;
    v.orbit_yaw = shell.loop.orbit_yaw;
    v.orbit_distance = shell.loop.orbit_distance;
    v.orbit_height = shell.loop.orbit_height;
    for (int k = 0; k < 3; k++)
        v.chase_centre[k] = shell.loop.chase_centre[k];
    v.width = f->width;
    v.height = f->height;
    if (v.camera_mode == VIEW_CAMERA_EDITOR) {
        // The editor draws its own top-down view and panel in place of the scene.
        current_view.window_width = f->width;
        current_view.window_height = f->height;
        scene_set_projection((float)f->width, (float)f->height);
        ed_draw();
    } else {
        view_render(&v);
    }
    if (shell.loop.hud_on) {
        if (v.camera_mode == VIEW_CAMERA_RIDER || v.camera_mode == VIEW_CAMERA_ORBIT)
            hud_draw_race(race.viewed_slot);
        hud_draw_results(race.viewed_slot);
    }
    // Captured after the scene and the HUD but before the overlay texts and the menu, so neither
    // of those appears in the video.
    if (shell.loop.record_video && !shell.loop.paused &&
        shell.loop.camera_mode != VIEW_CAMERA_TITLE)
        loop_record_video_frame(f->width, f->height);
    if (shell.loop.paused && shell.loop.pause_text_on)
        loop_overlay_text(1, "Paused");
    if (local && world_state.online && world_state.own_start_gate == TRACK_NO_SLOT)
        loop_overlay_text(28, "Warmup mode - collisions disabled");
    menu_draw();
    if (shell.loop.glfinish)
        glFinish();
}

// Retires one notice at a time and gives the next one 5 seconds from now. If the expiry was 12 and
// the clock reads 12.1, the next notice lasts until 17.1. It runs on game_clock, not on wall time.
static void loop_notices(void)
{
    if (shell.loop.time.game_clock > util_console.notice_expiry && util_console.notice_count >= 1) {
        util_console.notice_count--;
        util_console.notice_expiry = shell.loop.time.game_clock + 5;
    }
}

// The pointer for the widgets; a move reaches the open menu (a drag while
// the button is held, else the hover highlight).
static void loop_pointer(void)
{
    widget_pointer.x = shell.cursor_x ? wenk_axis_read(shell.cursor_x) : 0;
    widget_pointer.y = shell.cursor_y ? wenk_axis_read(shell.cursor_y) : 0;
    if (menu.open == MENU_NONE)
        return;
    // The last position is kept, so a pointer at rest sends the menu nothing.
    if (widget_pointer.x != shell.loop.hover_x || widget_pointer.y != shell.loop.hover_y) {
        shell.loop.hover_x = widget_pointer.x;
        shell.loop.hover_y = widget_pointer.y;
        menu_pointer_moved(widget_pointer.x, widget_pointer.y, shell.loop.pointer_held,
                           menu.capture != 0);
    }
}

// Every rider's engine, quiet while paused or editing and behind a menu
// over the player's own riding, softer behind a menu over someone else's.
static void loop_engine_sound(int viewed_local)
{
    int menu_open = menu.open != MENU_NONE;
    int muted = shell.loop.paused || shell.loop.camera_mode == VIEW_CAMERA_EDITOR ||
                (menu_open && viewed_local);
    float factor =
        engine_sound_volume_factor((int)cfg_volume.value, muted, menu_open && !viewed_local);
    engine_sound_frame(world_state.slot_riders, race_slots.sound, TRACK_SLOTS, factor);
    wenk_audio_update(shell.audio);
}

// Returns 0 when the loop should end: on a quit request, or when the window can't finish the
// frame. Otherwise it returns 1, even if nothing was drawn.
int loop_frame(void)
{
    if (shell_quit || menu.quit)
        return 0;
    menu_frame_begin();
    int local;
    rider *viewed = race_viewed_rider(&local);
    // Chosen before drawing, since the view, the HUD and the video capture all depend on the mode.
    shell.loop.camera_mode = camera_choose(shell.loop.camera_mode, race.loaded, viewed != 0, local);
    wenk_frame *f = wenk_begin_frame(shell.window);
    // Without a frame to draw into, only the drawing is skipped; sound, time and the fixed steps
    // go on.
    if (f) {
        loop_draw(f);
        if (!wenk_end_frame(shell.window))
            return 0;
    }
    if (shell.audio)
        loop_engine_sound(viewed ? local : 0);
    int connected = net_conn.socket >= 0;
    loop_pacing pacing = {shell.loop.lock_fps, shell.loop.warp, connected};
    double dt = loop_time_measure(&shell.loop.time, &loop_wall_clock, &pacing);
    // The extremes are taken before the network correction below, so they record measured frame
    // times rather than adjusted ones.
    if (dt < shell.frame_time_min)
        shell.frame_time_min = (float)dt;
    if (dt > shell.frame_time_max)
        shell.frame_time_max = (float)dt;
    if (connected) {
        // How far the estimated network tick is ahead of the next local one, in seconds. With an
        // estimate of 1010 and a local tick of 1000 that is 9 steps. The factor scales dt, so the
        // local clock is drawn towards the estimate by running at a different rate, not by
        // jumping.
        double x = (double)(net_conn.estimate - sim_state.tick - 1) * LOOP_STEP;
        dt *= clock_sync_factor(x, sim_state.tick >= sim_state.gate_drop_tick);
    }
    loop_time_advance(&shell.loop.time, dt);
    loop_pointer();
    // May run no step on a fast frame and several after a slow one.
    while (loop_time_step_due(&shell.loop.time))
        loop_fixed_step();
    loop_race_warp_restart();
    // The title view has no need of the terrain detail step, and notices don't expire while it is
    // shown.
    if (shell.loop.camera_mode == VIEW_CAMERA_TITLE)
        return 1;
    terrain_lod_step(current_terrain);
    loop_notices();
    return 1;
}
