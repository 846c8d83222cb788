// The settings file "@config": one "key=value\n" line per setting.
//
// One table gives the file order for writing and the keys for reading.
// Group entries stand for several lines: the 40 gate slots ("slot00" ..
// "slot39"), the bike setup block, the 16 history slots
// ("server_name_hist00" .. "15") and the twenty bindings. Entries after the
// group of bindings are read from old files only and never written.
// Reading offers every line to the bike setup first; keys are compared
// exactly, the key being everything before the first '=', the value
// everything after it without trailing CR and LF.
#include "game/rules/cfg.h"

#include "base/fs.h"
#include "base/stream.h"
#include "base/util_string.h"
#include "game/rules/setup.h"
#include "platform/wenk_log.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum key_kind {
    K_INT,       // plain int, "%d"
    K_WINDOW,    // window size, "%d" within CFG_WINDOW_MIN..MAX
    K_TRACK,     // track directory
    K_CHOICE,    // by name
    K_SLIDER,    // "%f", clamped
    K_TEXT,      // Server field
    K_SLOTS,     // slot00..slot39
    K_SETUP,     // the bike setup block
    K_HISTORY,   // server_name_hist00..15
    K_BINDINGS,  // the twenty bindings
    K_END_WRITE, // entries below are read only
    K_IGNORE,    // accepted, no effect
    K_USE_FBO,   // old framebuffer switch
};

struct cfg_key {
    const char *key;
    int kind;
    void *target;
};

static const cfg_key cfg_keys[] = {
    {"xres", K_WINDOW, &cfg_xres},
    {"yres", K_WINDOW, &cfg_yres},
    {"draw_fps", K_INT, &cfg_draw_fps},
    {"draw_time", K_INT, &cfg_draw_time},
    {"draw_ping", K_INT, &cfg_draw_ping},
    {"spy", K_INT, &cfg_spy},
    {"track", K_TRACK, nullptr},
    {"record", K_CHOICE, &cfg_record},
    {"skill", K_CHOICE, &cfg_skill},
    {"minutes", K_SLIDER, &cfg_minutes},
    {"laps", K_SLIDER, &cfg_laps},
    {"slot", K_SLOTS, nullptr},
    {"ghost_fade_distance", K_SLIDER, &cfg_ghost_fade_distance},
    {"time_trial_abort", K_CHOICE, &cfg_time_trial_abort},
    {"", K_SETUP, nullptr},
    {"video_mode", K_CHOICE, &cfg_video_mode},
    {"server_name", K_TEXT, &cfg_server_name},
    {"server_name_hist", K_HISTORY, nullptr},
    {"ground_detail", K_SLIDER, &cfg_ground_detail},
    {"ground_texture_detail", K_SLIDER, &cfg_ground_texture_detail},
    {"ground_texture_dim", K_CHOICE, &cfg_ground_texture_dim},
    {"ground_mipmaps", K_CHOICE, &cfg_ground_mipmaps},
    {"render_texture", K_CHOICE, &cfg_render_texture},
    {"use_shader", K_CHOICE, &cfg_use_shader},
    {"roost_density", K_SLIDER, &cfg_roost_density},
    {"lens_flare", K_CHOICE, &cfg_lens_flare},
    {"hide_rider", K_CHOICE, &cfg_hide_rider},
    {"rigid_camera", K_CHOICE, &cfg_rigid_camera},
    {"model_detail", K_SLIDER, &cfg_model_detail},
    {"model_texture_detail", K_SLIDER, &cfg_model_texture_detail},
    {"fov", K_SLIDER, &cfg_fov},
    {"first_person_height", K_SLIDER, &cfg_first_person_height},
    {"first_person_angle", K_SLIDER, &cfg_first_person_angle},
    {"volume", K_SLIDER, &cfg_volume},
    {"playback_mode", K_CHOICE, &cfg_playback_mode},
    {"billboard_optimize_lookahead", K_INT, &cfg_billboard_optimize_lookahead},
    {"", K_BINDINGS, nullptr},
    {"", K_END_WRITE, nullptr},
    {"ground_texture_distance", K_IGNORE, nullptr},
    {"use_fbo", K_USE_FBO, nullptr},
};

