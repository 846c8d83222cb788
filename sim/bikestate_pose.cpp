// Quaternion helpers of the packed state: rotation matrices and the angular
// velocity between two orientations one tick apart.
#include <math.h>

#include "sim/bikestate.h"
#include "sim/rider_private.h"

// Builds rotation matrices from quaternions and measures the spin between two of them.
// pose_angular_velocity passes both orientations through pose_quat_to_matrix, then finds the turn
// from how the three body axes moved. Components are not rescaled to unit length, so a true
// rotation needs a quaternion that is already close to unit.
void pose_quat_to_matrix(float w, float x, float y, float z, float m[9])
{
    float n = w * w + x * x + y * y + z * z;
    if (!(n > 1e-12f) || !isfinite(n)) {
        w = 1;
        x = y = z = 0;
    }
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y);
    m[7] = 2 * (y * z + w * x);
    m[8] = 1 - 2 * (x * x + y * y);
}

namespace {

void column(const float m[9], int c, float o[3]) { v3_set(o, m[c], m[3 + c], m[6 + c]); }

int unit(float o[3], const float v[3])
{
    float l = v3_len(v);
    if (!(l > 0) || !isfinite(l))
        return 0;
    v3_scale(o, v, 1 / l);
    return 1;
}

} // namespace

void pose_angular_velocity(const float q0[4], const float q1[4], float out[3])
{
    float a[9], b[9], va[3][3], d[3][3];
    pose_quat_to_matrix(q0[0], q0[1], q0[2], q0[3], a);
    pose_quat_to_matrix(q1[0], q1[1], q1[2], q1[3], b);
    for (int i = 0; i < 3; i++) {
        float vb[3];
        column(a, i, va[i]);
        column(b, i, vb);
        v3_sub(d[i], vb, va[i]);
    }
    float c01[3], c12[3], c20[3];
    v3_cross(c01, d[0], d[1]);
    v3_cross(c12, d[1], d[2]);
    v3_cross(c20, d[2], d[0]);
    float l01 = v3_len2(c01), l12 = v3_len2(c12), l20 = v3_len2(c20);
    v3_set(out, 0, 0, 0);
    if (l01 == 0 && l12 == 0 && l20 == 0)
        return;
    const float *k;
    int axis;
    // Each axis change is perpendicular to the turn axis, so two of them cross to a vector along
    // it; the longest suffers least from rounding. A quarter turn about y leaves d[1] at 0, and
    // only c20 = (0, 2, 0) survives.
    if (l01 >= l12 && l01 >= l20)
        k = c01, axis = 0;
    else if (l01 > l12 || l12 < l20)
        k = c20, axis = 2;
    else
        k = c12, axis = 1;
    // Nearly parallel axis changes leave a tiny or degenerate cross product;
    // the turn is then taken as none rather than handing on a NaN.
    float kh[3], v[3], w[3], vh[3], wh[3], t[3];
    if (!unit(kh, k))
        return;
    v3_mad(v, va[axis], kh, -v3_dot(va[axis], kh));
    v3_cross(t, kh, v);
    // The cross product gives the line of the axis but not the sense of the turn.
    if (v3_dot(t, d[axis]) < 0)
        v3_scale(kh, kh, -1);
    v3_add(w, v, d[axis]);
    if (!unit(vh, v) || !unit(wh, w))
        return;
    float angle = acosf(m_clampf(v3_dot(vh, wh), -1, 1));
    // The quarter turn gives 1.571 rad in 1/128 s, about 201 rad/s.
    v3_scale(out, kh, angle / RIDER_STEP);
    if (!sim_finite3(out))
        v3_set(out, 0, 0, 0);
}
