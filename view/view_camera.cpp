// The cameras of the race view: first person on the rider's torso, orbit
// and chase around a bike, and the free trackside camera.
#include <math.h>
#include <stdio.h>

#include "base/mathlib.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "terrain/terrain.h"
#include "view/view.h"

// The free camera's state, carried from step to step: camera_trackside_keys updates the camera it
// is handed, and view_render passes this one to camera_trackside_view. It starts zeroed, at the
// origin looking along +z.
trackside_camera view_trackside;

namespace {

// Eye offsets in the torso's own axes for height 0 and height 1; camera_first_person_eye blends
// between them.
const float EYE_LOW[3] = {0.0f, 0.5f, -0.4f};
const float EYE_HIGH[3] = {0.0f, 1.058383f, -1.1933695f};

void body_rotation(dBodyID b, float rot[9])
{
    // ODE stores a rotation as three rows of four with a padding column, hence the stride of 4
    // here against 3 in rot.
    const dReal *r = dBodyGetRotation(b);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rot[i * 3 + j] = (float)r[i * 4 + j];
}

void body_velocity(dBodyID b, float v[3])
{
    const dReal *lv = dBodyGetLinearVel(b);
    for (int i = 0; i < 3; i++)
        v[i] = (float)lv[i];
}

// Wraps to (-pi, pi].
float wrap_pi(float a)
{
    // Takes off one turn per pass, so the angle must be finite and not many turns out. For example
    // 4 becomes about -2.283, and exactly -pi becomes pi.
    while (a > (float)M_PI)
        a -= 2.0f * (float)M_PI;
    while (a <= -(float)M_PI)
        a += 2.0f * (float)M_PI;
    return a;
}

// Moves v toward target by at most step.
float approach(float v, float target, float step)
{
    // Stops at the target instead of overshooting: 0.1 toward 0 with step 0.5 gives 0. The step
    // must not be negative.
    if (v < target)
        return v + step < target ? v + step : target;
    return v - step > target ? v - step : target;
}

// Look-at rotation from the target toward the eye, up (0, 1, 0). Straight
// above the target the right axis is taken as world x.
void look_rotation(const float eye[3], const float target[3], float rot[9])
{
    float d[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    float z[3] = {d[0], d[1], d[2]}, x[3] = {d[2], 0, -d[0]};
    // This is z cross x written out, so the three axes are perpendicular before they are scaled.
    float y[3] = {-d[0] * d[1], d[0] * d[0] + d[2] * d[2], -d[1] * d[2]};
    float lz = v3_len(z), lx = v3_len(x), ly = v3_len(y);
    // Without a horizontal offset x and y have no length to divide by. The fallback looks straight
    // down with world -z as the top of the picture; the negated tests also catch NaN.
    if (!(lx > 1e-12f) || !(ly > 1e-12f) || !(lz > 1e-12f)) {
        x[0] = 1, x[1] = 0, x[2] = 0;
        y[0] = 0, y[1] = 0, y[2] = -1;
        z[0] = 0, z[1] = 1, z[2] = 0;
        lx = ly = lz = 1;
    }
    for (int i = 0; i < 3; i++) {
        rot[i * 3 + 0] = x[i] / lx;
        rot[i * 3 + 1] = y[i] / ly;
        rot[i * 3 + 2] = z[i] / lz;
    }
}

} // namespace

void camera_first_person_eye(dBodyID torso, float height, float angle_deg, float eye[3],
                             float rotation[9])
{
    float p[3];
    // Height 0.5 gives about (0, 0.779, -0.797). The height is not clamped here, so values outside
    // 0..1 extrapolate.
    for (int i = 0; i < 3; i++)
        p[i] = EYE_LOW[i] + (EYE_HIGH[i] - EYE_LOW[i]) * height;
    dVector3 w;
    dBodyGetRelPointPos(torso, p[0], p[1], p[2], w);
    for (int i = 0; i < 3; i++)
        eye[i] = (float)w[i];
    body_rotation(torso, rotation);
    float a = angle_deg * (float)M_PI / 180.0f, c = cosf(a), s = sinf(a);
    if (a == 0.0f)
        return;
    // Turns the view down about the body's x axis.
    for (int i = 0; i < 3; i++) {
        // Both old values are read first because each new axis mixes the two. At 90 degrees the
        // backward axis becomes the old up, so the view looks along the body's down.
        float y = rotation[i * 3 + 1], z = rotation[i * 3 + 2];
        rotation[i * 3 + 1] = y * c - z * s;
        rotation[i * 3 + 2] = y * s + z * c;
    }
}

void camera_first_person_view(dBodyID torso, int viewer_slot)
{
    float eye[3], rot[9];
    if (scene_config.print_orientation) {
        // Uses angle 0 so that the printed axes are the torso's own; the call below then refills
        // eye and rot with the configured tilt.
        camera_first_person_eye(torso, scene_config.first_person_height, 0.0f, eye, rot);
        // Video frames own standard output; the lines then go to standard error.
        FILE *out = scene_config.record_video ? stderr : stdout;
        fprintf(out, "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n",
                (double)((float)sim_state.tick * SCENE_STEP), eye[0], eye[1], eye[2], rot[0],
                rot[3], rot[6], rot[2], rot[5], rot[8]);
    }
    camera_first_person_eye(torso, scene_config.first_person_height,
                            scene_config.first_person_angle, eye, rot);
    body_velocity(torso, current_camera.velocity);
    scene_render(eye, rot, viewer_slot);
}

void camera_orbit_place(const rider *r, int local, float yaw, float distance, float height,
                        const float chase_centre[3], float eye[3], float rotation[9])
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    dVector3 pw;
    dBodyGetRelPointPos(frame, chase_centre[0], chase_centre[1], chase_centre[2], pw);
    float p[3] = {(float)pw[0], (float)pw[1], (float)pw[2]};
    // Yaw 0 puts the eye on the +z side of the bike, and pi/2 on the +x side.
    float d[3] = {sinf(yaw), 0, cosf(yaw)};
    if (local) {
        // The chase camera replaces the caller's distance and height with fixed values, and its
        // direction below replaces the one from yaw.
        distance = 10;
        height = 5;
        const dReal *m = dBodyGetRotation(frame);
        // The frame's forward is minus its third rotation column, found at 2, 6 and 10 in ODE's
        // padded layout.
        float f[3] = {-(float)m[2], -(float)m[6], -(float)m[10]};
        float v[3];
        body_velocity(frame, v);
        float h[3] = {v[0], 0, v[2]};
        float h2 = h[0] * h[0] + h[2] * h[2];
        if (scene_config.rigid_camera) {
            for (int i = 0; i < 3; i++)
                d[i] = -f[i];
        } else if (h2 >= 900.0f) {
            // From a horizontal speed of 30 (900 squared) the camera trails the direction of
            // travel, whichever way the bike points.
            for (int i = 0; i < 3; i++)
                d[i] = -h[i];
        } else {
            // Blends from heading to travel: speed 10 or less gives 0, 20 gives 0.5 and 30 gives
            // 1, which meets the branch above without a jump.
            float k = m_clampf((sqrtf(h2) - 10.0f) * 0.05f, 0, 1);
            float fl[3] = {f[0], 0, f[2]};
            for (int i = 0; i < 3; i++)
                d[i] = -(fl[i] + k * (h[i] - fl[i]));
        }
    }
    float ld = v3_len(d);
    if (!(ld > 1e-12f)) {
        d[0] = 0, d[1] = 0, d[2] = 1; // a bike pointing straight up: look from behind
        ld = 1;
    }
    for (int i = 0; i < 3; i++)
        eye[i] = p[i] + distance * d[i] / ld;
    // Keeps the eye at least 5 above the averaged ground. With the centre at 12, height 5 and
    // ground 14, the choice is between 17 and 19, so 19 wins. This replaces the vertical part of
    // d.
    float ground = ground_disc_height(current_terrain, eye[0], eye[2], 10.0f) + 5.0f;
    eye[1] = fmaxf(ground, p[1] + height);
    // Comes after the height is settled, so a raised eye still aims at the bike.
    look_rotation(eye, p, rotation);
}

