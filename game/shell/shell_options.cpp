// The command-line option table, the built-in option values and the values
// derived from the settings.
#include "game/shell/shell_options.h"
#include "base/mathlib.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "game/shell/loop.h"
#include "platform/wenk.h"

shell_options shell_opts;

void shell_options_defaults(shell_options *o)
{
    memset(o, 0, sizeof *o);
    o->width = 640;
    o->height = 480;
    o->roost_percentage = 1000;
    o->ground_texture_size = 128;
    o->terrain_error_scale = 0.02f;
    o->max_detail_distance = 70;
    o->detail_fade_end = 75;
    o->lod_scale = 1.0f;
    o->draw_ping = 1;
}

void shell_options_from_settings(shell_options *o, double ground_detail,
                                 double ground_texture_detail, int ground_texture_dim_index,
                                 double model_detail, double model_texture_detail,
                                 double roost_density)
{
    o->terrain_error_scale = (float)(0.125 / ground_detail);
    o->ground_ring_level = (int)m_clampd(10 - ground_texture_detail, 0, 10);
    o->ground_texture_size = 32 << ground_texture_dim_index;
    double s = m_clampd(100 - model_detail, 0, 100) * 0.02;
    if (s > 1)
        s = s * s * s;
    o->lod_scale = (float)s;
    o->lod_bias = (float)(50 - 50 * m_clampd((model_detail - 10) * 0.05, 0, 1));
    o->texture_level = (int)m_clampd(10 - model_texture_detail, 0, 10);
    o->roost_percentage = (int)roost_density;
}

// One option: a flag (takes_value 0) or an option with a value. apply gets
// the value (null when the option was the last argument) and returns 0 for a
// bad value; bad_arg says whether that is reported ("Bad arg for NAME").
struct shell_option {
    const char *name;
    int takes_value;
    int bad_arg;
    int (*apply)(shell_options *o, loop_state *l, const char *value);
};

static int scan_int(const char *v, int *out) { return v && sscanf(v, "%d", out) == 1; }
static int scan_float(const char *v, float *out) { return v && sscanf(v, "%f", out) == 1; }
// The value's leading integer, 0 when there is none; no value keeps *out.
static int leading_int(const char *v, int *out)
{
    if (v)
        *out = atoi(v);
    return 1;
}

#define FLAG(fn, stmt)                                           \
    static int fn(shell_options *o, loop_state *l, const char *) \
    {                                                            \
        (void)o;                                                 \
        (void)l;                                                 \
        stmt;                                                    \
        return 1;                                                \
    }
FLAG(opt_fugly, o->flat_shading = 1)
FLAG(opt_nosound, l->no_sound = 1)
FLAG(opt_novertexarrays, o->no_vertex_arrays = 1)
FLAG(opt_learn, o->learning = 1)
FLAG(opt_nolearn, o->learning = 0)
FLAG(opt_debug, o->verbose = 1)
FLAG(opt_super_debug, o->verbose = 2)
FLAG(opt_practice, o->practice = 1)
FLAG(opt_warp, l->warp = 1)
FLAG(opt_record_video, l->record_video = 1)
FLAG(opt_editor, o->editor = 1)
FLAG(opt_hidden_pause, l->pause_text_on = 0)
FLAG(opt_hidden_hud, l->hud_on = 0)
FLAG(opt_accurate_skip, o->accurate_skip = 1)
FLAG(opt_glfinish, l->glfinish = 1)
FLAG(opt_print_orientation, o->print_orientation = 1)
#undef FLAG

static int opt_nommx(shell_options *o, loop_state *, const char *)
{
    if (o->mmx)
        wenk_log("Ignoring MMX\n");
    o->mmx = 0;
    return 1;
}

static int opt_texture_detail(shell_options *o, loop_state *, const char *v)
{
    int n;
    if (!scan_int(v, &n))
        return 0;
    o->texture_level = o->ground_ring_level = m_clampi(n, 0, 4);
    return 1;
}

static int opt_ground_texture_detail(shell_options *o, loop_state *, const char *v)
{
    int n;
    if (!scan_int(v, &n))
        return 0;
    o->ground_ring_level = m_clampi(n, 0, 4);
    return 1;
}

