// Engine profiles: the built-in ones, the exhaust pipe table and ".braap"
// files.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "sim/rider.h"
#include "view/engine_sound.h"

struct builtin_row {
    const char *table;
    float cycles_per_rev, low_torque, high_torque, gain_closed, gain_full, min_rpm;
    float pipe_length, pipe_spread, pipe_gain;
};

// The rows must stay in the order of the ENGINE_ profile numbers, since enginesnd_builtin indexes
// by them. The last row, for 50 cc, differs from the two-stroke only in its high torque: load 1 is
// reached at 1.5 instead of 3.5.
static const builtin_row builtin_rows[ENGINE_BUILTIN_COUNT] = {
    {"default_four_stroke", 0.5f, -2.5f, 2.5f, 0.5f, 1.0f, 1000, 5.0f, 0.918207f, -0.85f},
    {"default_two_stroke", 1.0f, -3.5f, 3.5f, 0.75f, 1.0f, 1000, 1.75f, 0.3f, -0.75f},
    {"default_two_stroke", 1.0f, -3.5f, 1.5f, 0.75f, 1.0f, 1000, 1.75f, 0.3f, -0.75f},
};

static engine_profile builtins[ENGINE_BUILTIN_COUNT];
static int builtins_ready;

const engine_profile *enginesnd_builtin(int which)
{
    if (which < 0 || which >= ENGINE_BUILTIN_COUNT)
        return 0;
    // All the profiles are filled on the first valid call and then shared, so callers get a const
    // pointer and copy the profile before changing it, as enginesnd_load does.
    if (!builtins_ready) {
        for (int i = 0; i < ENGINE_BUILTIN_COUNT; i++) {
            const builtin_row &b = builtin_rows[i];
            engine_profile *p = &builtins[i];
            memset(p, 0, sizeof *p);
            p->table = sound_table_builtin(b.table);
            p->cycles_per_rev = b.cycles_per_rev;
            p->low_torque = b.low_torque, p->high_torque = b.high_torque;
            p->gain_closed = b.gain_closed, p->gain_full = b.gain_full;
            p->min_rpm = b.min_rpm;
            enginesnd_pipe_table(p, b.pipe_length, b.pipe_spread, b.pipe_gain, 0, 15);
            // One neutral entry in each list: add 0, multiply by 1. The counts must be at least 1
            // in a loaded profile.
            p->bias[0] = 0, p->scale[0] = 1;
            p->bias_count = p->scale_count = 1;
        }
        builtins_ready = 1;
    }
    return &builtins[which];
}

const engine_profile *enginesnd_class_profile(const char *bike_class)
{
    if (!bike_class)
        return enginesnd_builtin(ENGINE_FOUR_STROKE);
    // Tested before the last letter and on the whole string, so "50f" is not the 50 cc engine but
    // a four-stroke.
    if (strcmp(bike_class, "50") == 0)
        return enginesnd_builtin(ENGINE_50CC);
    size_t n = strlen(bike_class);
    // The length test keeps an empty class from reading before its first character; it then counts
    // as a two-stroke.
    if (n && bike_class[n - 1] == 'f')
        return enginesnd_builtin(ENGINE_FOUR_STROKE);
    return enginesnd_builtin(ENGINE_TWO_STROKE);
}

void enginesnd_pipe_table(engine_profile *p, float length, float spread, float gain, int first,
                          int last)
{
    // After both clamps last is never below first, so at least one band is written and the index
    // stays within 0..15: first 20 and last 3 both become 15.
    first = first < 0 ? 0 : first > 15 ? 15 : first;
    last = last < first ? first : last > 15 ? 15 : last;
    int n = last - first;
    // Taking the smaller one keeps the shortest pipe from going below zero when the spread exceeds
    // the length.
    float m = fminf(length, spread);
    for (int k = 0; k <= n; k++) {
        float lk = length;
        // A single band keeps the full length; without this test k / n would divide by zero.
        if (n > 0) {
            float f = (float)k / n;
            // Band lengths run from length at k = 0 down to length - m at k = n, where (n + 1) /
            // (n + 1) is 1. The squared term makes the steps slightly uneven. Length 5 and spread
            // 0.918207 over 16 bands go from 5 to about 4.08 ft.
            lk = length - m * (k + f * f) / (n + 1);
        }
        // Reads are masked into the ring; only keep the conversion defined.
        double d = 2.0 * lk / ENGINE_SPEED_OF_SOUND * ENGINE_RATE_HZ;
        int delay = d > 1e6 ? 1000000 : d < -1e6 ? -1000000 : (int)d;
        // Stored as a forward step round the ring: adding it and masking is the same as going back
        // by delay. A 5 ft pipe gives 386 samples there and back, stored as 32382.
        p->pipe_delays[first + k] = ENGINE_SOUND_SAMPLES - delay;
        // Shared out so that the bands written add up to gain, however many there are: -0.85 over
        // 16 bands is about -0.053 each.
        p->pipe_gains[first + k] = gain / (n + 1);
    }
}

struct default_braap {
    const char *bike_class, *name;
};

