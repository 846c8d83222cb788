// "lighting": sun, ambient light, sky faces, fog and lens flares.
//
// One keyword per line, its value after the blanks that follow it:
//   sun_vector | sun_color | ambient | global_ambient  [ x y z ]
//   sky_n | sky_e | sky_s | sky_w | sky_u | sky_env    texture name
//   flare_element  [ across along ] [ r g b ] size texture   (8 per flare)
//   flare_point | flare_vector  [ x y z ]   ends the flare being built
//   fog  [ r g b ] density
// An unknown keyword ends the reading of the file.
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/stream.h"
#include "base/tex.h"
#include "base/util_console.h"
#include "terrain/track.h"

namespace {

void set3(float v[3], float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// Puts every field back to its default before a load and again on free. A zero texture id means
// the file has not named that sky face, which finish_lighting relies on when it picks defaults.
void reset_lighting(track_lighting *l)
{
    set3(l->sun_vector, 1, 1, 1);
    set3(l->sun_color, 1, 1, 1);
    set3(l->ambient, 0.5f, 0.5f, 0.5f);
    set3(l->global_ambient, 0.2f, 0.2f, 0.2f);
    memset(l->sky, 0, sizeof l->sky);
    l->sky_env = 0;
    l->fog_density = 0;
    l->fog_color[0] = l->fog_color[1] = l->fog_color[2] = l->fog_color[3] = 1;
    // Storage already held by the flare array is kept and only the count drops; the array is set
    // up with its element size only when it holds none.
    if (l->flares.items)
        l->flares.count = 0;
    else
        util_array_init(&l->flares, sizeof(flare_source));
}

// An empty flare: count 0, so the next flare_element fills slot 0, with white and size 1 in every
// slot.
void new_flare(flare_source *f)
{
    memset(f, 0, sizeof *f);
    for (int i = 0; i < TRACK_FLARE_ELEMENTS; i++) {
        set3(f->color[i], 1, 1, 1);
        f->size[i] = 1;
    }
    f->kind = 1;
}

// Returns the three floats a keyword sets, or nullptr so that lighting_line goes on to the other
// keyword groups.
float *vector_field(track_lighting *l, const char *kw)
{
    if (!strcmp(kw, "sun_vector"))
        return l->sun_vector;
    if (!strcmp(kw, "sun_color"))
        return l->sun_color;
    if (!strcmp(kw, "ambient"))
        return l->ambient;
    if (!strcmp(kw, "global_ambient"))
        return l->global_ambient;
    return nullptr;
}

unsigned int *sky_field(track_lighting *l, const char *kw)
{
    // The position here is the index into l->sky, so this order must match the defaults table in
    // finish_lighting.
    static const char *const faces[5] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
    for (int i = 0; i < 5; i++)
        if (!strcmp(kw, faces[i]))
            return &l->sky[i];
    return !strcmp(kw, "sky_env") ? &l->sky_env : nullptr;
}

// Adds one element to the flare being built. Elements beyond TRACK_FLARE_ELEMENTS are dropped, and
// a value that does not scan leaves count alone, so the next good element takes the same slot.
void flare_element(flare_source *f, const char *value)
{
    if (f->count >= TRACK_FLARE_ELEMENTS)
        return;
    int k = f->count;
    float p[2], c[3], size;
    char name[1024];
    if (sscanf(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &p[0], &p[1], &c[0], &c[1], &c[2], &size,
               name) != 7)
        return;
    f->line_pos[k][0] = p[0];
    f->line_pos[k][1] = p[1];
    set3(f->color[k], c[0], c[1], c[2]);
    f->size[k] = size;
    f->texture[k] = terrain_tex_load(name);
    f->count = k + 1;
}

// Closes the flare being built: kind is 0 for flare_point and 1 for flare_vector. If the position
// does not scan, the flare is still appended, with pos at zero. The append must come before
// new_flare, which wipes f for the next flare.
void flare_end(track_lighting *l, flare_source *f, const char *value, int kind)
{
    float v[3];
    if (sscanf(value, " [ %f %f %f ] ", &v[0], &v[1], &v[2]) == 3)
        set3(f->pos, v[0], v[1], v[2]);
    f->kind = kind;
    util_array_append(&l->flares, f);
    new_flare(f);
}

// One keyword line; 0 when the keyword is unknown (reading stops).
int lighting_line(track_lighting *l, flare_source *f, const char *kw, const char *value)
{
    float v[4];
    if (float *dst = vector_field(l, kw)) {
        // Scanning goes through v, so a half-readable vector leaves the default whole. The line
        // still counts as known and reading goes on.
        if (sscanf(value, " [ %f %f %f ] ", &v[0], &v[1], &v[2]) == 3)
            set3(dst, v[0], v[1], v[2]);
    } else if (unsigned int *sky = sky_field(l, kw)) {
        *sky = terrain_tex_load(value);
    } else if (!strcmp(kw, "flare_element")) {
        flare_element(f, value);
    } else if (!strcmp(kw, "flare_point")) {
        flare_end(l, f, value, 0);
    } else if (!strcmp(kw, "flare_vector")) {
        flare_end(l, f, value, 1);
    } else if (!strcmp(kw, "fog")) {
        // Colour and density change together or not at all; the fourth colour component keeps the
        // 1 from reset_lighting.
        if (sscanf(value, " [ %f %f %f ] %f ", &v[0], &v[1], &v[2], &v[3]) == 4) {
            set3(l->fog_color, v[0], v[1], v[2]);
            l->fog_density = v[3];
        }
    } else {
        char msg[1100];
        snprintf(msg, sizeof msg, "Error reading lighting: Unknown identifier '%.950s'\n", kw);
        util_console_print(msg);
        return 0;
    }
    return 1;
}

void finish_lighting(track_lighting *l)
{
    float *s = l->sun_vector;
    float len = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // Scales the sun vector to length 1, so [ 0 3 4 ] becomes 0, 0.6, 0.8. A zero vector stays as
    // it is, since dividing by its length would give NaNs.
    if (len > 0)
        set3(s, s[0] / len, s[1] / len, s[2] / len);
    static const char *const defaults[5] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                            "@sky-u.ppm"};
    for (int i = 0; i < 5; i++)
        if (!l->sky[i])
            l->sky[i] = terrain_tex_load(defaults[i]);
    if (!l->sky_env)
        l->sky_env = terrain_tex_load("@sky-env.ppm");
    // These calls need a GL context; without one the fog values are only kept in l.
    if (tex_gl_available()) {
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, l->fog_density);
        glFogfv(GL_FOG_COLOR, l->fog_color);
    }
}

} // namespace