static int opt_roostfrequency(shell_options *o, loop_state *, const char *v)
{
    int n;
    if (!scan_int(v, &n))
        return 0;
    o->roost_percentage = m_clampi(n, 0, 1000);
    return 1;
}

static int opt_erode(shell_options *o, loop_state *, const char *v)
{
    float f;
    if (!scan_float(v, &f))
        return 0;
    o->erosion = (float)m_clampd(f, 0, 1);
    return 1;
}

static int opt_detail(shell_options *o, loop_state *, const char *v)
{
    return scan_float(v, &o->terrain_error_scale);
}

static int opt_max_detail_distance(shell_options *o, loop_state *, const char *v)
{
    float f;
    if (!scan_float(v, &f))
        return 0;
    o->max_detail_distance = f;
    o->detail_fade_end = f + 5;
    return 1;
}

static int opt_lod_scale(shell_options *o, loop_state *, const char *v)
{
    float f;
    if (!scan_float(v, &f))
        return 0;
    o->lod_scale = (float)m_clampd(f, 1e-6, 1e6);
    return 1;
}

static int opt_lod_bias(shell_options *o, loop_state *, const char *v)
{
    return scan_float(v, &o->lod_bias);
}
static int opt_lock_fps(shell_options *, loop_state *l, const char *v)
{
    return scan_float(v, &l->lock_fps);
}

static int opt_fake_lag(shell_options *o, loop_state *, const char *v)
{
    float f;
    if (!scan_float(v, &f))
        return 0;
    o->fake_lag = m_clampd(f * 0.001, 0, 1);
    return 1;
}

static int opt_fake_loss(shell_options *o, loop_state *, const char *v)
{
    int n;
    if (!scan_int(v, &n))
        return 0;
    o->fake_loss = m_clampi(n, 0, 100);
    return 1;
}

static int opt_record_audio(shell_options *, loop_state *l, const char *v)
{
    if (v)
        l->record_audio_name = v;
    return 1;
}

static int opt_rotate_lineup(shell_options *o, loop_state *, const char *v)
{
    scan_int(v, &o->rotate_lineup);
    return 1;
}

// Where the messages of the current reading go.
static FILE *shell_args_err;

static int opt_bikes(shell_options *, loop_state *, const char *)
{
    fputs("--bikes doesn't do anything anymore\n", shell_args_err);
    return 1;
}

static int opt_width(shell_options *o, loop_state *, const char *v)
{
    scan_int(v, &o->width);
    return 1;
}

static int opt_height(shell_options *o, loop_state *, const char *v)
{
    scan_int(v, &o->height);
    return 1;
}

static int opt_depth(shell_options *, loop_state *l, const char *v)
{
    return leading_int(v, &l->colour_depth);
}
static int opt_draw_fps(shell_options *o, loop_state *, const char *v)
{
    return leading_int(v, &o->draw_fps);
}
static int opt_draw_time(shell_options *o, loop_state *, const char *v)
{
    return leading_int(v, &o->draw_time);
}
static int opt_draw_ping(shell_options *o, loop_state *, const char *v)
{
    return leading_int(v, &o->draw_ping);
}
static int opt_draw_render_stats(shell_options *o, loop_state *, const char *v)
{
    return leading_int(v, &o->draw_render_stats);
}

static int opt_track(shell_options *o, loop_state *, const char *v)
{
    if (v)
        o->start_track = v;
    return 1;
}

static int opt_connect(shell_options *o, loop_state *, const char *v)
{
    static const char prefix[] = "trelvane:";
    if (v)
        o->connect_target = strncmp(v, prefix, sizeof prefix - 1) == 0 ? v + sizeof prefix - 1 : v;
    return 1;
}

static int opt_password(shell_options *o, loop_state *, const char *v)
{
    if (v)
        o->password = v;
    return 1;
}

static int opt_chase_center(shell_options *, loop_state *l, const char *v)
{
    float c[3];
    if (!v || sscanf(v, "%f,%f,%f", &c[0], &c[1], &c[2]) != 3)
        return 0;
    memcpy(l->chase_centre, c, sizeof c);
    return 1;
}

