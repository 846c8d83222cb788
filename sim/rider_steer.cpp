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

// The lean controller works only while the front wheel rolls on the ground:
// its axle must turn faster than pi/4 rad/s.
constexpr float LEAN_MIN_AXLE_RATE = 0.7853982f;
// Target roll rates (rad/s): a gain on the roll still to go, and the most the
// bike may be swung over, faster when it crosses to the other side of its
// lean (25/8 pi) than when it leans further the same way (5/4 pi).
constexpr float LEAN_RATE_GAIN = 2.5f;
constexpr float LEAN_RATE_CROSSING_MAX = 9.817477f;
constexpr float LEAN_RATE_SAME_SIDE_MAX = 3.926991f;
// Roll rate errors under this (rad/s) are left alone; the rest is steered
// against at this gain, at most full steering strength.
constexpr float LEAN_RATE_DEAD_ZONE = 0.125f;
constexpr float LEAN_RATE_STEER_GAIN = 4;
// With the front wheel up, the bars are centred at this gain on their angle.
constexpr float BARS_CENTRING_GAIN = 50;
// After running into another rider (ticks on the contact timer): over
// CONTACT_REVERSED the correction is reversed, fading in over CONTACT_FADE
// ticks; below it the correction is limited, from 0 to CONTACT_MAX_CORRECTION
// as the timer runs out.
constexpr float CONTACT_REVERSED = 192;
constexpr float CONTACT_FADE = 64;
constexpr float CONTACT_MAX_CORRECTION = 200;
// Gain on the summed correction and steering before the force limit.
constexpr float STEER_TORQUE_GAIN = 1.5f;

int front_wheel_rolling(const rider *r)
{
    float axle_rate = (float)dJointGetHingeAngleRate(r->rider_joints[RIDER_FRONT_AXLE]);
    return r->front_contact.depth > 0 && axle_rate > LEAN_MIN_AXLE_RATE;
}

// The roll rate that brings the bike to the lean the steer asks for.
float lean_target_rate(const rider_setup *s, float steer, float roll, float speed)
{
    float allowance = lean_allowance(s, speed * speed);
    float rate = (-steer * allowance - roll) * LEAN_RATE_GAIN;
    int crossing = (rate < 0 && roll >= 0) || (rate >= 0 && roll < 0);
    float most = crossing ? LEAN_RATE_CROSSING_MAX : LEAN_RATE_SAME_SIDE_MAX;
    return m_clampf(rate, -most, most);
}

// Steers toward the target roll rate and blends the result with the direct
// steering term by direct_steering.
float lean_rate_steering(const rider_setup *s, float target_rate, float roll_rate, float direct)
{
    float e = target_rate - roll_rate;
    float u = m_clampf(
        -LEAN_RATE_STEER_GAIN * m_signf(e) * fmaxf(fabsf(e) - LEAN_RATE_DEAD_ZONE, 0), -1, 1);
    float lean = s->steering_strength * u;
    return lean + (direct - lean) * s->direct_steering;
}

// Front wheel rolling: the lean correction from roll and roll rate, and, when
// steering is not fully direct, the lean-rate steering in place of *steering.
float rolling_correction(rider *r, float *steering)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const rider_setup *s = &r->setup;
    const dReal *aw = dBodyGetAngularVel(frame);
    dVector3 w;
    dBodyVectorFromWorld(frame, aw[0], aw[1], aw[2], w);
    float roll_rate = (float)w[2], roll = bike_roll_angle(frame), v[3];
    body_vel(frame, v);
    float speed = v3_len(v);
    float correction = rider_lean_correction(s, roll_rate, roll, speed, &r->land_damping);
    if (s->direct_steering < 1) {
        float target = lean_target_rate(s, r->controls.steer, roll, speed);
        *steering = lean_rate_steering(s, target, roll_rate, *steering);
    }
    return correction;
}

// Front wheel up or barely turning: the landing damping is armed for the
// touch-down, the bars are centred and the steering dropped unless kept.
float airborne_correction(rider *r, float *steering)
{
    r->land_damping = r->setup.land_damping_factor;
    if (!(r->rider_options & RIDER_OPT_KEEP_STEERING))
        *steering = 0;
    return -BARS_CENTRING_GAIN * (float)dJointGetHingeAngle(r->rider_joints[RIDER_STEERING_HEAD]);
}

// The rider who ran into another fights his own lean correction for a
// moment, then gets it back limited.
float contact_limited_correction(float timer, float correction)
{
    if (timer > CONTACT_REVERSED)
        return -correction * m_clampf((timer - CONTACT_REVERSED) / CONTACT_FADE, 0, 1);
    if (timer > 0) {
        float most =
            CONTACT_MAX_CORRECTION * m_clampf((CONTACT_REVERSED - timer) / CONTACT_REVERSED, 0, 1);
        return m_clampf(correction, -most, most);
    }
    return correction;
}

void lean_steering(rider *r)
{
    const rider_setup *s = &r->setup;
    float steering = s->steering_strength * r->controls.steer * s->direct_steering;
    float correction = front_wheel_rolling(r) ? rolling_correction(r, &steering)
                                              : airborne_correction(r, &steering);
    correction = contact_limited_correction(r->rider_contact_timer, correction);
    float torque = m_clampf(STEER_TORQUE_GAIN * (correction + steering), -s->max_steering_force,
                            s->max_steering_force);
    bike_apply_steer_torque(r, torque);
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
