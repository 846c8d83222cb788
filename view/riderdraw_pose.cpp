// Rider posing: two-bone limbs, foot targets, the bones of the skinned body,
// the head's turn and the lean back from the bars.
#include <math.h>

#include "base/mathlib.h"
#include "sim/rider.h"
#include "terrain/terrain.h"
#include "view/riderdraw.h"

// Turns the simulated bodies of a rider into joint positions and bone rotations for drawing. Arms
// and legs take the same path: body-frame points go to world space, a hint point chooses the bend,
// riderdraw_ik_two_bone places the elbow or knee, and set_bone stores axes built from cross
// products. Leg targets come from riderdraw_foot_targets, which blends pegs, ground and loose
// feet, so it runs before the knees are solved. Head pose and bar nearness are computed separately
// from the bodies. The triples below follow the bone numbers passed to set_bone, 0 for the first
// forearm up to 8 for the torso, so both must change together.
const float riderdraw_rest_pose[RIDERDRAW_BONES * 3] = {
    -1.456f, 0.875f,  0.01f, 1.456f, 0.875f,  0.01f, // forearms, at the elbows
    -0.556f, 0.875f,  0.01f, 0.556f, 0.875f,  0.01f, // upper arms, at the shoulders
    -0.269f, -2.208f, 0.01f, 0.269f, -2.208f, 0.01f, // shins, at the knees
    -0.269f, -0.88f,  0.01f, 0.269f, -0.88f,  0.01f, // thighs, at the hips
    0.0f,    -0.88f,  0.01f,                         // torso, at the hip centre
};