void camera_orbit_view(const rider *r, int local, float yaw, float distance, float height,
                       const float chase_centre[3])
{
    float eye[3], rot[9];
    camera_orbit_place(r, local, yaw, distance, height, chase_centre, eye, rot);
    // The scene is rendered with zero velocity; the bike's own velocity is stored once the render
    // has returned.
    current_camera.velocity[0] = current_camera.velocity[1] = current_camera.velocity[2] = 0;
    scene_render(eye, rot, -1);
    body_velocity(r->rider_bodies[RIDER_FRAME], current_camera.velocity);
}

void camera_trackside_rotation(float yaw, float pitch, float rot[9])
{
    float sy = sinf(yaw), cy = cosf(yaw), sp = sinf(pitch), cp = cosf(pitch);
    // z is the negated flight direction used in camera_trackside_keys, so the camera flies where
    // it looks. At yaw 0 and pitch 0 it looks along +z and right is -x.
    float x[3] = {-cy, 0, sy}, y[3] = {-sy * sp, cp, -cy * sp}, z[3] = {-sy * cp, -sp, -cy * cp};
    for (int i = 0; i < 3; i++) {
        rot[i * 3 + 0] = x[i];
        rot[i * 3 + 1] = y[i];
        rot[i * 3 + 2] = z[i];
    }
}

void camera_trackside_view(const trackside_camera *c)
{
    float rot[9];
    camera_trackside_rotation(c->yaw, c->pitch, rot);
    current_camera.velocity[0] = current_camera.velocity[1] = current_camera.velocity[2] = 0;
    scene_render(c->position, rot, -1);
}

