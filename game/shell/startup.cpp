// Start-up: the game-data check, defaults and settings, the command line,
// the track and demo lists, the window and its OpenGL state, the input
// bindings and the physics world, in that order.
#include "game/shell/shell_run.h"

#include <GL/gl.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "base/cpu.h"
#include "base/font.h"
#include "base/fs.h"
#include "base/glx.h"
#include "base/glx_state.h"
#include "base/shader.h"
#include "base/stream.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "game/rules/cfg.h"
#include "game/rules/cfg_video_modes.h"
#include "game/rules/series.h"
#include "game/rules/setup.h"
#include "game/shell/loop_race.h"
#include "game/ui/console.h"
#include "game/ui/menu.h"
#include "game/ui/widget.h"
#include "platform/wenk.h"
#include "platform/wenk_audio.h"
#include "sim/shape.h"
#include "sim/sim.h"
#include "terrain/statue_grid.h"
#include "view/engine_sound.h"
#include "view/loading.h"

shell_run shell;
volatile sig_atomic_t shell_quit;

static void shell_on_signal(int) { shell_quit = 1; }

// SIGINT and SIGTERM ask for the orderly shutdown instead of killing the
// program, so the settings are still written. Installed before the window
// system starts, which then leaves them in place. A closed standard output
// must not kill a --record-video run: writes fail instead.
static void shell_signals(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = shell_on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, 0);
    sigaction(SIGTERM, &sa, 0);
    signal(SIGPIPE, SIG_IGN);
}

// Reads the command line once before anything else happens, so that a bad
// command line ends with its message before any file is written or any
// window opens. The real reading comes after the settings (which it
// overrides) and cannot fail differently.
static int shell_check_args(int argc, char **argv)
{
    shell_options o;
    loop_state l;
    shell_options_defaults(&o);
    loop_state_defaults(&l);
    opt_cursor c;
    opt_cursor_init(&c, argc, argv);
    const char *demo;
    int r = shell_parse_args(&c, &o, &l, &demo, stderr);
    if (r == SHELL_ARGS_ERROR)
        return 1;
    if (r == SHELL_ARGS_OPEN_HOME) {
        fs_open_home_folder();
        return 0;
    }
    return SHELL_CONTINUE;
}

// The expected digest was set by main (a build setting of the executable).
static int shell_check_data(void)
{
    if (fs_check_game_data())
        return 1;
    wenk_message_box("Problem starting Trelvane", "Can't find game data\n");
    return 0;
}

static void shell_defaults(void)
{
    util_console_clear();
    console_reset();
    // Said on standard error when it happened; the player sees it here.
    if (wenk_log_failure())
        util_console_print(wenk_log_failure());
    memset(&cfg_server_history, 0, sizeof cfg_server_history);
    cfg_video_modes_build();
    shell_opts.mmx = cpu_detect_mmx();
    if (!shell_opts.mmx)
        wenk_log("This CPU does not have MMX!\n");
    setup_apply_stability((int)setup_stability.value);
    cfg_graphics_preset_apply(0);
    setup_skin_lists_build();
}

static void shell_settings_derived(void)
{
    shell_options_from_settings(&shell_opts, cfg_ground_detail.value,
                                cfg_ground_texture_detail.value, cfg_ground_texture_dim.index,
                                cfg_model_detail.value, cfg_model_texture_detail.value,
                                cfg_roost_density.value);
    shell_opts.width = cfg_xres;
    shell_opts.height = cfg_yres;
    shell_opts.draw_fps = cfg_draw_fps;
    shell_opts.draw_time = cfg_draw_time;
    shell_opts.draw_ping = cfg_draw_ping;
}

// The second, effective reading of the command line (its messages were
// already written by the first).
static void shell_read_args(int argc, char **argv)
{
    char *buf = 0;
    size_t len = 0;
    FILE *quiet = open_memstream(&buf, &len);
    opt_cursor c;
    opt_cursor_init(&c, argc, argv);
    shell_parse_args(&c, &shell_opts, &shell.loop, &shell.demo_arg, quiet ? quiet : stderr);
    if (quiet)
        fclose(quiet);
    free(buf);
    cfg_xres = shell_opts.width;
    cfg_yres = shell_opts.height;
    cfg_draw_fps = shell_opts.draw_fps;
    cfg_draw_time = shell_opts.draw_time;
    cfg_draw_ping = shell_opts.draw_ping;
    wenk_set_debug_level(shell_opts.verbose);
    cpu_mmx = shell_opts.mmx;
}

