// The bike setup block: writing it, reading it one key at a time, and the
// setup files under "@setups/".
#include "game/rules/setup.h"

#include "base/fs.h"
#include "base/stream.h"
#include "platform/wenk_log.h"

#include <stdio.h>
#include <string.h>

// Writes the bike setup as text and applies it again line by line, both driven by the setup_keys
// table. A setup_kind value tells how a setting is printed, how text is applied to it and what
// else changes with it. setup_write walks the table from top to bottom; for reading,
// setup_file_read splits each line at the equals sign and setup_apply_key finds the row and calls
// apply. Table order matters because applying the bike or the stability overwrites settings whose
// rows come later.
enum setup_kind {
    S_BIKE,      // choice of model; old names mapped; rebuilds Bike Graphics
    S_TEXT,      // name, number
    S_CHOICE,    // skins and switches, by name
    S_STABILITY, // slider that re-applies the stability preset
    S_SLIDER,
};

// kind decides what target really points to: a setting_text for S_TEXT, a setting_choice for
// S_BIKE and S_CHOICE, a setting_slider for S_STABILITY and S_SLIDER. The compiler cannot check
// this through the void pointer, so a wrong kind makes the casts below read the wrong struct.
struct setup_key {
    const char *key;
    int kind;
    void *target;
};

// Keep the bike above bike_texture and the stability above the twelve advanced sliders, or a saved
// block will not restore them. Rows must number exactly SETUP_KEYS: with fewer, the rest would
// have null keys, which the strcmp in setup_apply_key cannot take.
static const setup_key setup_keys[SETUP_KEYS] = {
    {"bike", S_BIKE, &setup_bike},
    {"name", S_TEXT, &setup_name},
    {"number", S_TEXT, &setup_number},
    {"rider_texture", S_CHOICE, &setup_rider_texture},
    {"head_texture", S_CHOICE, &setup_head_texture},
    {"bike_texture", S_CHOICE, &setup_bike_texture},
    {"wheel_texture", S_CHOICE, &setup_wheel_texture},
    {"stability", S_STABILITY, &setup_stability},
    {"leveling", S_SLIDER, &setup_leveling},
    {"roll_damping", S_SLIDER, &setup_roll_damping},
    {"roll_limit_angle", S_SLIDER, &setup_roll_limit_angle},
    {"roll_limit_factor", S_SLIDER, &setup_roll_limit_factor},
    {"steering_damping", S_SLIDER, &setup_steering_damping},
    {"steering_strength", S_SLIDER, &setup_steering_strength},
    {"max_steering_force", S_SLIDER, &setup_max_steering_force},
    {"direct_steering", S_SLIDER, &setup_direct_steering},
    {"slow_damping_speed", S_SLIDER, &setup_slow_damping_speed},
    {"slow_damping_factor", S_SLIDER, &setup_slow_damping_factor},
    {"land_damping_falloff", S_SLIDER, &setup_land_damping_falloff},
    {"land_damping_factor", S_SLIDER, &setup_land_damping_factor},
    {"arcade", S_CHOICE, &setup_arcade},
    {"front_brake", S_CHOICE, &setup_front_brake},
    {"rear_brake", S_CHOICE, &setup_rear_brake},
    {"stop_wheelies", S_CHOICE, &setup_stop_wheelies},
    {"auto_shift", S_CHOICE, &setup_auto_shift},
    {"auto_dab", S_CHOICE, &setup_auto_dab},
    {"sticky_dab", S_CHOICE, &setup_sticky_dab},
    {"reverse_steering", S_CHOICE, &setup_reverse_steering},
    {"lean_indicator", S_CHOICE, &setup_lean_indicator},
    {"auto_clutch_rpms", S_SLIDER, &setup_auto_clutch_rpms},
    {"brake_torque", S_SLIDER, &setup_brake_torque},
    {"rear_brake_torque", S_SLIDER, &setup_rear_brake_torque},
    {"max_dab_speed", S_SLIDER, &setup_max_dab_speed},
    {"front_sprocket_adjustment", S_SLIDER, &setup_front_sprocket_adjustment},
    {"rear_sprocket_adjustment", S_SLIDER, &setup_rear_sprocket_adjustment},
    {"fork_compression_adjustment", S_SLIDER, &setup_fork_compression_adjustment},
    {"fork_rebound_adjustment", S_SLIDER, &setup_fork_rebound_adjustment},
    {"fork_spring_rate_adjustment", S_SLIDER, &setup_fork_spring_rate_adjustment},
    {"fork_preload_adjustment", S_SLIDER, &setup_fork_preload_adjustment},
    {"fork_oil_level_adjustment", S_SLIDER, &setup_fork_oil_level_adjustment},
    {"shock_compression_adjustment", S_SLIDER, &setup_shock_compression_adjustment},
    {"shock_rebound_adjustment", S_SLIDER, &setup_shock_rebound_adjustment},
    {"shock_spring_rate_adjustment", S_SLIDER, &setup_shock_spring_rate_adjustment},
    {"shock_preload_adjustment", S_SLIDER, &setup_shock_preload_adjustment},
    {"rider_yspring", S_SLIDER, &setup_rider_yspring},
    {"rider_ydamping", S_SLIDER, &setup_rider_ydamping},
    {"rider_zspring", S_SLIDER, &setup_rider_zspring},
    {"rider_zdamping", S_SLIDER, &setup_rider_zdamping},
    {"rider_mass_distribution", S_SLIDER, &setup_rider_mass_distribution},
};