track_lighting current_lighting = {
    {1, 1, 1},    {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {0, 0, 0, 0, 0}, 0,
    {1, 1, 1, 1}, 0,         {nullptr, 0, 0, 0},
};

void lighting_load(const char *path)
{
    track_lighting *l = &current_lighting;
    reset_lighting(l);
    // Being static, f still holds whatever flare the previous load left unfinished, so it is
    // cleared before use. Elements not followed by a flare_point or flare_vector line never reach
    // the flare list.
    static flare_source f;
    new_flare(&f);
    stream *s = fs_open(path, "rb");
    if (!s)
        return;
    char line[1024];
    while (fs_gets(s, line, sizeof line)) {
        line[strcspn(line, "\n")] = 0;
        char *kw = line;
        // Splits the line in place: "fog [ 1 1 1 ] 0.01" gives kw "fog" and value "[ 1 1 1 ]
        // 0.01". With no blank in the line, value points at the terminator and is an empty string.
        char *p = kw + strcspn(kw, " \t");
        char *value = p;
        if (*p) {
            *p++ = 0;
            value = p + strspn(p, " \t");
        }
        // Empty lines and lines that start with a blank have an empty keyword and are skipped
        // instead of ending the file.
        if (!*kw)
            continue;
        if (!lighting_line(l, &f, kw, value))
            break;
    }
    fs_close(s);
    finish_lighting(l);
}

void lighting_free(void)
{
    reset_lighting(&current_lighting);
    util_array_free(&current_lighting.flares);
}
