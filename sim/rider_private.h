// Records and helpers shared by the rider's own files only.
#pragma once

#include <math.h>
#include <ode/ode.h>

#include "base/mathlib.h"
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
static inline int sim_finite3(const float v[3])
{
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

// Small float vector helpers (the rest are in base/mathlib.h).
static inline void v3_from(float o[3], const dReal *d)
{
    o[0] = (float)d[0];
    o[1] = (float)d[1];
    o[2] = (float)d[2];
}

// Body queries in single precision.
static inline void body_pos(dBodyID b, float o[3]) { v3_from(o, dBodyGetPosition(b)); }
static inline void body_vel(dBodyID b, float o[3]) { v3_from(o, dBodyGetLinearVel(b)); }
static inline void body_avel(dBodyID b, float o[3]) { v3_from(o, dBodyGetAngularVel(b)); }
static inline void body_to_world(dBodyID b, float x, float y, float z, float o[3])
{
    dVector3 v;
    dBodyVectorToWorld(b, x, y, z, v);
    v3_from(o, v);
}
static inline void body_point_world(dBodyID b, float x, float y, float z, float o[3])
{
    dVector3 v;
    dBodyGetRelPointPos(b, x, y, z, v);
    v3_from(o, v);
}
