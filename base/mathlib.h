// Small math shared by every layer: clamps of a scalar and helpers on
// 3-vectors (float[3], x y z). All inline, in single precision unless named
// otherwise; each is written with one fixed order of operations, the one the
// callers used when they had their own copies, so that results stay the same
// to the bit (replays and state hashes depend on it). A clamp with lo > hi
// gives lo, and a value that is not a number comes back unchanged unless the
// function says otherwise.
#pragma once

#include <math.h>

// --- scalars ---
static inline float m_clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
static inline double m_clampd(double v, double lo, double hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}
static inline int m_clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// As m_clampf, but a value that is not a number ends at hi (inputs and
// settings from outside, where NaN must not get through).
static inline float m_clampf_nan_hi(float v, float lo, float hi)
{
    return isnan(v) ? hi : m_clampf(v, lo, hi);
}
// 1, -1 or 0 by the sign of x (0 also for NaN).
static inline float m_signf(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

// --- 3-vectors (the output may be one of the inputs) ---
static inline void v3_set(float o[3], float x, float y, float z)
{
    o[0] = x;
    o[1] = y;
    o[2] = z;
}
static inline void v3_copy(float o[3], const float a[3])
{
    o[0] = a[0];
    o[1] = a[1];
    o[2] = a[2];
}
static inline float v3_dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static inline void v3_cross(float o[3], const float a[3], const float b[3])
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    o[0] = x;
    o[1] = y;
    o[2] = z;
}
static inline void v3_sub(float o[3], const float a[3], const float b[3])
{
    o[0] = a[0] - b[0];
    o[1] = a[1] - b[1];
    o[2] = a[2] - b[2];
}
static inline void v3_add(float o[3], const float a[3], const float b[3])
{
    o[0] = a[0] + b[0];
    o[1] = a[1] + b[1];
    o[2] = a[2] + b[2];
}
static inline void v3_scale(float o[3], const float a[3], float s)
{
    o[0] = a[0] * s;
    o[1] = a[1] * s;
    o[2] = a[2] * s;
}
// o = a + b * s.
static inline void v3_mad(float o[3], const float a[3], const float b[3], float s)
{
    o[0] = a[0] + b[0] * s;
    o[1] = a[1] + b[1] * s;
    o[2] = a[2] + b[2] * s;
}
static inline float v3_len2(const float a[3]) { return v3_dot(a, a); }
static inline float v3_len(const float a[3]) { return sqrtf(v3_dot(a, a)); }
// |a - b|.
static inline float v3_dist(const float a[3], const float b[3])
{
    float d[3];
    v3_sub(d, a, b);
    return v3_len(d);
}
// Scales v to length 1; a zero vector (or NaN length) stays as it is.
static inline void v3_normalise(float v[3])
{
    float l = v3_len(v);
    if (l > 0.0f) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}