namespace {

const float PI = 3.14159265358979f;

// Normalises v in place; a vector too short to have a direction becomes
// fallback, so a degenerate pose bends somewhere instead of turning NaN.
void normalise_or(float v[3], const float fallback[3])
{
    float l = v3_len(v);
    // Written as a negated test so that a NaN length also takes the fallback, which is copied as
    // it stands and not scaled to length 1.
    if (!(l > 1e-6f)) {
        v3_copy(v, fallback);
        return;
    }
    for (int i = 0; i < 3; i++)
        v[i] /= l;
}
void normalise(float v[3])
{
    static const float up[3] = {0, 1, 0};
    normalise_or(v, up);
}

// A point or direction of a body's frame in world coordinates.
void to_world(dBodyID b, const float p[3], float out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(b, p[0], p[1], p[2], w);
    for (int i = 0; i < 3; i++)
        out[i] = (float)w[i];
}
// Rotates only, without adding the body's position, so it suits directions such as the spine.
void vector_to_world(dBodyID b, const float v[3], float out[3])
{
    dVector3 w;
    dBodyVectorToWorld(b, v[0], v[1], v[2], w);
    for (int i = 0; i < 3; i++)
        out[i] = (float)w[i];
}
void body_axis(dBodyID b, int axis, float out[3])
{
    // ODE keeps rotations as three rows of four values, so stepping by 4 reads a column, which is
    // the body's axis in world coordinates.
    const dReal *r = dBodyGetRotation(b);
    for (int i = 0; i < 3; i++)
        out[i] = (float)r[i * 4 + axis];
}
// Paired points lie side by side as three floats each, so second = 1 skips one triple to reach the
// other side's point.
const float *point(const rider *r, int offset, int second)
{
    return r->bike.rider_points + offset + 3 * second;
}
dBodyID body(const rider *r, int i) { return r->rider_bodies[i]; }

// Three axes into one bone rotation.
void set_bone(riderdraw_bones *b, int bone, const float t[3], const float x[3], const float y[3],
              const float z[3])
{
    v3_copy(b->translation[bone], t);
    // Each axis fills three consecutive floats here, whereas riderdraw_head_pose writes its axes
    // as columns.
    v3_copy(b->rotation[bone], x);
    v3_copy(b->rotation[bone] + 3, y);
    v3_copy(b->rotation[bone] + 6, z);
}

float ground_height(float x, float z)
{
    return current_terrain ? terrain_height_at(current_terrain, x, z) : 0.0f;
}

// Moves a foot to its place on the ground beside the hips by weight.
void dab_foot(float foot[3], const float hip[3], const float across[3], float k,
              const float offset[3], float weight)
{
    float g[3] = {hip[0] + across[0] * k + offset[0], 0, hip[2] + across[2] * k + offset[2]};
    // The height is sampled at the shifted x and z, so the foot follows the slope where it lands,
    // 0.125 above the surface.
    g[1] = ground_height(g[0], g[2]) + 0.125f;
    for (int i = 0; i < 3; i++)
        foot[i] += (g[i] - foot[i]) * weight;
}

void dab_targets(const rider *r, float f1[3], float *w1, float f2[3], float *w2)
{
    float h1[3], h2[3], z[3], v[3], across[3];
    to_world(body(r, RIDER_TORSO), point(r, BIKE_POINT_HIP, 0), h1);
    to_world(body(r, RIDER_TORSO), point(r, BIKE_POINT_HIP, 1), h2);
    v3_sub(across, h2, h1);
    body_axis(body(r, RIDER_FRAME), 2, z);
    const dReal *lv = dBodyGetLinearVel(body(r, RIDER_FRAME));
    for (int i = 0; i < 3; i++)
        v[i] = (float)lv[i];
    float roll = bike_roll_angle(body(r, RIDER_FRAME));
    // The frame's z axis points backwards, so the negated dot product is forward speed; rolling
    // backwards clamps to 0.
    float s = m_clampf(-v3_dot(z, v) / RIDER_DAB_SPEED, 0, 1);
    float e = m_clampf(fabsf(roll) * 4 / PI, 0, 1);
    // Sets how far ahead of the hip the foot lands. With e = 1, s = 0 gives -0.625 (behind), s =
    // 0.2 gives 0 and s = 1 gives 2.5; an upright bike has e = 0 and no shift.
    float l = (1.25f * s - 0.25f) * e * 2.5f;
    float offset[3] = {-l * z[0], 0, -l * z[2]};
    float still = 1 - r->controls.dab_blend;
    *w1 = *w2 = 0;
    // The two roll tests overlap between -0.1 and 0.1, so both feet go down near upright. At roll
    // 0 the clamp yields 1 and the weight is 1 - (1 - dab_blend) = dab_blend.
    if (roll > -0.1f) {
        *w1 = 1 - m_clampf((roll + 0.5f) * 2.5f, 0, 1) * still;
        dab_foot(f1, h1, across, 0.5f * e - 0.5f, offset, *w1);
    }
    if (roll < 0.1f) {
        *w2 = 1 - m_clampf((0.5f - roll) * 2.5f, 0, 1) * still;
        dab_foot(f2, h2, across, 0.5f - 0.5f * e, offset, *w2);
    }
}

// The limb's lower bone: y along the segment, turned about it towards the
// bend of the limb by weight w when the bend is well defined.
void lower_leg_bone(riderdraw_bones *b, int bone, const float hip[3], const float knee[3],
                    const float foot[3], const float across[3], float w)
{
    float y[3], z[3], x[3], r[3], hk[3], fk[3], n[3];
    v3_sub(y, knee, foot);
    normalise(y);
    v3_copy(r, across);
    v3_sub(hk, hip, knee);
    v3_sub(fk, foot, knee);
    v3_cross(n, hk, fk);
    // The cross product shrinks to nothing as the leg straightens, so its direction is unreliable
    // there and the hip line alone is kept.
    if (v3_dot(n, n) >= 0.001f)
        for (int i = 0; i < 3; i++)
            r[i] = across[i] + w * (n[i] - across[i]);
    v3_cross(z, r, y);
    normalise_or(z, across);
    v3_cross(x, y, z);
    set_bone(b, bone, knee, x, y, z);
}

// Same construction as the lower leg but without the bend weight: the hip line fixes the sideways
// direction.
void upper_leg_bone(riderdraw_bones *b, int bone, const float hip[3], const float knee[3],
                    const float across[3])
{
    float y[3], z[3], x[3];
    v3_sub(y, hip, knee);
    normalise(y);
    v3_cross(z, across, y);
    normalise_or(z, across);
    v3_cross(x, y, z);
    set_bone(b, bone, hip, x, y, z);
}

} // namespace