// The first line of "<dir>/desc": its bytes up to the end of the file, a
// carriage return, a line feed or a zero byte.
static int shell_read_desc(const char *dir, char *out, int cap)
{
    char name[FS_NAME_MAX + 1];
    if (snprintf(name, sizeof name, "@%s/desc", dir) >= (int)sizeof name)
        return 0;
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    int n = 0, ch;
    while (n < cap - 1 && (ch = fs_getc(s)) > 0 && ch != '\r' && ch != '\n')
        out[n++] = (char)ch;
    out[n] = 0;
    fs_close(s);
    return 1;
}

static int shell_lists(void)
{
    const char *const *names = fs_list();
    track_list_build(&shell.tracks, names, shell_read_desc);
    if (shell.tracks.count == 0) {
        fputs("No tracks found\n", stderr);
        return 0;
    }
    cfg_track_list_set(shell.tracks.dirs, shell.tracks.long_names, shell.tracks.count);
    demo_list_build(&shell.demos, names);
    series_load_from(names, shell_track_index);
    menu_series_reset();
    if (!(shell_opts.start_track && cfg_track_select_dir(shell_opts.start_track)))
        cfg_track_select_dir(cfg_configured_track_name);
    return 1;
}

// A recording that cannot be written is refused before the window opens
// rather than mixed into nowhere.
static int shell_open_recorded_audio(void)
{
    if (!shell.loop.record_audio_name)
        return 1;
    shell.loop.record_audio = fs_open(shell.loop.record_audio_name, "wb");
    if (shell.loop.record_audio) {
        fs_say_write_failure(shell.loop.record_audio); // a full disk is said at once
        return 1;
    }
    const char *why = fs_error_text(errno);
    fprintf(stderr, "Can't open \"%s\" for --record-audio: %s\n", shell.loop.record_audio_name,
            why);
    wenk_log("Can't open \"%s\" for --record-audio: %s\n", shell.loop.record_audio_name, why);
    return 0;
}

static int shell_open_window(void)
{
    int index = cfg_video_mode.index;
    int depth = shell.loop.colour_depth;
    shell.mode_at_open = index;
    if (index == VIDEO_MODE_WINDOWED)
        shell.window =
            wenk_gl_open("Trelvane", shell_opts.width, shell_opts.height, depth, 0, 16, 0, 0);
    else {
        int w = index < cfg_video_modes.count ? cfg_video_modes.widths[index] : 0;
        int h = index < cfg_video_modes.count ? cfg_video_modes.heights[index] : 0;
        shell.window = wenk_gl_open("Trelvane", w, h, depth | WENK_WINDOW_FULLSCREEN, 0, 16, 0, 0);
    }
    if (shell.window)
        return 1;
    wenk_log("Can't open the game window\n");
    return 0;
}

// The capability probe, its log lines and the settings that switch
// capabilities off.
static void shell_probe_gl(void)
{
    glx_load_extensions();
    shell.probed_fragment_shader = glx_info.fragment_shader;
    shell.probed_framebuffer_object = glx_info.framebuffer_object;
    wenk_log("GL_VENDOR: %s\n", glx_info.vendor);
    wenk_log("GL_RENDERER: %s\n", glx_info.renderer);
    wenk_log("GL_VERSION: %s\n", glx_info.version);
    wenk_log("GL_EXTENSIONS: %s\n", glx_info.extensions);
    if (cfg_ground_mipmaps.index == 0)
        glx_info.generate_mipmap = 0;
    if (cfg_use_shader.index == 1 && glx_info.fragment_shader)
        shader_init_programs();
    if (cfg_use_shader.index == 0)
        glx_info.vertex_shader = glx_info.fragment_shader = 0;
}