// Tried in this order; the first match of a pass is applied. --open-home is
// handled by the caller (it ends the reading at once).
static const shell_option shell_option_table[] = {
    {"--fugly", 0, 0, opt_fugly},
    {"--nosound", 0, 0, opt_nosound},
    {"--novertexarrays", 0, 0, opt_novertexarrays},
    {"--learn", 0, 0, opt_learn},
    {"--nolearn", 0, 0, opt_nolearn},
    {"--nommx", 0, 0, opt_nommx},
    {"--debug", 0, 0, opt_debug},
    {"--super-debug", 0, 0, opt_super_debug},
    {"--practice", 0, 0, opt_practice},
    {"--warp", 0, 0, opt_warp},
    {"--texture-detail", 1, 1, opt_texture_detail},
    {"--ground-texture-detail", 1, 1, opt_ground_texture_detail},
    {"--roostfrequency", 1, 1, opt_roostfrequency},
    {"--erode", 1, 1, opt_erode},
    {"--detail", 1, 1, opt_detail},
    {"--max-detail-distance", 1, 1, opt_max_detail_distance},
    {"--lod-scale", 1, 1, opt_lod_scale},
    {"--lod-bias", 1, 1, opt_lod_bias},
    {"--lock-fps", 1, 1, opt_lock_fps},
    {"--fake-lag", 1, 1, opt_fake_lag},
    {"--fake-loss", 1, 1, opt_fake_loss},
    {"--record-audio", 1, 0, opt_record_audio},
    {"--record-video", 0, 0, opt_record_video},
    {"--rotate-lineup", 1, 0, opt_rotate_lineup},
    {"--editor", 0, 0, opt_editor},
    {"--hidden-pause", 0, 0, opt_hidden_pause},
    {"--hidden-hud", 0, 0, opt_hidden_hud},
    {"--bikes", 1, 0, opt_bikes},
    {"--width", 1, 0, opt_width},
    {"--height", 1, 0, opt_height},
    {"--depth", 1, 0, opt_depth},
    {"--draw-fps", 1, 0, opt_draw_fps},
    {"--draw-time", 1, 0, opt_draw_time},
    {"--draw-ping", 1, 0, opt_draw_ping},
    {"--draw-render-stats", 1, 0, opt_draw_render_stats},
    {"--accurate-skip", 0, 0, opt_accurate_skip},
    {"--track", 1, 0, opt_track},
    {"--connect", 1, 0, opt_connect},
    {"--password", 1, 0, opt_password},
    {"--chase-center", 1, 1, opt_chase_center},
    {0, 0, 0, 0}, // --open-home goes here
    {"--glfinish", 0, 0, opt_glfinish},
    {"--print-orientation", 0, 0, opt_print_orientation},
};

// One pass: 1 when an option matched (and was applied), 0 when none did,
// -1 for a bad value, 2 for --open-home.
static int shell_try_options(opt_cursor *c, shell_options *o, loop_state *l, FILE *err)
{
    for (const shell_option &opt : shell_option_table) {
        if (!opt.name) {
            if (opt_match(c, "--open-home", 0))
                return 2;
            continue;
        }
        const char *value = 0;
        if (!opt_match(c, opt.name, opt.takes_value ? &value : 0))
            continue;
        if (!opt.apply(o, l, value) && opt.bad_arg) {
            fprintf(err, "Bad arg for %s\n", opt.name);
            return -1;
        }
        return 1;
    }
    return 0;
}

int shell_parse_args(opt_cursor *c, shell_options *o, loop_state *l, const char **demo_arg,
                     FILE *err)
{
    *demo_arg = 0;
    shell_args_err = err;
    while (c->remaining > 0) {
        int r = shell_try_options(c, o, l, err);
        if (r == -1)
            return SHELL_ARGS_ERROR;
        if (r == 2)
            return SHELL_ARGS_OPEN_HOME;
        if (r == 1 || c->remaining <= 0)
            continue; // the pass may have ended on a final "--"
        const char *arg = c->next[0];
        c->remaining--;
        c->next++;
        if (arg[0] == '-' && !c->ended) {
            fprintf(err, "bad option '%s'\n", arg);
            return SHELL_ARGS_ERROR;
        }
        if (*demo_arg) {
            fputs("Too many files!\n", err);
            return SHELL_ARGS_ERROR;
        }
        *demo_arg = arg;
    }
    // A connected game gets its track from the server.
    if (o->connect_target)
        o->start_track = 0;
    return SHELL_ARGS_OK;
}