void riderdraw_ik_two_bone(float middle[3], const float s[3], float a, const float e[3], float b,
                           const float hint[3])
{
    static const float down[3] = {0, -1, 0}, ahead[3] = {0, 0, -1};
    float u[3], t[3];
    v3_sub(u, e, s);
    float d = v3_len(u);
    normalise_or(u, down);
    // Stopping at 95% of full length keeps a bend in the limb; a target farther away is not
    // reached by the solved pose.
    float reach = 0.95f * (a + b);
    d = d < reach ? d : reach;
    // d is a divisor below, so it must stay above zero when target and root coincide.
    if (!(d > 1e-4f))
        d = 1e-4f;
    // A target closer than the lengths allow puts the joint's foot beyond
    // the first bone: it then lies along the line, the limb folded.
    float g = m_clampf((a * a + d * d - b * b) / (2 * d), -a, a);
    // Law of cosines: g runs along the line to the target, h at right angles to it. With a = b = d
    // = 1, g = 0.5 and h is about 0.866. When g is clamped to a or -a, h is 0.
    float h2 = a * a - g * g;
    float h = h2 > 0 ? sqrtf(h2) : 0;
    v3_sub(t, hint, s);
    // Removes the part of the hint along the limb, leaving only the side towards which the joint
    // bends.
    v3_mad(t, t, u, -v3_dot(t, u));
    if (!(v3_len(t) > 1e-6f)) {
        // Hint on the line: any direction across it.
        const float *f = fabsf(u[2]) < 0.9f ? ahead : down;
        v3_mad(t, f, u, -v3_dot(f, u));
    }
    normalise(t);
    for (int i = 0; i < 3; i++)
        middle[i] = s[i] + u[i] * g + t[i] * h;
}

// Starts from the pegs in the frame's coordinates, lifts them during a crash, converts to world
// space, then blends towards the ground and finally towards the free feet. Either weight pointer
// may be null.
void riderdraw_foot_targets(const rider *r, float first[3], float *first_weight, float second[3],
                            float *second_weight)
{
    int c = r->crash_timer;
    float p1[3], p2[3], w1 = 0, w2 = 0;
    v3_copy(p1, point(r, BIKE_POINT_PEG, 0));
    v3_copy(p2, point(r, BIKE_POINT_PEG, 1));
    if (c >= 1) {
        // The crash lift is phased over 128 ticks of the timer: height is complete at 64, the
        // backward shift at 96, and the sideways spread only starts after 64 and ends at 128.
        float w = (float)(c < 128 ? c : 128) / 128;
        float a = m_clampf((w - 0.5f) * 2, 0, 1) * 0.5f, b = m_clampf(2 * w, 0, 1),
              cz = m_clampf(w * 4 / 3, 0, 1);
        p1[0] -= a, p1[1] += 1.75f * b, p1[2] += cz;
        p2[0] += a, p2[1] += 1.75f * b, p2[2] += cz;
    }
    to_world(body(r, RIDER_FRAME), p1, first);
    to_world(body(r, RIDER_FRAME), p2, second);
    if (r->controls.dab_blend != 0 && c < 128)
        dab_targets(r, first, &w1, second, &w2);
    if (c > 0) {
        // Stays at 1/128 up to a timer of 64, reaches 0.5 at 96 and 1 at 128, from where the
        // targets are the free feet themselves.
        float k = m_clampf((float)(2 * c - 128), 1, 128) / 128;
        for (int i = 0; i < 3; i++) {
            first[i] += (r->free_feet[0].pos[i] - first[i]) * k;
            second[i] += (r->free_feet[1].pos[i] - second[i]) * k;
        }
        // Overrides any dab weights, so in a crash the shins turn fully with the bend of the leg.
        w1 = w2 = 1;
    }
    if (first_weight)
        *first_weight = w1;
    if (second_weight)
        *second_weight = w2;
}

void riderdraw_sim_foot_targets(const rider *r, float first[3], float second[3])
{
    riderdraw_foot_targets(r, first, nullptr, second, nullptr);
}

