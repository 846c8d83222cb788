// Lens flares of the track lighting.
#include <GL/gl.h>
#include <math.h>

#include "base/glx_state.h"
#include "base/mathlib.h"
#include "terrain/track.h"
#include "view/flare.h"
#include "view/scene.h"

int flare_enabled = 1;

namespace {

// Edge fade along one axis with margin k.
float edge_fade(float s, float t, float k)
{
    // With t = 1 and k = 1/32 the fade climbs from 0 at s = -1 to 1 at s = -31/32; the other edge
    // mirrors it.
    if (s < k - t)
        return m_clampf((s + t) / k, 0, 1);
    if (s > t - k)
        return m_clampf((t - s) / k, 0, 1);
    return 1;
}

// Reads the source's pixel and depth; 1 when it shows.
int probe(const flare_source *s, float sx, float sy, float z)
{
    const view_extent &v = current_view;
    int px, py;
    if (!flare_pixel(sx, sy, v.half_width, v.half_height, v.window_width, v.window_height, &px,
                     &py))
        return 0;
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    float depth = 0;
    // Depth is read back only for a bright pixel. Otherwise it stays 0, which has no effect
    // because flare_unhidden rejects the colour first.
    if (rgb[0] > FLARE_BRIGHT && rgb[1] > FLARE_BRIGHT && rgb[2] > FLARE_BRIGHT)
        glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return flare_unhidden(s->kind, z, rgb, depth);
}

void draw_source(const flare_source *s)
{
    float sx = s->screen[0], sy = s->screen[1];
    int n = s->count < TRACK_FLARE_ELEMENTS ? s->count : TRACK_FLARE_ELEMENTS;
    for (int e = 0; e < n; e++) {
        float a = s->line_pos[e][0], b = s->line_pos[e][1], h = s->size[e];
        // b runs along the line from the screen centre to the source and a sideways from it, both
        // in units of the source's distance from the centre. With a = 0, b = 1 lies on the source,
        // 0 on the centre and -1 opposite it.
        float cx = b * sx + a * sy, cy = b * sy - a * sx;
        glBindTexture(GL_TEXTURE_2D, s->texture[e]);
        // Alpha is 1 and the blend adds, so the fade has to dim the colour itself.
        glColor4f(s->fade * s->color[e][0], s->fade * s->color[e][1], s->fade * s->color[e][2], 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex3f(cx - h, cy + h, -1);
        glTexCoord2f(0, 0), glVertex3f(cx - h, cy - h, -1);
        glTexCoord2f(1, 0), glVertex3f(cx + h, cy - h, -1);
        glTexCoord2f(1, 1), glVertex3f(cx + h, cy + h, -1);
        glEnd();
    }
}

} // namespace

int flare_screen_point(const flare_source *s, const float eye[3], const float r[9], float tx,
                       float ty, float *sx, float *sy, float *z)
{
    float v[3];
    // Kind 0 is a point in the world, taken relative to the eye. For other kinds pos is a
    // direction, so moving the camera does not shift the flare.
    for (int i = 0; i < 3; i++)
        v[i] = s->kind == 0 ? s->pos[i] - eye[i] : s->pos[i];
    float x = v[0] * r[0] + v[1] * r[3] + v[2] * r[6];
    float y = v[0] * r[1] + v[1] * r[4] + v[2] * r[7];
    float d = v[0] * r[2] + v[1] * r[5] + v[2] * r[8];
    // The camera looks along its negative z axis, so d must be below 0. Comparing against -d * tx
    // tests the view's edge before any division, and the negated test also rejects a NaN depth.
    if (!(d < 0) || fabsf(x) > -d * tx || fabsf(y) > -d * ty)
        return 0;
    *sx = -x / d, *sy = -y / d, *z = d;
    return 1;
}

int flare_pixel(float sx, float sy, float tx, float ty, int width, int height, int *px, int *py)
{
    if (!(tx > 0) || !(ty > 0))
        return 0;
    *px = (int)(m_clampf((sx + tx) / (2 * tx), 0, 1) * (float)width);
    *py = (int)(m_clampf((sy + ty) / (2 * ty), 0, 1) * (float)height);
    // The right and top edges map to width and height themselves, one past the last pixel, and are
    // refused here. In an 800 pixel wide window sx = 0 gives pixel 400.
    return *px >= 0 && *px < width && *py >= 0 && *py < height;
}

float flare_linear_depth(float depth)
{
    // Undoes the perspective depth: 0 gives 0.25 and 1 gives 5000 units. A buffer value of 0.9999
    // is about 1667 units, or 0.333 linear, still short of the sky's 0.4.
    float eye = 1250 / (5000 - 4999.75f * depth);
    return (eye - 0.25f) * 0.00020001f;
}

int flare_unhidden(int kind, float z, const unsigned char rgb[3], float depth)
{
    if (!(rgb[0] > FLARE_BRIGHT && rgb[1] > FLARE_BRIGHT && rgb[2] > FLARE_BRIGHT))
        return 0;
    float d = flare_linear_depth(depth);
    if (kind != 0)
        return d >= FLARE_SKY_DEPTH;
    return d >= m_clampf((-z - 0.25f) * 0.00020001f, 0, 1);
}

float flare_edge_intensity(float sx, float sy, float tx, float ty)
{
    // Both axes share one margin, taken from the smaller half extent. For extents 1.6 and 0.8 it
    // is 0.025, so sx = 1.59 at mid height gives 0.4.
    float k = (tx < ty ? tx : ty) / 32;
    float fx = edge_fade(sx, tx, k), fy = edge_fade(sy, ty, k);
    return fx < fy ? fx : fy;
}

void flare_draw_all(const float eye[3], const float rotation[9])
{
    growable_array &a = current_lighting.flares;
    // The element size must match before the items are cast to flare_source.
    if (!flare_enabled || !a.items || a.count <= 0 || a.element_size != (int)sizeof(flare_source))
        return;
    const view_extent &v = current_view;
    // All sources are probed before the first flare is drawn; a flare already on screen would
    // brighten the pixels that later probes read.
    for (int i = 0; i < a.count; i++) {
        flare_source *s = (flare_source *)a.items + i;
        float z;
        // Cleared first, so a source that is out of view or hidden is skipped by the drawing loop
        // instead of keeping its last fade.
        s->fade = 0;
        if (!flare_screen_point(s, eye, rotation, v.half_width, v.half_height, &s->screen[0],
                                &s->screen[1], &z))
            continue;
        if (probe(s, s->screen[0], s->screen[1], z))
            s->fade = flare_edge_intensity(s->screen[0], s->screen[1], v.half_width, v.half_height);
    }
    glx_overlay_begin();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < a.count; i++) {
        const flare_source *s = (const flare_source *)a.items + i;
        if (s->fade != 0)
            draw_source(s);
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glx_overlay_end();
}
