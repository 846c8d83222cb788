// Steering and lean: roll angle, slip angle, the steering command, the lean
// controller (or the arcade roll motor) and the steering damper.
#include <math.h>

#include "sim/rider_private.h"
#include "sim/rider_step_private.h"
#include "sim/sim.h"

float bike_roll_angle(dBodyID body)
{
    float up[3], fwd[3];
    body_to_world(body, 0, 1, 0, up);
    body_to_world(body, 0, 0, -1, fwd);
    float h = sqrtf(fwd[0] * fwd[0] + fwd[2] * fwd[2]);
    if (!(h > 1e-6f))
        return 0; // pointing straight up or down: no roll to speak of
    float s[3] = {-fwd[2] / h, 0, fwd[0] / h};
    return acosf(m_clampf(v3_dot(up, s), -1, 1)) - (float)M_PI / 2;
}

void bike_pull_velocity(dBodyID body, float k, const float target[3])
{
    float e[3];
    body_vel(body, e);
    v3_sub(e, e, target);
    float e2 = v3_len2(e);
    if (e2 < 0.0625f)
        return;
    float len = sqrtf(e2);
    float f = m_clampf((len - 0.25f) * 0.8f, 0, 1) * -k / len;
    sim_add_force(body, e[0] * f, 0, e[2] * f);
}

void rider_steering_axis(const rider *r, float a[3])
{
    const bike_info *b = &r->bike;
    v3_sub(a, b->steering_pos, b->fork_lower_pos);
    v3_scale(a, a, 1.0f / v3_len(a));
}

void bike_apply_steer_torque(rider *r, float torque)
{
    float a[3], w[3];
    rider_steering_axis(r, a);
    body_to_world(r->rider_bodies[RIDER_FRAME], a[0], a[1], a[2], w);
    sim_add_torque(r->rider_bodies[RIDER_FRONT_WHEEL], w[0] * torque, w[1] * torque, w[2] * torque);
    sim_add_torque(r->rider_bodies[RIDER_FRAME], -w[0] * torque, -w[1] * torque, -w[2] * torque);
}

float bike_slip_angle(const rider *r)
{
    float a[3];
    rider_steering_axis(r, a);
    float w[3] = {0, -a[2], a[1]};
    const dReal *vw = dBodyGetLinearVel(r->rider_bodies[RIDER_FRONT_WHEEL]);
    dVector3 v;
    dBodyVectorFromWorld(r->rider_bodies[RIDER_STEERING], vw[0], vw[1], vw[2], v);
    float side = (float)v[0];
    float along = (float)(v[0] * w[0] + v[1] * w[1] + v[2] * w[2]);
    if (side * side + along * along > 1)
        return -atan2f(side, -along);
    return 0;
}

float bike_steer_command(const rider *r, float target)
{
    dJointID head = r->rider_joints[RIDER_STEERING_HEAD];
    float theta = (float)dJointGetHingeAngle(head), omega = (float)dJointGetHingeAngleRate(head);
    float e = m_clampf(target - theta, -0.25f, 0.25f);
    e = m_signf(e) * fmaxf(fabsf(e) - 1.0f / 32, 0);
    float u = 8 * e - omega;
    u = m_signf(u) * fmaxf(fabsf(u) - 1.0f / 2400, 0);
    return m_clampf(0.5f * u, -0.6666667f, 0.6666667f);
}

float rider_lean_correction(const rider_setup *s, float wz, float roll, float speed,
                            float *land_damping)
{
    float d = wz * s->roll_damping * *land_damping;
    if (*land_damping > 1) {
        if (s->land_damping_falloff == 0)
            *land_damping = 1;
        else
            *land_damping = fmaxf(1, *land_damping - (s->land_damping_factor - 1) * RIDER_STEP /
                                                         s->land_damping_falloff);
    }
    float g = s->leveling * roll;
    if (speed < s->slow_damping_speed) {
        float k = s->slow_damping_factor +
                  (1 - s->slow_damping_factor) * m_clampf(speed / s->slow_damping_speed, 0, 1);
        d *= k;
        g *= k;
    }
    if (wz * roll > 0 && fabsf(roll) > s->roll_limit_angle)
        d *= (fabsf(roll) - s->roll_limit_angle) * s->roll_limit_factor + 1;
    return g + d;
}