void riderdraw_arms_ik(const rider *r, riderdraw_joints *j, riderdraw_bones *b)
{
    dBodyID torso = body(r, RIDER_TORSO), steer = body(r, RIDER_STEERING);
    const float *s1 = point(r, BIKE_POINT_SHOULDER, 0), *s2 = point(r, BIKE_POINT_SHOULDER, 1);
    const float *h1 = point(r, BIKE_POINT_HIP, 0);
    float d[3], gd[3], hint[2][3], spine[3];
    for (int k = 0; k < 2; k++) {
        to_world(torso, point(r, BIKE_POINT_SHOULDER, k), j->root[k]);
        // Grips are fixed to the steering body, not the frame, so the hands follow the bars as
        // they turn.
        to_world(steer, point(r, BIKE_POINT_GRIP, k), j->end[k]);
    }
    v3_sub(d, j->root[1], j->root[0]);
    v3_sub(gd, j->end[1], j->end[0]);
    // Elbow hints sit outside, below and behind the shoulders. The lower shoulder's hint drops
    // further, by 1.5 times the height difference, and throttle lowers the second one too.
    float l1[3] = {s1[0] - 0.5f, s1[1] - 1.5f * fmaxf(d[1], 0) - 1, s1[2] + 2};
    float l2[3] = {s2[0] + 0.5f,
                   s2[1] - (1.5f * fmaxf(-d[1], 0) + 0.125f * r->controls.throttle + 0.9f),
                   s2[2] + 2};
    to_world(torso, l1, hint[0]);
    to_world(torso, l2, hint[1]);
    // Pushes the hints apart by the full grip-to-grip vector, so the elbows point outwards even
    // when the bars are turned.
    v3_mad(hint[0], hint[0], gd, -1);
    v3_mad(hint[1], hint[1], gd, 1);
    float upper = r->bike.rider_points[BIKE_POINT_UPPER_ARM],
          fore = r->bike.rider_points[BIKE_POINT_FOREARM];
    for (int k = 0; k < 2; k++)
        riderdraw_ik_two_bone(j->middle[k], j->root[k], upper, j->end[k], fore, hint[k]);
    float sl[3] = {0, s1[1] - h1[1], s1[2] - h1[2]};
    vector_to_world(torso, sl, spine);
    const float *e1 = j->middle[0], *e2 = j->middle[1], *g1 = j->end[0], *g2 = j->end[1];
    float x[3], y[3], z[3], t[3];
    static const float across[3] = {1, 0, 0};
    // Forearms: x from the grip to the elbow (first) or out to the grip (second).
    for (int k = 0; k < 2; k++) {
        if (k == 0)
            v3_sub(x, e1, g1), v3_sub(t, g1, g2);
        else
            v3_sub(x, g2, e2), v3_sub(t, g2, g1);
        normalise(x);
        // Both x and t change sign between the arms; the two changes cancel in the cross product,
        // so y points the same way up on both sides.
        v3_cross(y, t, x);
        normalise_or(y, across);
        v3_cross(z, x, y);
        set_bone(b, k, j->middle[k], x, y, z);
    }
    // Upper arms: x from the elbow towards the shoulder side, z across the spine.
    for (int k = 0; k < 2; k++) {
        if (k == 0)
            v3_sub(x, j->root[0], e1);
        else
            v3_sub(x, e2, j->root[1]);
        normalise(x);
        v3_cross(z, x, spine);
        normalise_or(z, across);
        v3_cross(y, z, x);
        set_bone(b, 2 + k, j->root[k], x, y, z);
    }
}

// Solves both legs, then fills bones 4 to 8. The foot weights must be fetched with the targets
// because lower_leg_bone needs them afterwards.
void riderdraw_legs_ik(const rider *r, riderdraw_joints *j, riderdraw_bones *b)
{
    dBodyID torso = body(r, RIDER_TORSO);
    const float *h1 = point(r, BIKE_POINT_HIP, 0), *h2 = point(r, BIKE_POINT_HIP, 1);
    const float *s1 = point(r, BIKE_POINT_SHOULDER, 0);
    float w[2], hint[2][3], l[3];
    to_world(torso, h1, j->root[0]);
    to_world(torso, h2, j->root[1]);
    riderdraw_foot_targets(r, j->end[0], &w[0], j->end[1], &w[1]);
    float k1[3] = {h1[0] - 0.5f, h1[1], h1[2] - 2}, k2[3] = {h2[0] + 0.5f, h2[1], h2[2] - 2};
    to_world(torso, k1, hint[0]);
    to_world(torso, k2, hint[1]);
    float thigh = r->bike.rider_points[BIKE_POINT_THIGH],
          shin = r->bike.rider_points[BIKE_POINT_SHIN];
    for (int k = 0; k < 2; k++)
        riderdraw_ik_two_bone(j->middle[k], j->root[k], thigh, j->end[k], shin, hint[k]);
    v3_sub(l, j->root[1], j->root[0]);
    for (int k = 0; k < 2; k++) {
        upper_leg_bone(b, 6 + k, j->root[k], j->middle[k], l);
        lower_leg_bone(b, 4 + k, j->root[k], j->middle[k], j->end[k], l, w[k]);
    }
    float hc[3], sc[3], x[3], y[3], z[3];
    // With x set to 0 both points lie in the torso's middle plane, so the line between them is
    // perpendicular to its x axis and the cross product below needs no normalising.
    float hl[3] = {0, h1[1], h1[2]}, sl[3] = {0, s1[1], s1[2]};
    to_world(torso, hl, hc);
    to_world(torso, sl, sc);
    body_axis(torso, 0, x);
    v3_sub(y, sc, hc);
    normalise(y);
    v3_cross(z, x, y);
    set_bone(b, 8, hc, x, y, z);
}