static const default_braap default_braaps[] = {
    {"50", "@default50.braap"},   {"125", "@default125.braap"},   {"250f", "@default250f.braap"},
    {"250", "@default250.braap"}, {"450f", "@default450f.braap"},
};

const char *enginesnd_default_braap_name(const char *bike_class)
{
    if (!bike_class)
        return 0;
    for (const default_braap &d : default_braaps)
        if (strcmp(d.bike_class, bike_class) == 0)
            return d.name;
    return 0;
}

stream *enginesnd_open_default_braap(const rider *r)
{
    const char *name = enginesnd_default_braap_name(r ? r->bike.bike_class : 0);
    return name ? fs_open(name, "rb") : 0;
}

stream *enginesnd_open_braap(const char *name, const char *bike_class)
{
    const char *fallback = enginesnd_default_braap_name(bike_class);
    char path[FS_PATH_MAX + 8];
    // The graphics name may come from a demo or a server: only a data name
    // is looked up, anything else gets the class's default sound.
    if (name && strlen(name) < FS_PATH_MAX - 8 && fs_data_name_check(name, "bike graphics")) {
        strcpy(path, name);
        // Only the last path part is cut, so dots and dashes in folder names stay as they are.
        char *base = strrchr(path, '/');
        base = base ? base + 1 : path;
        // The extension goes first, then one dash part at a time: a-b-c.png tries a-b-c.braap,
        // a-b.braap and a.braap. A last part without a dot skips the loop and gets the class
        // default. The length test above leaves room for the added ".braap".
        char *cut = strrchr(base, '.');
        while (cut) {
            strcpy(cut, ".braap");
            stream *f = fs_open(path, "rb");
            if (f)
                return f;
            *cut = 0;
            cut = strrchr(base, '-');
        }
    }
    return fallback ? fs_open(fallback, "rb") : 0;
}

// "bias" / "scale" after optional blanks, followed by a blank or the end:
// the numbers after it, else null.
static const char *list_keyword(const char *line, const char *word)
{
    while (*line == ' ' || *line == '\t')
        line++;
    size_t n = strlen(word);
    if (strncmp(line, word, n) != 0)
        return 0;
    char c = line[n];
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' ? line + n : 0;
}

// Stops at the first thing that is not a number, where strtof leaves end at text: "0 1.5 x 3"
// gives 2 entries. Numbers past ENGINE_LIST_MAX are not read, and none at all gives 0.
static int list_read(const char *text, float *out)
{
    int n = 0;
    while (n < ENGINE_LIST_MAX) {
        char *end;
        float v = strtof(text, &end);
        if (end == text)
            break;
        out[n++] = v, text = end;
    }
    return n;
}

static void braap_line(engine_profile *p, char *line)
{
    // Cuts the comment off in place, so the caller's line buffer is changed.
    char *hash = strchr(line, '#');
    if (hash)
        *hash = 0;
    // Values for what a pipe line leaves out, the same as the built-in four-stroke's. sscanf
    // writes only the fields it finds: "pipe 3" changes the length and keeps this spread and gain
    // and all 16 bands.
    float a = 5.0f, b = 0.918207f, g = -0.85f, v;
    int first = 0, last = 15;
    const char *rest;
    // One number is enough to match. The word must start the line here, as sscanf skips no blanks
    // before it, while the list_keyword lines below may be indented.
    if (sscanf(line, "pipe %f %f %f %d %d", &a, &b, &g, &first, &last) >= 1)
        enginesnd_pipe_table(p, a, b, g, first, last);
    else if (sscanf(line, "minrpm %f", &v) == 1)
        p->min_rpm = v;
    else if (sscanf(line, "lowtorque %f", &v) == 1)
        p->low_torque = v;
    else if (sscanf(line, "hightorque %f", &v) == 1)
        p->high_torque = v;
    else if ((rest = list_keyword(line, "bias")))
        p->bias_count = list_read(rest, p->bias);
    else if ((rest = list_keyword(line, "scale")))
        p->scale_count = list_read(rest, p->scale);
    else if ((rest = list_keyword(line, "soundtable"))) {
        // The name is the rest of the line with the blanks at both ends removed, so it may hold
        // blanks inside.
        while (isspace((unsigned char)*rest))
            rest++;
        char name[ENGINE_LINE_MAX + 1];
        snprintf(name, sizeof name, "%s", rest);
        size_t n = strlen(name);
        while (n && isspace((unsigned char)name[n - 1]))
            name[--n] = 0;
        // An empty name or a table that cannot be read leaves the profile on the table it had.
        sound_table *t = n ? sound_table_get(name) : 0;
        if (t)
            p->table = t;
    }
}

int enginesnd_read_braap(engine_profile *p, stream *s)
{
    // Gain 0 mutes all 16 bands, so a file without a pipe line has no pipe effect instead of the
    // built-in one. Several pipe lines can each fill their own bands. The other fields keep what p
    // already held.
    enginesnd_pipe_table(p, 1.0f, 1.0f, 0.0f, 0, 15);
    char line[ENGINE_LINE_MAX + 2];
    while (fs_gets(s, line, sizeof line))
        braap_line(p, line);
    return 1;
}