namespace {

// How far the lean controller may lean the bike at a squared speed s2.
float lean_allowance(const rider_setup *s, float s2)
{
    float limit = s->roll_limit_angle, dab2 = s->max_dab_speed * s->max_dab_speed;
    const float slow2 = RIDER_DAB_SPEED * RIDER_DAB_SPEED;
    if (s2 <= 0)
        return 0;
    if (s2 >= dab2)
        return 2 * (float)M_PI;
    if (s2 <= slow2) {
        float x = 1 - m_clampf(s2 / dab2, 0, 1);
        return (1 - x * x * x * x) * limit;
    }
    float span = dab2 - slow2;
    float y = span > 0 ? m_clampf((s2 - slow2) / span, 0, 1) : 1;
    return limit + y * (2 * (float)M_PI - limit);
}

void arcade_steering(rider *r)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const rider_setup *s = &r->setup;
    float steer = r->controls.steer;
    float roll = bike_roll_angle(frame), target = -(float)M_PI / 4 * steer;
    float l = m_clampf((s->roll_damping - 40) * 0.025f, 0, 1);
    float rate = (1.5f - 0.5f * l) * 16 * fminf(fabsf(roll - target), 1.0f / 16);
    if (roll >= target)
        rate = -rate;
    float z[3];
    body_to_world(frame, 0, 0, 1, z);
    rider_world_motor(frame, z, rate, 1000);
    bike_apply_steer_torque(r, bike_steer_command(r, bike_slip_angle(r) - 0.5f * steer) *
                                   s->steering_strength);
    // A light pull at a point far ahead turns the bike into its travel.
    dVector3 v;
    dBodyGetRelPointVel(frame, 0, 0, 20, v);
    float f[3] = {(float)v[0] * -0.25f, (float)v[1] * -0.25f, (float)v[2] * -0.25f};
    float p[3] = {0, 0, 20};
    sim_add_force_at_rel_pos(frame, f, p);
}

void lean_steering(rider *r)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const rider_setup *s = &r->setup;
    float steer = r->controls.steer;
    float t = s->steering_strength * steer * s->direct_steering;
    float g;
    float axle_rate = (float)dJointGetHingeAngleRate(r->rider_joints[RIDER_FRONT_AXLE]);
    if (r->front_contact.depth > 0 && axle_rate > 0.7853982f) {
        const dReal *aw = dBodyGetAngularVel(frame);
        dVector3 w;
        dBodyVectorFromWorld(frame, aw[0], aw[1], aw[2], w);
        float wz = (float)w[2], roll = bike_roll_angle(frame), v[3];
        body_vel(frame, v);
        float speed = v3_len(v);
        g = rider_lean_correction(s, wz, roll, speed, &r->land_damping);
        if (s->direct_steering < 1) {
            float a = lean_allowance(s, speed * speed);
            float q = (-steer * a - roll) * 2.5f;
            float lim = (q < 0 && roll >= 0) || (q >= 0 && roll < 0) ? 9.817477f : 3.926991f;
            q = m_clampf(q, -lim, lim);
            float e = q - wz;
            float u = m_clampf(-4 * m_signf(e) * fmaxf(fabsf(e) - 0.125f, 0), -1, 1);
            float i = s->steering_strength * u;
            t = i + (t - i) * s->direct_steering;
        }
    } else {
        r->land_damping = s->land_damping_factor;
        g = -50 * (float)dJointGetHingeAngle(r->rider_joints[RIDER_STEERING_HEAD]);
        if (!(r->rider_options & RIDER_OPT_KEEP_STEERING))
            t = 0;
    }
    float ct = r->rider_contact_timer;
    if (ct > 192)
        g = -g * m_clampf((ct - 192) / 64, 0, 1);
    else if (ct > 0) {
        float lim = 200 * m_clampf((192 - ct) / 192, 0, 1);
        g = m_clampf(g, -lim, lim);
    }
    bike_apply_steer_torque(
        r, m_clampf(1.5f * (g + t), -s->max_steering_force, s->max_steering_force));
}

} // namespace

void rider_steering_step(rider *r)
{
    if (r->crash_timer > 0)
        return;
    if (r->rider_options & RIDER_OPT_ARCADE)
        arcade_steering(r);
    else
        lean_steering(r);
}

void rider_steering_damper(rider *r)
{
    dBodyID wheel = r->rider_bodies[RIDER_FRONT_WHEEL];
    float w[3], x[3], tau[3];
    body_avel(wheel, w);
    body_to_world(wheel, 1, 0, 0, x);
    v3_scale(tau, x, v3_dot(w, x));
    v3_sub(tau, tau, w);
    v3_scale(tau, tau, r->setup.steering_damping);
    sim_add_torque(wheel, tau[0], tau[1], tau[2]);
    sim_add_torque(r->rider_bodies[RIDER_FRAME], -tau[0], -tau[1], -tau[2]);
}
