// Records and helpers shared by the rider's own files only.
#pragma once

#include <math.h>
#include <ode/ode.h>

#include "sim/rider.h"

// Sets the mass on the body after moving its centre to the body origin.
void rider_set_mass_centred(dBodyID body, dMass *m);
// (Re)attaches the rider mount joint from the frame's current pose.
void rider_mount_attach(rider *r);
// Sets the torso on its rest place on the frame (the frame's rotation) and
// attaches the mount again.
void rider_torso_put_back(rider *r);
// Puts every body at its rest position, identity rotation, at rest.
void rider_place_rest(rider *r);
// Graphics resources of the skins and the number plate; never fails.
void rider_load_assets(rider *r, const char *number_text, const char *body_skin,
                       const char *head_skin, const char *bike_skin, const char *wheels_skin);
void rider_free_assets(rider *r);

// Guarded ODE inputs: a non-finite value is dropped (and logged once per
// rider step by the caller's finite check) instead of poisoning the world.
static inline int sim_finite3(const float v[3]) {
    return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]);
}
void sim_add_force(dBodyID b, float x, float y, float z);
void sim_add_torque(dBodyID b, float x, float y, float z);
void sim_add_rel_torque(dBodyID b, float x, float y, float z);
void sim_add_force_at_pos(dBodyID b, const float f[3], const float p[3]);
void sim_add_force_at_rel_pos(dBodyID b, const float f[3], const float p[3]);
void sim_hinge_param(dJointID j, int param, float value);
void sim_slider_param(dJointID j, int param, float value);
void sim_hinge2_param(dJointID j, int param, float value);
// Count of non-finite values dropped so far (for tests and the log).
extern int sim_dropped_values;

// Small float vector helpers.
static inline void v3_set(float o[3], float x, float y, float z) { o[0] = x; o[1] = y; o[2] = z; }
static inline void v3_from(float o[3], const dReal *d) {
    o[0] = (float)d[0]; o[1] = (float)d[1]; o[2] = (float)d[2];
}
static inline float v3_dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static inline void v3_cross(float o[3], const float a[3], const float b[3]) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    o[0] = x; o[1] = y; o[2] = z;
}
static inline void v3_sub(float o[3], const float a[3], const float b[3]) {
    o[0] = a[0] - b[0]; o[1] = a[1] - b[1]; o[2] = a[2] - b[2];
}
static inline void v3_add(float o[3], const float a[3], const float b[3]) {
    o[0] = a[0] + b[0]; o[1] = a[1] + b[1]; o[2] = a[2] + b[2];
}
static inline void v3_scale(float o[3], const float a[3], float s) {
    o[0] = a[0] * s; o[1] = a[1] * s; o[2] = a[2] * s;
}
static inline void v3_mad(float o[3], const float a[3], const float b[3], float s) {
    o[0] = a[0] + b[0] * s; o[1] = a[1] + b[1] * s; o[2] = a[2] + b[2] * s;
}
static inline float v3_len2(const float a[3]) { return v3_dot(a, a); }
static inline float v3_len(const float a[3]) { return sqrtf(v3_dot(a, a)); }
static inline float clampf(float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; }
static inline float signf(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

// Body queries in single precision.
static inline void body_pos(dBodyID b, float o[3]) { v3_from(o, dBodyGetPosition(b)); }
static inline void body_vel(dBodyID b, float o[3]) { v3_from(o, dBodyGetLinearVel(b)); }
static inline void body_avel(dBodyID b, float o[3]) { v3_from(o, dBodyGetAngularVel(b)); }
static inline void body_to_world(dBodyID b, float x, float y, float z, float o[3]) {
    dVector3 v;
    dBodyVectorToWorld(b, x, y, z, v);
    v3_from(o, v);
}
static inline void body_point_world(dBodyID b, float x, float y, float z, float o[3]) {
    dVector3 v;
    dBodyGetRelPointPos(b, x, y, z, v);
    v3_from(o, v);
}