// Works per call: full steer turns pi/512, a circle in 1024 calls, and distance moves by 1/64 but
// not below 0.25 on the way in. Height alone is scaled by SCENE_STEP.
void camera_orbit_keys(const view_controls *k, float *yaw, float *distance, float *height)
{
    *yaw = wrap_pi(*yaw + k->steer * (float)M_PI / 512.0f);
    if (k->throttle > 0.5f)
        *distance = fmaxf(*distance - 1.0f / 64.0f, 0.25f);
    if (k->front_brake > 0.5f)
        *distance += 1.0f / 64.0f;
    *height += k->shift * SCENE_STEP;
}

namespace {

// Turning rate targets that keep the camera aimed at rider r.
void aim_rates(const trackside_camera *c, const rider *r, int paused, float *yaw_t, float *pitch_t)
{
    const float step = SCENE_STEP, two_pi = 2.0f * (float)M_PI;
    const dReal *pos = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float v[3];
    body_velocity(r->rider_bodies[RIDER_FRAME], v);
    float d[3], d1[3];
    for (int i = 0; i < 3; i++) {
        d[i] = (float)pos[i] - c->position[i];
        // Where the rider will be one step from now, used to estimate how fast its direction
        // changes.
        d1[i] = d[i] + v[i] * step;
    }
    float yaw0 = atan2f(d[0], d[2]), yaw1 = atan2f(d1[0], d1[2]);
    // Wrapping the difference matters at the seam: from 3.13 to -3.13 is a turn of about 0.023,
    // not -6.26. A paused rider contributes no motion.
    float t = paused ? 0 : m_clampf(wrap_pi(yaw1 - yaw0) / step, -two_pi, two_pi);
    // The error adds its own rate, 1 rad/s per radian up to pi/2. If the rider's motion points
    // against the error, the camera is already ahead, so that motion is dropped and the correction
    // acts alone.
    float e = wrap_pi(yaw0 - c->yaw);
    if ((t > 0 && e < 0) || (t < 0 && e > 0))
        t = 0;
    *yaw_t = t + m_clampf(e, -(float)M_PI / 2, (float)M_PI / 2);
    // Pitch stays within a quarter turn of level, so unlike yaw its differences need no wrapping.
    float p0 = atan2f(d[1], sqrtf(d[0] * d[0] + d[2] * d[2]));
    float p1 = atan2f(d1[1], sqrtf(d1[0] * d1[0] + d1[2] * d1[2]));
    t = paused ? 0 : m_clampf((p1 - p0) / step, -two_pi, two_pi);
    e = p0 - c->pitch;
    if ((t > 0 && e < 0) || (t < 0 && e > 0))
        t = 0;
    *pitch_t = e * (float)M_PI / 4 + t;
}

} // namespace

void camera_trackside_keys(trackside_camera *c, const view_controls *k, const rider *r)
{
    const float step = SCENE_STEP, pi = (float)M_PI;
    float yaw_t, pitch_t;
    if (k->dab > 0.125f && r) {
        aim_rates(c, r, k->paused, &yaw_t, &pitch_t);
    } else {
        yaw_t = k->steer * 3 * pi / 8;
        pitch_t = k->shift * pi / 4;
    }
    // Rates change by at most pi per second, so full steer from rest takes 0.375 seconds to reach
    // 3 pi / 8.
    c->yaw_rate = approach(c->yaw_rate, yaw_t, pi * step);
    c->pitch_rate = approach(c->pitch_rate, pitch_t, pi * step);
    c->yaw += c->yaw_rate * step;
    // One correction is enough as long as a step turns less than a full circle.
    if (c->yaw > pi)
        c->yaw -= 2 * pi;
    if (c->yaw < -pi)
        c->yaw += 2 * pi;
    c->pitch = m_clampf(c->pitch + c->pitch_rate * step, -pi / 2, pi / 2);
    if (k->throttle > 0.5f)
        c->speed = fminf(c->speed + 80 * step, 100);
    if (k->front_brake > 0.5f)
        c->speed = fmaxf(c->speed - 80 * step, -100);
    // This drag acts on every step, also under throttle: 80 - 60 leaves a net gain of 20 per
    // second. Released at 100, the camera coasts to rest in about 1.7 seconds.
    c->speed = approach(c->speed, 0, 60 * step);
    if (fabsf(c->speed) > 0.0001f) {
        float f[3] = {sinf(c->yaw) * cosf(c->pitch), sinf(c->pitch), cosf(c->yaw) * cosf(c->pitch)};
        for (int i = 0; i < 3; i++)
            c->position[i] += f[i] * c->speed * step;
        // The ground limit is applied when the camera moves: over an averaged height of 30 it is
        // lifted to at least 32.
        float ground =
            ground_disc_height(current_terrain, c->position[0], c->position[2], 10.0f) + 2.0f;
        c->position[1] = fmaxf(c->position[1], ground);
    }
}
