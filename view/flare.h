// Lens flares: for each flare source of the track lighting that is on screen
// and not hidden, a row of additive textured quads in screen space along the
// line from the screen centre through the source, fading at the edges.
//
// A source is hidden unless its pixel is bright (red, green and blue all
// above 223: the sky or the sun's disc) and, by the depth buffer, nothing
// stands before it: a far light (a vector source) needs the sky's depth, a
// point source no depth nearer than its own. Screen points are at distance
// 1 in view extent units; the projection of the view must be set.
#pragma once

struct flare_source;

enum {
    FLARE_BRIGHT = 223, // a colour channel above this is bright
};

#define FLARE_SKY_DEPTH 0.4f // linear depth a far light needs to show

extern int flare_enabled; // "lens_flare"

// --- geometry (no GL) ---

// The source's screen point for a camera at eye with rotation (columns
// right, up, backward) in a view of half extents tx, ty; 1 when in view,
// with its view depth z (< 0) written.
int flare_screen_point(const flare_source *s, const float eye[3], const float rotation[9], float tx,
                       float ty, float *sx, float *sy, float *z);
// The window pixel of a screen point; 1 when inside the window.
int flare_pixel(float sx, float sy, float tx, float ty, int width, int height, int *px, int *py);
// Linear depth 0..1 of a depth-buffer value (near 0.25, far 5000).
float flare_linear_depth(float depth);
// 1 when a source at view depth z is shown with pixel colour rgb and depth-buffer value.
int flare_unhidden(int kind, float z, const unsigned char rgb[3], float depth);
// Intensity 0..1 from the screen point: 0 at the edges, 1 from a margin inside.
float flare_edge_intensity(float sx, float sy, float tx, float ty);

// --- drawing (GL context current) ---

// Updates every source's screen point and intensity and draws the flares;
// model-view at identity, the view's projection set. Nothing when off.
void flare_draw_all(const float eye[3], const float rotation[9]);
