// Shutdown: everything start-up opened is closed in a fixed order, and the
// settings are written last so that nothing the player changed is lost.
#include "game/shell/shell_run.h"

#include "autopilot/autopilot.h"
#include "base/stream.h"
#include "game/rules/cfg.h"
#include "game/rules/demo.h"
#include "game/rules/race.h"
#include "game/rules/series.h"
#include "net/net.h"
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "sim/sim.h"

static void shutdown_axes(void)
{
    if (shell.cursor_x)
        wenk_axis_close(shell.cursor_x);
    if (shell.cursor_y)
        wenk_axis_close(shell.cursor_y);
    shell.cursor_x = shell.cursor_y = 0;
    for (int i = 0; i < CFG_BINDINGS; i++)
        if (cfg_bindings[i].axis) {
            wenk_axis_close(cfg_bindings[i].axis);
            cfg_bindings[i].axis = 0;
        }
}

// A connected game tells the server it leaves, then forgets the connection.
static void shutdown_network(void)
{
    if (net_conn.socket >= 0) {
        net_disconnect();
        net_pump();
    }
    net_reset();
    race_off_course_bias = 10;
    race_off_course_scale = 1.5f;
}

int shell_shutdown(void)
{
    shutdown_network();
    series_record_event();
    // The learned lines are saved (with --learn) and the library emptied.
    autopilot_lines_leave();
    wenk_log("Deallocating bikes\n");
    race_free_riders();
    wenk_log("Finished deallocating bikes\n");
    demo_playback_close();
    demo_record_close();
    race_track_free();
    if (sim_state.open)
        sim_close();
    shutdown_axes();
    if (shell.audio) {
        wenk_audio_close(shell.audio);
        shell.audio = 0;
    }
    // A failed write was said when it happened; the run still ends as failed.
    if (shell.loop.record_audio && !fs_close(shell.loop.record_audio))
        shell.exit_status = 1;
    shell.loop.record_audio = 0;
    if (shell.window) {
        wenk_gl_close(shell.window);
        shell.window = 0;
    }
    // A start-up that failed before the loop changed nothing the player
    // set: the settings file stays exactly as it was read.
    if (shell.started)
        cfg_write();
    udp_cleanup();
    track_list_free(&shell.tracks);
    demo_list_free(&shell.demos);
    return shell.exit_status;
}
