// Ground tile types: "tileinfo", the older "texturelist", and the tile
// codes that transition tiles get from their names.
//
// "tileinfo" is a list of keyword lines; each tile definition collects
// "texture", up to 8 "friction" points (value, slip-speed key), up to 8
// "roll_resist" points (light and full-depth resistance, speed key) and up
// to 4 "roost" lines of key=value tokens, and is committed by "addtile".
// Everything in it is forgiving: a problem is a warning and parsing goes on.
// Curve points are kept sorted by key; a key of 0 ends a curve, so keys read
// from the file are raised to at least 2^-20.
//
// Transition tiles are named "<a>-<b>-<mask>.<ext>" after the two plain tiles
// they blend ("dirt-grass-0110.png" beside "dirt.png" and "grass.png"); the
// mask's first digit is corner bit 3. "<a>-alt<digit>..." is another look of
// plain tile a.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/stream.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "terrain/terrain.h"

namespace {

const float MIN_KEY = 9.536743e-07f; // 2^-20
// Above these no ground can be ridden: a bike on a friction of 1e38 is
// thrown miles in a second. The builder's tiles use at most 1.15 and 18.
const float FRICTION_MOST = 10.0f;
const float ROLL_MOST = 1000.0f;

// 1 when a friction value, rolling resistances and speed keys can be ridden:
// finite, the values at most their limits.
int curve_ok(float friction, float light, float full, float key)
{
    return isfinite(friction) && isfinite(light) && isfinite(full) && isfinite(key) &&
           friction <= FRICTION_MOST && light <= ROLL_MOST && full <= ROLL_MOST;
}

struct tile_def {
    unsigned int texture;
    uint8_t *pixels;
    int width, height;
    char name[1024];
    float friction[TERRAIN_CURVE_POINTS][2]; // value, key
    int friction_count;
    float roll[TERRAIN_CURVE_POINTS][3]; // light, full, key
    int roll_count;
    roost_type roost[TERRAIN_ROOST_SLOTS];
    int roost_count;
};

void def_start(tile_def *d)
{
    memset(d, 0, sizeof *d);
    unsigned int roost_tex = terrain_tex_load("@roost.png");
    for (int k = 0; k < TERRAIN_ROOST_SLOTS; k++)
        terrain_roost_defaults(&d->roost[k], roost_tex);
}

void print(const char *text) { util_console_print(text); }

void printf_console(const char *format, const char *arg)
{
    char line[1100];
    snprintf(line, sizeof line, format, arg);
    print(line);
}

// Sorts n curve points of width floats by their last float (the key),
// stable, in place.
void sort_points(float *p, int n, int width)
{
    for (int i = 1; i < n; i++) {
        float tmp[3];
        memcpy(tmp, p + i * width, width * sizeof(float));
        int j = i;
        while (j > 0 && p[(j - 1) * width + width - 1] > tmp[width - 1]) {
            memcpy(p + j * width, p + (j - 1) * width, width * sizeof(float));
            j--;
        }
        memcpy(p + j * width, tmp, width * sizeof(float));
    }
}

const char *short_name(const char *name)
{
    if (name[0] == '@')
        name++;
    const char *slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

void def_commit(terrain *t, const tile_def *d, char names[][256])
{
    int i = t->tile_count;
    terrain_tile_defaults(t, i);
    t->tile_textures[i] = d->texture;
    t->tile_pixels[i] = d->pixels;
    t->tile_width[i] = d->width;
    t->tile_height[i] = d->height;
    if (d->friction_count > 0) {
        float p[TERRAIN_CURVE_POINTS][2];
        memcpy(p, d->friction, sizeof p);
        sort_points(&p[0][0], d->friction_count, 2);
        t->friction_key[i][0] = 0.0f;
        for (int k = 0; k < d->friction_count; k++) {
            t->friction_value[i][k] = p[k][0];
            t->friction_key[i][k] = p[k][1];
        }
    }
    if (d->roll_count > 0) {
        float p[TERRAIN_CURVE_POINTS][3];
        memcpy(p, d->roll, sizeof p);
        sort_points(&p[0][0], d->roll_count, 3);
        t->roll_key[i][0] = 0.0f;
        for (int k = 0; k < d->roll_count; k++) {
            t->roll_value[i][k][0] = p[k][0];
            t->roll_value[i][k][1] = p[k][1];
            t->roll_key[i][k] = p[k][2];
        }
    }
    memcpy(t->roost[i], d->roost, sizeof d->roost);
    snprintf(names[i], 256, "%.255s", short_name(d->name));
    t->tile_count = i + 1;
}

// --- roost tokens ---------------------------------------------------------

enum field_kind { F_SPLASH, F_FLOAT, F_BYTE, F_FADE, F_TEXTURE };

struct roost_field {
    const char *prefix;
    field_kind kind;
    size_t offset;
};

// clang-format off
#define RF(name, kind) {#name "=", kind, offsetof(roost_type, name)}
// clang-format on
const roost_field roost_fields[] = {
    {"splash=", F_SPLASH, 0},
    RF(count, F_FLOAT),
    RF(dig, F_FLOAT),
    RF(slip_threshold, F_FLOAT),
    RF(slow_angle, F_FLOAT),
    RF(fast_angle, F_FLOAT),
    RF(slow_speed, F_FLOAT),
    RF(fast_speed, F_FLOAT),
    RF(size, F_FLOAT),
    RF(grow, F_FLOAT),
    RF(drag, F_FLOAT),
    RF(vscale, F_FLOAT),
    RF(randomize, F_FLOAT),
    RF(r, F_BYTE),
    RF(g, F_BYTE),
    RF(b, F_BYTE),
    RF(a, F_BYTE),
    RF(fade_r, F_FADE),
    RF(fade_g, F_FADE),
    RF(fade_b, F_FADE),
    RF(fade_a, F_FADE),
    {"texture=", F_TEXTURE, 0},
};
#undef RF

// Low 8 bits of trunc(v); values outside any sane range count as 0.
uint8_t low_byte(double v)
{
    if (!isfinite(v) || fabs(v) > 1e15)
        return 0;
    return (uint8_t)((int64_t)trunc(v) & 0xff);
}

void roost_token(roost_type *r, const char *tok)
{
    for (const roost_field &f : roost_fields) {
        size_t plen = strlen(f.prefix);
        if (strncmp(tok, f.prefix, plen) != 0)
            continue;
        const char *val = tok + plen;
        if (f.kind == F_TEXTURE) {
            r->texture = terrain_tex_load(val);
            return;
        }
        char *end;
        double v = strtod(val, &end);
        if (end == val) {
            char field[40];
            snprintf(field, sizeof field, "%.*s", (int)plen - 1, f.prefix);
            printf_console("tileinfo warning: bad %s\n", field);
            return;
        }
        uint8_t *dst = (uint8_t *)r + f.offset;
        switch (f.kind) {
        case F_SPLASH:
            if (v != 0)
                r->kind = 2;
            break;
        case F_FLOAT: *(float *)dst = (float)v; break;
        case F_BYTE: *dst = low_byte(v); break;
        case F_FADE: *(int8_t *)dst = (int8_t)low_byte(v * (1.0 / 128)); break;
        case F_TEXTURE: break;
        }
        return;
    }
    char line[100];
    snprintf(line, sizeof line, "tileinfo warning: unknown roost parameter '%.40s'\n", tok);
    print(line);
}

int is_separator(char c)
{
    return c == 0x20 || c == 0x0c || c == 0x0a || c == 0x0d || c == 0x09 || c == 0x08;
}

void roost_parse(roost_type *r, const char *value)
{
    char tok[1024];
    const char *p = value;
    while (*p) {
        while (*p && is_separator(*p))
            p++;
        if (!*p)
            break;
        size_t n = 0;
        int quoted = 0;
        while (*p && (quoted || !is_separator(*p))) {
            if (*p == '"')
                quoted = !quoted;
            else if (n + 1 < sizeof tok)
                tok[n++] = *p;
            p++;
        }
        tok[n] = 0;
        roost_token(r, tok);
    }
}

// --- tileinfo keywords ----------------------------------------------------

void kw_texture(terrain *t, tile_def *d, const char *value)
{
    if (t->render_mode == 1) {
        d->texture = 0;
        if (!terrain_tex_load_image(value, &d->pixels, &d->width, &d->height))
            d->pixels = nullptr;
    } else {
        d->texture = terrain_tex_load(value);
    }
    snprintf(d->name, sizeof d->name, "%s", value);
}

void kw_friction(tile_def *d, const char *value)
{
    if (d->friction_count >= TERRAIN_CURVE_POINTS) {
        print("tileinfo warning: too many friction points\n");
        return;
    }
    float v, k;
    if (sscanf(value, "%f %f", &v, &k) < 2 || !curve_ok(v, 0, 0, k)) {
        print("tileinfo warning: bad friction parameters\n");
        return;
    }
    float *p = d->friction[d->friction_count++];
    p[0] = fmaxf(v, 0.0f);
    p[1] = k > MIN_KEY ? k : MIN_KEY;
}

void kw_roll(tile_def *d, const char *value)
{
    if (d->roll_count >= TERRAIN_CURVE_POINTS) {
        print("tileinfo warning: too many roll_resist points\n");
        return;
    }
    float a, b, k;
    if (sscanf(value, "%f %f %f", &a, &b, &k) < 3 || !curve_ok(0, a, b, k)) {
        print("tileinfo warning: bad roll_resist parameters\n");
        return;
    }
    float *p = d->roll[d->roll_count++];
    p[0] = fmaxf(a, 0.0f);
    p[1] = fmaxf(b, 0.0f);
    p[2] = k > MIN_KEY ? k : MIN_KEY;
}

void kw_roost(tile_def *d, const char *value)
{
    if (d->roost_count >= TERRAIN_ROOST_SLOTS) {
        print("tileinfo warning: too many roost types\n");
        return;
    }
    roost_type *r = &d->roost[d->roost_count++];
    r->kind = 1;
    roost_parse(r, value);
}

void compute_codes(terrain *t, char names[][256])
{
    const char *list[TERRAIN_MAX_TILES];
    for (int i = 0; i < t->tile_count; i++)
        list[i] = names[i];
    for (int i = 0; i < t->tile_count; i++) {
        int64_t code = names[i][0] ? terrain_tile_name_parse(names[i], list, t->tile_count) : -1;
        t->tile_codes[i] =
            code == -1 ? ((tile_code)i << 16) | ((tile_code)i << 8) : (tile_code)code;
    }
}

// Short names of the tile types while the codes are computed (static: 64 KiB).
char tile_names[TERRAIN_MAX_TILES][256];

} // namespace

int terrain_tileinfo_parse(terrain *t, stream *s)
{
    static tile_def def;
    char line[1024];
    t->tile_count = 0;
    memset(tile_names, 0, sizeof tile_names);
    def_start(&def);
    while (t->tile_count < TERRAIN_MAX_TILES && fs_gets(s, line, sizeof line)) {
        char *p = line;
        while (*p && strchr(" \t\r\n", *p))
            p++;
        if (!*p)
            continue;
        char *kw = p;
        while (*p && !strchr(" \t\r\n", *p))
            p++;
        char *value = p;
        if (*p == ' ' || *p == '\t') {
            *p = 0;
            value = p + 1;
            while (*value == ' ' || *value == '\t')
                value++;
        }
        value[strcspn(value, "\r\n")] = 0;
        *p = 0;
        if (!strcmp(kw, "texture"))
            kw_texture(t, &def, value);
        else if (!strcmp(kw, "friction"))
            kw_friction(&def, value);
        else if (!strcmp(kw, "roll_resist"))
            kw_roll(&def, value);
        else if (!strcmp(kw, "roost"))
            kw_roost(&def, value);
        else if (!strcmp(kw, "addtile")) {
            def_commit(t, &def, tile_names);
            def_start(&def);
        } else {
            char msg[1100];
            snprintf(msg, sizeof msg, "tileinfo warning: Unknown identifier '%.950s'\n", kw);
            print(msg);
        }
    }
    compute_codes(t, tile_names);
    return 1;
}

int terrain_texturelist_parse(terrain *t, stream *s)
{
    char line[1023];
    t->tile_count = 0;
    memset(tile_names, 0, sizeof tile_names);
    unsigned int roost_tex = terrain_tex_load("@roost.png");
    while (t->tile_count < TERRAIN_MAX_TILES && fs_gets(s, line, sizeof line)) {
        char *p = line;
        while (*p && strchr(" \t\r\n", *p))
            p++;
        if (!*p)
            continue;
        float f = 1.0f, a = 5.0f, b = 15.0f;
        int used = 0;
        float sf, sa, sb;
        if (sscanf(p, "%f %f %f %n", &sf, &sa, &sb, &used) >= 3 && used > 0) {
            if (curve_ok(sf, sa, sb, 1)) {
                f = sf;
                a = sa;
                b = sb;
            } else {
                print("texturelist warning: bad friction or roll_resist; defaults used\n");
            }
            p += used;
        }
        // Drop the line break (also a carriage return before it).
        p[strcspn(p, "\r\n")] = 0;
        int i = t->tile_count;
        terrain_tile_defaults(t, i);
        t->friction_value[i][0] = f;
        t->roll_value[i][0][0] = a;
        t->roll_value[i][0][1] = b;
        for (int k = 0; k < TERRAIN_ROOST_SLOTS; k++)
            terrain_roost_defaults(&t->roost[i][k], roost_tex);
        t->roost[i][0].kind = 1;
        char name[1100];
        snprintf(name, sizeof name, "@%s", p);
        if (t->render_mode == 1) {
            if (!terrain_tex_load_image(name, &t->tile_pixels[i], &t->tile_width[i],
                                        &t->tile_height[i]))
                t->tile_pixels[i] = nullptr;
        } else {
            t->tile_textures[i] = terrain_tex_load(name);
        }
        snprintf(tile_names[i], 256, "%.255s", short_name(name));
        t->tile_count = i + 1;
    }
    compute_codes(t, tile_names);
    return 1;
}

// 1 when name agrees with text[0..len) and has '.' right there.
static int names_agree(const char *name, const char *text, size_t len)
{
    return strncmp(name, text, len) == 0 && name[len] == '.';
}

int64_t terrain_tile_name_parse(const char *s, const char *const *names, int count)
{
    const char *dash = strchr(s, '-');
    if (!dash)
        return -1;
    size_t alen = (size_t)(dash - s);
    int a = -1;
    for (int i = 0; i < count && a < 0; i++)
        if (names[i] && names_agree(names[i], s, alen))
            a = i;
    if (a < 0)
        return -1;
    const char *rest = dash + 1;
    if (!strncmp(rest, "alt", 3) && rest[3] >= '0' && rest[3] <= '9')
        return ((int64_t)a << 16) | ((int64_t)a << 8);
    const char *dash2 = strchr(rest, '-');
    size_t blen = dash2 ? (size_t)(dash2 - rest) : strlen(rest);
    int b = -1;
    for (int i = 0; i < count && b < 0; i++)
        if (names[i] && names_agree(names[i], rest, blen))
            b = i;
    // No such tile B: the code keeps B = -1, which fills both tile fields
    // with 255; the tile painting treats it as no transition it knows.
    uint32_t code = ((uint32_t)a << 16) | ((uint32_t)b << 8);
    if (dash2) {
        const char *m = dash2 + 1;
        int mask = 0, ok = 1;
        for (int k = 0; k < 4 && ok; k++) {
            if (m[k] != '0' && m[k] != '1')
                ok = 0;
            else
                mask = (mask << 1) | (m[k] - '0');
        }
        if (ok)
            code |= (uint32_t)mask;
    }
    return (int64_t)code;
}