int setup_write(stream *s)
{
    // Later lines are still attempted after a failed write; the failure is kept in ok and reported
    // at the end.
    int ok = 1;
    for (int i = 0; i < SETUP_KEYS; i++) {
        const setup_key *k = &setup_keys[i];
        // The "%f" format prints six decimals, enough for the finest slider step of 0.0625,
        // written as 0.062500.
        if (k->kind == S_SLIDER || k->kind == S_STABILITY)
            ok &= fs_printf(s, "%s=%f\n", k->key, ((setting_slider *)k->target)->value);
        else if (k->kind == S_TEXT)
            ok &= fs_printf(s, "%s=%s\n", k->key, cfg_text((setting_text *)k->target));
        else
            ok &= fs_printf(s, "%s=%s\n", k->key, cfg_choice_name((setting_choice *)k->target));
    }
    return ok;
}

// Applies a value to one key; 1 used, 0 refused.
static int apply(const setup_key *k, const char *value)
{
    int used = 1;
    switch (k->kind) {
    case S_BIKE:
        // The graphics list follows the bike even when the name is unknown,
        // so a bike_texture line before the bike line never survives it.
        used = widget_choice_set_by_name(&setup_bike, cfg_current_bike_name(value));
        // Has to come after the bike is set, since the new list is built from the selected model.
        setup_bike_changed();
        return used;
    // Text counts as applied whatever it contains, so a name or number line gives no warning.
    case S_TEXT: widget_textfield_set((setting_text *)k->target, value); return 1;
    case S_CHOICE: return widget_choice_set_by_name((setting_choice *)k->target, value);
    case S_STABILITY:
        used = widget_slider_set_from_text(&setup_stability, value);
        // Uses the slider's own value, not the text, so the preset is applied again even when the
        // text was refused. The cast drops a fraction: 55.9 applies as 55. With "stability=50" and
        // then "leveling=30", leveling ends at 30; in the opposite order the preset would put it
        // back to 20.
        setup_apply_stability((int)setup_stability.value);
        return used;
    case S_SLIDER: return widget_slider_set_from_text((setting_slider *)k->target, value);
    }
    // Reached only by a kind the switch does not know, which then counts as refused.
    return 0;
}

// Keys are compared exactly, including case. The -1 lets a caller that reads mixed lines try the
// key elsewhere.
int setup_apply_key(const char *key, const char *value)
{
    for (int i = 0; i < SETUP_KEYS; i++)
        if (strcmp(key, setup_keys[i].key) == 0) {
            if (apply(&setup_keys[i], value))
                return 1;
            wenk_log("Warning: setup %s: unusable value '%.60s'\n", key, value);
            return 0;
        }
    return -1;
}

// Folds a refused value into the same 1 as an applied one: the key belonged to the setup either
// way, so the caller need not look further.
int setup_read_key(const char *key, const char *value) { return setup_apply_key(key, value) >= 0; }

// --- setup files ---

// The name comes from the console, so it must stay a plain file name inside
// the setups folder.
int setup_file_name_ok(const char *name)
{
    size_t n = strlen(name);
    return n > 0 && n <= SETUP_FILE_NAME_MAX && !strchr(name, '/') && !strchr(name, '\\') &&
           strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

int setup_file_write(const char *name)
{
    // The extra 16 bytes cover the folder prefix and the terminator: 7 + 200 + 1 = 208 of 216 for
    // the longest accepted name.
    char rel[SETUP_FILE_NAME_MAX + 16];
    if (!setup_file_name_ok(name)) {
        wenk_log("Bad setup file name '%.60s'\n", name);
        return 0;
    }
    // Built without the "@" that setup_file_read puts in front when it opens the same file.
    snprintf(rel, sizeof rel, "setups/%s", name);
    return cfg_save_user_file(rel, setup_write);
}

int setup_file_read(const char *name)
{
    char path[SETUP_FILE_NAME_MAX + 16], line[CFG_LINE_MAX + 1];
    if (!setup_file_name_ok(name)) {
        wenk_log("Bad setup file name '%.60s'\n", name);
        return 0;
    }
    snprintf(path, sizeof path, "@setups/%s", name);
    stream *s = fs_open(path, "rb");
    if (!s)
        return 0;
    int too_long = 0;
    while (cfg_read_line(s, line, &too_long)) {
        // The first equals sign ends the key, so "name=a=b" sets the name to "a=b". An overlong
        // line is skipped whole rather than applied in part.
        char *eq = strchr(line, '=');
        if (too_long || !eq)
            continue;
        *eq = 0;
        // Applied at once, line by line. A setting the file does not mention keeps its current
        // value, unless a bike or stability line resets it.
        setup_read_key(line, eq + 1);
    }
    fs_close(s);
    return 1;
}