// Fonts and the HUD images, loaded once for the run.
static void shell_load_images(void)
{
    tex_set_gl_available(1);
    font_load_all();
    loading_screen_init();
    shell.hud_tach = tex_load("!@tach.png");
    shell.hud_shifter = tex_load("!@shifter.png");
    shell.hud_pitboard = tex_load("!@pitboard.png");
    tex_load("!@title.ppm");
}

static void shell_open_audio(void)
{
    if (shell.loop.record_audio)
        shell.audio =
            wenk_audio_open_readback(shell.window, LOOP_AUDIO_RATE, LOOP_AUDIO_BLOCK_FRAMES);
    else if (!shell.loop.no_sound)
        shell.audio = wenk_audio_open(shell.window);
    engine_sound_set_audio(shell.audio);
}

// Waits up to about 10 s for the first frame, then sets up the GL state in
// it; 0 when no frame came or it could not be shown.
static int shell_first_frame(void)
{
    wenk_frame *f = 0;
    for (int i = 0; i < LOOP_WAIT_FRAME_TRIES && !f && !shell_quit; i++) {
        f = wenk_begin_frame(shell.window);
        if (!f)
            wenk_sleep(0, 62500, 0, 0);
    }
    if (!f) {
        if (!shell_quit)
            wenk_log("No OpenGL frame came from the window\n");
        return 0;
    }
    shell_probe_gl();
    glx_startup_state(shell_opts.flat_shading);
    shell_load_images();
    return wenk_end_frame(shell.window);
}

static void shell_bind_one(control_binding *b)
{
    if (b->key_name) {
        if (!wenk_key_lookup(shell.window, &b->key_code, b->key_name))
            b->key_code = 0;
    } else if (b->axis_name)
        b->axis = wenk_axis_open(shell.window, b->axis_name);
}

static void shell_bind_controls(void)
{
    shell.cursor_x = wenk_axis_open(shell.window, "cursor-x");
    shell.cursor_y = wenk_axis_open(shell.window, "cursor-y");
    for (int i = 0; i < CFG_BINDINGS; i++)
        shell_bind_one(&cfg_bindings[i]);
    for (control_table_entry *e = shell.controls; e->binding >= 0; e++)
        e->value = 0;
    widget_keys_init();
}

// A start-up step failed (status 1) or the player closed the window while
// it waited (status 0): shutdown closes what was opened.
static int shell_failed(int status)
{
    shell.exit_status = status;
    return shell_shutdown();
}

int shell_startup(int argc, char **argv)
{
    int r = shell_check_args(argc, argv);
    if (r != SHELL_CONTINUE)
        return r;
    memset(&shell, 0, sizeof shell);
    shell.exit_status = 0;
    control_table_copy(shell.controls);
    loop_state_defaults(&shell.loop);
    shell_options_defaults(&shell_opts);
    shell_signals();
    // Missing data is a failure, not a normal end. Nothing is open and the
    // settings are not read yet: nothing to close or save.
    if (!shell_check_data())
        return 1;
    shell_defaults();
    cfg_read();
    shell_settings_derived();
    shell_read_args(argc, argv);
    shell_apply_options();
    // From here on every failure ends through the shutdown, which closes what
    // start-up reached in order; a close request while waiting is no failure.
    if (!shell_lists() || !shell_open_recorded_audio() || !shell_open_window())
        return shell_failed(1);
    util_console_set_clock(&shell.loop.time.game_clock);
    shell_open_audio();
    if (!shell_first_frame())
        return shell_failed(!shell_quit);
    shell_bind_controls();
    shell_install_hooks();
    if (!sim_open()) {
        wenk_log("Can't create the physics world\n");
        return shell_failed(1);
    }
    loop_race_start(shell.demo_arg);
    menu_open(shell_opts.connect_target ? MENU_NONE : MENU_MAIN);
    shell.demo_arg = 0;
    loop_time_start(&shell.loop.time, loop_wall_clock.now(0));
    shell.frame_time_min = 1;
    shell.frame_time_max = 0;
    shell.started = 1;
    return SHELL_CONTINUE;
}