void riderdraw_head_pose(const rider *r, float position[3], float rotation[9])
{
    dBodyID torso = body(r, RIDER_TORSO);
    float x[3], y[3], z[3], v[3], d[3];
    body_axis(torso, 0, x);
    body_axis(torso, 1, y);
    body_axis(torso, 2, z);
    const dReal *lv = dBodyGetLinearVel(torso);
    for (int i = 0; i < 3; i++)
        v[i] = (float)lv[i];
    float vz = v3_dot(v, z);
    if (vz >= 0)
        v3_mad(v, v, z, -vz); // moving backwards: look along the bike
    // d points backwards, like z, and against the motion, so the head faces where the rider is
    // travelling.
    v3_sub(d, z, v);
    float dl = v3_len(d);
    // Fades the velocity in at low speed. Moving straight ahead at 15 gives dl = 16, so only half
    // the velocity counts.
    if (dl < 32)
        v3_mad(d, z, v, -dl / 32);
    float rh = sqrtf(d[0] * d[0] + d[2] * d[2]);
    // Replaces the vertical part with a downward gaze, since raising a backward vector lowers the
    // view. At rh = 30 it is 5.25 + 7.5 = 12.75; from 60 up only rh / 4 remains.
    d[1] = fmaxf(rh * (60 - rh) * 7 / 1200, 0) + rh / 4;
    normalise_or(d, z);
    // k is 1 / sqrt(1.5 * 1.5 + 1), which gives y1 and z1 length 1. They are the neutral
    // directions the head may stray from only so far, and are not perpendicular to each other.
    const float k = 0.5547002f;
    float y1[3], z1[3], u[3] = {0, 1, 0}, t[3];
    for (int i = 0; i < 3; i++)
        y1[i] = (1.5f * y[i] - z[i]) * k, z1[i] = (1.5f * y[i] + z[i]) * k;
    v3_sub(t, u, y1);
    float tl = v3_len(t);
    // Limits how far the head can level itself: world up is pulled back to within 0.5 of y1.
    if (tl > 0.5f)
        v3_mad(u, y1, t, 0.5f / tl);
    float d2[3];
    // Triples the part along y1 before the limit of 0.75 around z1; taking off two thirds
    // afterwards restores the scale. The head can thus turn sideways by up to 0.75 but nod by only
    // 0.25.
    v3_mad(d2, d, y1, 2 * v3_dot(d, y1));
    v3_sub(t, d2, z1);
    tl = v3_len(t);
    if (tl > 0.75f)
        v3_mad(d2, z1, t, 0.75f / tl);
    float d3[3], hx[3], hy[3];
    v3_mad(d3, d2, y1, -(2.0f / 3) * v3_dot(d2, y1));
    normalise_or(d3, z);
    // d3 is kept exactly as the backward axis; u only settles the roll, as hy is rebuilt at right
    // angles to both.
    v3_cross(hx, u, d3);
    normalise_or(hx, x);
    v3_cross(hy, d3, hx);
    normalise_or(hy, y);
    for (int i = 0; i < 3; i++) {
        rotation[i * 3 + 0] = hx[i];
        rotation[i * 3 + 1] = hy[i];
        rotation[i * 3 + 2] = d3[i];
    }
    to_world(torso, point(r, BIKE_POINT_HEAD, 0), position);
}

float riderdraw_bar_nearness(const rider *r)
{
    const float *s1 = point(r, BIKE_POINT_SHOULDER, 0), *g1 = point(r, BIKE_POINT_GRIP, 0);
    float a[3], b[3], d[3];
    // Dropping x measures from the middle of the shoulders to the middle of the bars.
    float sl[3] = {0, s1[1], s1[2]}, gl[3] = {0, g1[1], g1[2]};
    to_world(body(r, RIDER_TORSO), sl, a);
    to_world(body(r, RIDER_STEERING), gl, b);
    v3_sub(d, a, b);
    float dist = v3_len(d);
    if (dist > 1.25f)
        return 0;
    // Falls linearly with distance: 1 at 0.25 or nearer, 0.5 at 0.75, and 0 at 1.25, where it
    // meets the early return without a jump.
    return fminf(1.25f - dist, 1);
}