enum { CFG_KEY_COUNT = (int)(sizeof(cfg_keys) / sizeof(cfg_keys[0])) };

// --- writing ---

static int write_bindings(stream *s)
{
    int ok = 1;
    for (int i = 0; i < CFG_BINDINGS; i++) {
        const control_binding *b = &cfg_bindings[i];
        if (b->key_name)
            ok &= fs_printf(s, "%s=(k)%s\n", cfg_binding_key(i), b->key_name);
        else if (b->axis_name)
            ok &= fs_printf(s, "%s=(%f,%f)%s\n", cfg_binding_key(i), (double)b->axis_low,
                            (double)b->axis_high, b->axis_name);
    }
    return ok;
}

static int write_key(stream *s, const cfg_key *k)
{
    int ok = 1;
    switch (k->kind) {
    case K_INT:
    case K_WINDOW: return fs_printf(s, "%s=%d\n", k->key, *(int *)k->target);
    case K_TRACK: return fs_printf(s, "track=%s\n", cfg_track_dir());
    case K_CHOICE:
        return fs_printf(s, "%s=%s\n", k->key, cfg_choice_name((setting_choice *)k->target));
    case K_SLIDER: return fs_printf(s, "%s=%f\n", k->key, ((setting_slider *)k->target)->value);
    case K_TEXT: return fs_printf(s, "%s=%s\n", k->key, cfg_text((setting_text *)k->target));
    case K_SLOTS:
        for (int i = 0; i < CFG_GATE_SLOTS; i++)
            ok &= fs_printf(s, "slot%02d=%s\n", i, cfg_choice_name(&cfg_slot[i]));
        return ok;
    case K_SETUP: return setup_write(s);
    case K_HISTORY:
        for (int i = 0; i < CFG_HISTORY_SLOTS; i++)
            ok &= fs_printf(s, "server_name_hist%02d=%s\n", i, cfg_server_history.slots[i]);
        return ok;
    case K_BINDINGS: return write_bindings(s);
    }
    return 1;
}

int cfg_write_stream(stream *s)
{
    int ok = 1;
    for (int i = 0; i < CFG_KEY_COUNT && cfg_keys[i].kind != K_END_WRITE; i++)
        ok &= write_key(s, &cfg_keys[i]);
    return ok;
}

static int write_plain(stream *s, void *ctx) { return (*(int (**)(stream *))ctx)(s); }

int cfg_save_user_file(const char *name, int (*write)(stream *s))
{
    char at[FS_PATH_MAX + 1];
    int n = snprintf(at, sizeof at, "@%s", name);
    // A failed save is said by the saver, with the file and the reason.
    return n > 0 && n < (int)sizeof at && fs_save(at, write_plain, &write);
}

int cfg_write(void) { return cfg_save_user_file("config", cfg_write_stream); }

// --- reading ---

static int line_number;

static void warn(const char *what, const char *key, const char *value)
{
    wenk_log("Warning: @config line %d: %s (%.60s=%.60s)\n", line_number, what, key, value);
}

// "%d": optional blanks and sign, then digits; what follows is ignored.
static int parse_int(const char *text, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return 0;
    *out = (int)v;
    return 1;
}

// The index NN of key = prefix + two digits, or -1.
static int numbered_key(const char *key, const char *prefix, int count)
{
    size_t n = strlen(prefix);
    if (strncmp(key, prefix, n) != 0)
        return -1;
    const char *d = key + n;
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9' || d[2])
        return -1;
    int i = (d[0] - '0') * 10 + (d[1] - '0');
    return i < count ? i : -1;
}

static int binding_index(const char *key)
{
    for (int i = 0; i < CFG_BINDINGS; i++)
        if (strcmp(key, cfg_binding_key(i)) == 0)
            return i;
    return -1;
}

