// Drivetrain: engine torque curves, automatic gearbox, the clutch as a
// limited torsion spring with damping, engine inertia and the brakes with
// antilock and the stop-wheelies assists.
//
// The engine is one rotational state (engine_speed, rad/s) integrated here.
// The drive angle is the engine's angle carried to the rear axle; the clutch
// couples it to the rear axle hinge angle with a spring of limited wind-up
// (c * pi/4) plus damping on the slip. Axle hinge rates are positive when the
// wheels roll forward; a positive coupling torque drives the rear wheel.
#include <math.h>

#include "sim/rider_private.h"
#include "sim/sim.h"

#define RPM_PER_RAD_S 9.549296f

namespace {

float wrap_pi(float a)
{
    if (!isfinite(a))
        return 0;
    while (a > (float)M_PI)
        a -= 2 * (float)M_PI;
    while (a < -(float)M_PI)
        a += 2 * (float)M_PI;
    return a;
}

float overall_ratio(const rider *r)
{
    return r->bike.primary_ratio * r->bike.gear_ratios[r->controls.gear] * r->final_drive;
}

int on_ground(const wheel_contact *w) { return w->depth > 0; }

void auto_shift(rider *r)
{
    if (!(r->rider_options & RIDER_OPT_AUTO_SHIFT) || (sim_state.tick & 31) != 0)
        return;
    if (!(dJointGetHingeAngle(r->rider_joints[RIDER_SWINGARM_PIVOT]) < -0.01))
        return;
    const wheel_contact *rear = &r->rear_contact;
    if (on_ground(rear) && v3_len2(rear->point_velocity) > 4)
        return; // spinning
    const bike_info *b = &r->bike;
    int gear = r->controls.gear;
    float rpm = overall_ratio(r) *
                (float)dJointGetHingeAngleRate(r->rider_joints[RIDER_REAR_AXLE]) * RPM_PER_RAD_S;
    int g = gear;
    if (rpm < b->downshift_rpm)
        g = gear - 1;
    else if (rpm > b->upshift_rpm)
        g = gear + 1;
    g = g < 0 ? 0 : g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g;
    while (g > 0 && b->gear_ratios[g] <= 0)
        g--;
    r->controls.gear = g;
}

void brakes(rider *r)
{
    const rider_setup *s = &r->setup;
    int front_down = on_ground(&r->front_contact), rear_down = on_ground(&r->rear_contact);
    float tf = s->brake_torque * r->controls.front_brake;
    if ((r->rider_options & RIDER_OPT_FRONT_ANTILOCK) && front_down &&
        v3_len2(r->front_contact.point_velocity) > 4)
        tf = 0;
    if ((r->rider_options & RIDER_OPT_STOPPIE_CUT) && front_down && !rear_down)
        tf = 0;
    float tr = s->rear_brake_torque * r->controls.rear_brake;
    if ((r->rider_options & RIDER_OPT_REAR_ANTILOCK) && rear_down &&
        v3_len2(r->rear_contact.point_velocity) > 4)
        tr = 0;
    dJointID fa = r->rider_joints[RIDER_FRONT_AXLE], ra = r->rider_joints[RIDER_REAR_AXLE];
    sim_hinge_param(fa, dParamVel, 0);
    sim_hinge_param(fa, dParamFMax, tf);
    sim_hinge_param(ra, dParamVel, 0);
    sim_hinge_param(ra, dParamFMax, tr);
}

} // namespace

float bike_engine_rpm(const rider *r) { return r->engine_speed * RPM_PER_RAD_S; }

float bike_engine_torque(const rider *r)
{
    const bike_info *b = &r->bike;
    float x = bike_engine_rpm(r) * 0.002f;
    x = isfinite(x) ? m_clampf(x, 0, BIKE_TORQUE_ENTRIES - 1) : 0;
    int i = (int)floorf(x);
    float f = x - (float)i;
    int j = i + 1 < BIKE_TORQUE_ENTRIES ? i + 1 : BIKE_TORQUE_ENTRIES - 1;
    float closed = b->torque_closed[i] + (b->torque_closed[j] - b->torque_closed[i]) * f;
    float open = b->torque_open[i] + (b->torque_open[j] - b->torque_open[i]) * f;
    float t = closed + (open - closed) * r->controls.throttle;
    if ((r->rider_options & RIDER_OPT_WHEELIE_CUT) && !on_ground(&r->front_contact) &&
        on_ground(&r->rear_contact)) {
        dVector3 w;
        const dReal *aw = dBodyGetAngularVel(r->rider_bodies[RIDER_FRAME]);
        dBodyVectorFromWorld(r->rider_bodies[RIDER_FRAME], aw[0], aw[1], aw[2], w);
        if (w[0] > -1.0 / 32)
            t = fminf(t, 0);
    }
    return t;
}

void bike_drivetrain_step(rider *r)
{
    const bike_info *b = &r->bike;
    auto_shift(r);
    float te = bike_engine_torque(r);
    dJointID axle = r->rider_joints[RIDER_REAR_AXLE];
    float theta = (float)dJointGetHingeAngle(axle);
    float rate = (float)dJointGetHingeAngleRate(axle);
    float wind = r->drive_angle - theta;
    if (wind > (float)M_PI)
        wind -= 2 * (float)M_PI;
    else if (wind < -(float)M_PI)
        wind += 2 * (float)M_PI;

    float rpm = bike_engine_rpm(r), clutch = r->controls.clutch;
    float ac = r->setup.auto_clutch_rpms;
    float c = rpm <= ac + 2000 ? fminf(clutch, m_clampf((rpm - ac) / 2000, 0, 1)) : clutch;
    float g = overall_ratio(r);
    if (!(g > 0))
        g = 1; // a bike always sits in a real gear; never divide by zero
    float slip = r->engine_speed - g * rate;
    float f = b->clutch_stiffness * wind + m_clampf(slip * b->clutch_factor, -500, 500);
    if (f < 0)
        c = clutch; // engine braking is not released automatically
    f = m_clampf(f, -1e6f, 1e6f);
    float limit = c * (float)M_PI / 4;
    if (wind > limit)
        r->drive_angle = theta + limit;
    else if (wind < -limit)
        r->drive_angle = theta - limit;

    float tau = c * c * f;
    sim_add_rel_torque(r->rider_bodies[RIDER_REAR_WHEEL], -tau, 0, 0);
    sim_add_rel_torque(r->rider_bodies[RIDER_FRAME], tau, 0, 0);
    float speed = r->engine_speed + RIDER_STEP * (te - tau / g) / r->engine_inertia;
    r->engine_speed = isfinite(speed) ? speed : 0;
    r->drive_angle = wrap_pi(r->drive_angle + RIDER_STEP * r->engine_speed / g);
    brakes(r);
}