// Applies a value to one entry; 1 used, 0 refused.
static int apply_key(const cfg_key *k, const char *value)
{
    int v = 0;
    switch (k->kind) {
    case K_INT:
        if (!parse_int(value, &v))
            return 0;
        *(int *)k->target = v;
        return 1;
    case K_WINDOW:
        if (!parse_int(value, &v) || v < CFG_WINDOW_MIN || v > CFG_WINDOW_MAX)
            return 0;
        *(int *)k->target = v;
        return 1;
    case K_TRACK: cfg_configured_track_name = str_intern(value); return 1;
    case K_CHOICE: return widget_choice_set_by_name((setting_choice *)k->target, value);
    case K_SLIDER: return widget_slider_set_from_text((setting_slider *)k->target, value);
    case K_TEXT: widget_textfield_set((setting_text *)k->target, value); return 1;
    case K_IGNORE: return 1;
    case K_USE_FBO: // an unknown name leaves the switch, which still decides
        v = widget_choice_set_by_name(&cfg_use_fbo, value);
        cfg_render_texture.index = cfg_use_fbo.index == 1 ? 2 : 1;
        return v;
    }
    return 0;
}

// The numbered and binding keys; 1 when key is one of them (*used says
// whether the value was usable).
static int apply_group_key(const char *key, const char *value, int *used)
{
    int i = numbered_key(key, "slot", CFG_GATE_SLOTS);
    if (i >= 0) {
        *used = widget_choice_set_by_name(&cfg_slot[i], value);
        return 1;
    }
    i = numbered_key(key, "server_name_hist", CFG_HISTORY_SLOTS);
    if (i >= 0) {
        *used = strlen(value) <= CFG_HISTORY_MAX;
        if (*used)
            strcpy(cfg_server_history.slots[i], value);
        return 1;
    }
    i = binding_index(key);
    if (i >= 0) {
        *used = cfg_parse_binding(&cfg_bindings[i], value);
        return 1;
    }
    return 0;
}

// The single-line entry named key, or null.
static const cfg_key *find_key(const char *key)
{
    for (int i = 0; i < CFG_KEY_COUNT; i++) {
        const cfg_key *k = &cfg_keys[i];
        if (k->key[0] && k->kind != K_SLOTS && k->kind != K_HISTORY && strcmp(k->key, key) == 0)
            return k;
    }
    return nullptr;
}

// Applies one "key=value" line (CR and LF already removed); 1 used, 0 bad.
static int apply_line(char *line)
{
    char *eq = strchr(line, '=');
    if (!eq) {
        if (line[0])
            warn("no '='", line, "");
        return line[0] == 0;
    }
    *eq = 0;
    const char *key = line, *value = eq + 1;
    int used = setup_apply_key(key, value);
    if (used >= 0)
        return used;
    if (!apply_group_key(key, value, &used)) {
        const cfg_key *k = find_key(key);
        if (!k) {
            warn("unknown key", key, value);
            return 0;
        }
        used = apply_key(k, value);
    }
    if (!used)
        warn("unusable value", key, value);
    return used;
}

// A longer line is consumed whole, so its tail is never read as a line of
// its own.
int cfg_read_line(stream *s, char *buf, int *too_long)
{
    *too_long = 0;
    if (!fs_gets(s, buf, CFG_LINE_MAX + 1))
        return 0;
    size_t n = strlen(buf);
    if (n == CFG_LINE_MAX && buf[n - 1] != '\n') {
        int c = fs_getc(s);
        if (c >= 0 && c != '\n') {
            while ((c = fs_getc(s)) >= 0 && c != '\n') {
            }
            *too_long = 1;
            buf[0] = 0;
            return 1;
        }
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
        buf[--n] = 0;
    return 1;
}

int cfg_read_stream(stream *s)
{
    char buf[CFG_LINE_MAX + 1];
    int bad = 0, too_long = 0;
    line_number = 0;
    while (cfg_read_line(s, buf, &too_long)) {
        line_number++;
        if (too_long) {
            wenk_log("Warning: @config line %d: longer than %d characters, skipped\n", line_number,
                     CFG_LINE_MAX);
            bad++;
        } else if (!apply_line(buf)) {
            bad++;
        }
    }
    return bad;
}

int cfg_read(void)
{
    stream *s = fs_open("@config", "rb");
    if (!s)
        return 0;
    cfg_read_stream(s);
    fs_close(s);
    return 1;
}
