// The rider's physics step: turns controls and setup into forces, torques,
// motor settings and one-step joints for the next world step.
#include <math.h>
#include <string.h>

#include "platform/wenk_log.h"
#include "sim/contact_private.h"
#include "sim/rider_dab.h"
#include "sim/rider_step_private.h"
#include "sim/sim.h"

// Advances one rider by a tick, gathering forces and one-step joints that the next world step
// resolves. rider_step first checks that the state is finite, then whether the rider is thrown
// off, and then lets the back-up or auto-dab helper overwrite some controls before the torso
// mount, suspension, steering and drivetrain run. The overwritten dab and brake values are put
// back before the feet step. The crash timer, the contact timer and the ring of torso velocities
// carry state from one tick to the next, so the order of the calls matters.
#define TORSO_MOUNT_SCALE 0.21333334f // 16/75
#define AIR_SPRING 82.46169f

void rider_world_motor(dBodyID body, const float axis[3], float vel, float fmax)
{
    // A non-finite value is dropped and counted here, since once inside an ODE joint it would
    // spread to the bodies in the solve.
    if (!sim_finite3(axis) || !isfinite(vel) || !isfinite(fmax)) {
        sim_dropped_values++;
        return;
    }
    dJointID m = dJointCreateAMotor(sim_state.world, sim_state.contact_group);
    // With no second body the motor works against the world itself, and the axis below is given in
    // world coordinates (relative mode 0).
    dJointAttach(m, body, nullptr);
    dJointSetAMotorNumAxes(m, 1);
    dJointSetAMotorAxis(m, 0, 0, axis[0], axis[1], axis[2]);
    dJointSetAMotorParam(m, dParamVel, vel);
    dJointSetAMotorParam(m, dParamFMax, fmax);
}

namespace {

// Left squared to save a root; callers compare it with squared limits, such as 25 for a speed of
// 5.
float frame_speed2(const rider *r)
{
    float v[3];
    body_vel(r->rider_bodies[RIDER_FRAME], v);
    return v3_len2(v);
}

void clear_forces(rider *r)
{
    // ODE keeps added forces until a world step uses them, so a rider who is not simulated must
    // have his cleared or they would still push him.
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dBodySetForce(r->rider_bodies[i], 0, 0, 0);
        dBodySetTorque(r->rider_bodies[i], 0, 0, 0);
    }
}

// A rider whose state went non-finite would abort ODE at the next step: he
// is put back in the rest pose where the frame last was and the fact logged.
int check_finite(rider *r)
{
    if (rider_state_finite(r)) {
        // Refreshed on each finite check, so a later reset has a recent place to return to.
        body_pos(r->rider_bodies[RIDER_FRAME], r->last_good_frame);
        return 1;
    }
    wenk_log("Rider in slot %d: state not finite, reset\n", r->slot_index);
    float at[3] = {r->last_good_frame[0], r->last_good_frame[1], r->last_good_frame[2]};
    // The remembered place may itself be unusable, in which case the origin serves.
    if (!sim_finite3(at))
        v3_set(at, 0, 0, 0);
    rider_reset_pose(r);
    // The difference from the rest position gives the shift, with 1 added to the height: a rest
    // height of 2 and a last good height of 10 give a shift of 9.
    rider_translate(r, at[0] - r->bike.frame_pos[0], at[1] - r->bike.frame_pos[1] + 1,
                    at[2] - r->bike.frame_pos[2]);
    return 0;
}

void crash_step(rider *r)
{
    const float *pts = r->bike.rider_points;
    dBodyID torso = r->rider_bodies[RIDER_TORSO], steering = r->rider_bodies[RIDER_STEERING];
    float v[3];
    body_vel(torso, v);
    // Above a speed of 2 the torso is still tumbling: it is tethered and collided with the bike,
    // and the crash timer stands still. The timer counts down just in ticks spent below that
    // speed.
    if (v3_len2(v) >= 4) {
        float arm = (pts[BIKE_POINT_UPPER_ARM] + pts[BIKE_POINT_FOREARM]) * 0.875f;
        for (int i = 0; i < 2; i++)
            contact_tether(torso, pts + BIKE_POINT_SHOULDER + 3 * i, steering,
                           pts + BIKE_POINT_GRIP + 3 * i, arm);
        // The hip tether applies until the countdown has begun; if the torso speeds up again
        // later, just the arm tethers return.
        if (r->crash_timer == RIDER_CRASH_TICKS) {
            // Offsets 4 and 5 are y and z of the second point of a left and right pair; x is set
            // to 0 to put the tether on the centre line.
            float hip[3] = {0, pts[BIKE_POINT_HIP + 4], pts[BIKE_POINT_HIP + 5]};
            float bar[3] = {0, pts[BIKE_POINT_GRIP + 4], pts[BIKE_POINT_GRIP + 5] + 10};
            contact_tether(torso, hip, steering, bar, 8);
        }
        shape *rs = r->assets.rider_shape;
        if (rs) {
            float tp[3], tr[9], fp[3], fr[9], sp[3], sr[9];
            contact_body_frame(torso, tp, tr);
            contact_body_frame(r->rider_bodies[RIDER_FRAME], fp, fr);
            contact_body_frame(steering, sp, sr);
            contact_shape_shape(r->assets.frame_shape, r->rider_bodies[RIDER_FRAME], fp, fr, rs,
                                torso, tp, tr, 0);
            contact_shape_shape(r->assets.fork_upper_shape, steering, sp, sr, rs, torso, tp, tr, 0);
        }
    } else {
        r->crash_timer--;
    }
    // Recovery starts with the first tick counted down, and the torso is put back when the count
    // reaches 0.
    if (r->crash_timer < RIDER_CRASH_TICKS)
        rider_crash_recovery(r);
    if (r->crash_timer == 0)
        rider_torso_put_back(r);
}

void back_up_step(rider *r)
{
    int tick = sim_state.tick;
    // A smooth pulse over 128 ticks, 0 at both ends and about 1 at tick 64, so pushes fade in and
    // out.
    float pulse = (1 - cosf((float)(tick & 127) * 2 * (float)M_PI / 127)) / 2;
    // Up to the first multiple of 128 after the gate drop, one pulse in four is let through. For a
    // drop at tick 300 that limit is (300 + 128) & ~127 = 384, and since it falls on a pulse
    // boundary the change makes no jump.
    if (tick < ((sim_state.gate_drop_tick + 128) & ~127) && (tick & 0x180) != 0)
        pulse = 0;
    r->controls.dab = r->crash_timer > 0 ? 0 : 1;
    float z[3], up[3] = {0, 1, 0};
    body_to_world(r->rider_bodies[RIDER_FRAME], 0, 0, 1, z);
    // The frame's forward direction is -z, so this target velocity of up to 4 points backwards.
    v3_scale(z, z, 4 * pulse);
    bike_pull_velocity(r->rider_bodies[RIDER_FRAME], 2000, z);
    rider_world_motor(r->rider_bodies[RIDER_FRAME], up,
                      -r->controls.steer * pulse * (float)M_PI / 2, 2000);
}

void auto_dab_step(rider *r)
{
    rider_controls *c = &r->controls;
    float limit = r->setup.max_dab_speed;
    // A contact timer at or below -512 raises the limit to at least 75, so the rider dabs at much
    // higher speeds.
    if (r->rider_contact_timer <= -512)
        limit = fmaxf(limit, 75);
    float s2 = frame_speed2(r), speed = sqrtf(s2);
    if (s2 > limit * limit)
        return;
    // A rider under power, moving and within pi/16 of upright needs no foot down, so his controls
    // are left alone.
    if (c->throttle != 0 && c->clutch != 0 && speed >= RIDER_SLOW_SPEED &&
        fabsf(bike_roll_angle(r->rider_bodies[RIDER_FRAME])) <= (float)M_PI / 16)
        return;
    // The dab grows as speed falls, and a stronger dab already asked for wins: limit 20 and speed
    // 5 give 0.75.
    c->dab = r->crash_timer > 0 ? 0 : m_clampf(fmaxf(1 - speed / limit, c->dab), 0, 1);
    // Almost stopped, without drive and with both wheels down, the bike is held in place by full
    // brakes and a pull toward zero velocity; rider_step restores the brake controls afterwards.
    if (speed < RIDER_SLOW_SPEED && (c->throttle == 0 || c->clutch == 0) &&
        r->front_contact.depth > 0 && r->rear_contact.depth > 0) {
        c->front_brake = c->rear_brake = 1;
        const float still[3] = {0, 0, 0};
        bike_pull_velocity(r->rider_bodies[RIDER_FRAME], 1000, still);
    }
}

// No row at all for an error of exactly zero: with the torso at rest on its
// point (a fresh or reset rider) such a row sits on its bound with a zero
// residual, the degenerate case ODE's Dantzig solver fails on. All it could
// do is hold back one step's approach as the torso crosses its point.
void mount_contact(rider *r, const float at[3], const float axis[3], float err, float kp, float kd)
{
    if (err == 0)
        return;
    float n[3];
    // The depth passed on is the error's size, so its sign has to go into the normal for the
    // contact to push the torso back toward its point.
    v3_scale(n, axis, err >= 0 ? 1.0f : -1.0f);
    contact_make(CONTACT_MODE_SOFT, 0, kp, kd, at, n, fabsf(err), nullptr,
                 r->rider_bodies[RIDER_TORSO], r->rider_bodies[RIDER_FRAME]);
}

// The torso rides on the frame through two soft one-step contacts (fore-aft
// and vertical) whose normals follow the error's sign, so they act both ways.
void torso_mount_step(rider *r)
{
    const bike_info *b = &r->bike;
    const rider_suspension *s = &r->suspension;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    float t[3], rest[3], o[3], y[3], z[3];
    body_pos(r->rider_bodies[RIDER_TORSO], t);
    body_point_world(frame, b->torso_rest[0] - b->frame_pos[0], b->torso_rest[1] - b->frame_pos[1],
                     b->torso_rest[2] - b->frame_pos[2], rest);
    // Points from the torso to its rest point, so a positive oy means the torso sits below that
    // point.
    v3_sub(o, rest, t);
    body_to_world(frame, 0, 1, 0, y);
    body_to_world(frame, 0, 0, 1, z);
    float oz = v3_dot(o, z), oy = v3_dot(o, y), dab = r->controls.dab;
    float scale = b->rider_mass * TORSO_MOUNT_SCALE;

    // Lean moves the fore-aft target, and a share of the vertical offset moves it too, from half
    // of it without a dab to all of it with a full one. With dab 0, oy 0.2 and lean 0.3 the target
    // is 0.1 - 0.3 = -0.2.
    float ez = oz - m_clampf((0.5f * dab + 0.5f) * oy - r->controls.lean, -0.75f, 0.75f);
    // These stiff values act as end stops; within 0.75 of the rest point the softer spring below
    // replaces them.
    float kp = 2500, kd = 2500;
    if (oz >= -0.75f && oz <= 0.75f) {
        kp = 100 * fabsf(ez) + 600 * s->rider_forward_spring;
        kd = 0;
    }
    if (kp > 0)
        mount_contact(r, t, z, ez, kp * scale, kd * scale);

    // The error is zero with the torso 0.125 above its rest point without a dab, and 0.375 below
    // it with a full dab, so dabbing lowers the rider.
    float ey = oy + 0.125f - 0.5f * dab;
    kp = kd = 2500;
    if (oy >= -0.75f && oy <= 0.5f) {
        kp = 400 * s->rider_vertical_spring;
        kd = 100 * s->rider_vertical_damping;
    }
    if (kp + kd > 0)
        mount_contact(r, t, y, ey, kp * scale, kd * scale);

    // The mount's suspension is a pure damper along its first axis, as soft
    // as 1 / ((30 d + 5) m k).
    dJointID mount = r->rider_joints[RIDER_MOUNT];
    sim_hinge2_param(mount, dParamSuspensionERP, 0);
    sim_hinge2_param(mount, dParamSuspensionCFM,
                     1.0f / ((s->rider_forward_damping * 30 + 5) * scale));
}

// A motor that pushes toward extension with the force's size, or only
// brakes the motion when the force is negative.
void suspension_motor(void (*set)(dJointID, int, float), dJointID j, float force)
{
    set(j, dParamVel, force >= 0 ? 100.0f : 0.0f);
    set(j, dParamFMax, fabsf(force));
}

void fork_step(rider *r)
{
    const rider_suspension *s = &r->suspension;
    float travel = r->bike.fork_travel;
    dJointID j = r->rider_joints[RIDER_FORK_SLIDER];
    float x = (float)dJointGetSliderPosition(j), v = (float)dJointGetSliderPositionRate(j);
    // The slider's position is negative under compression, so a positive rate means the fork is
    // extending and takes rebound damping.
    float d = v >= 0 ? s->fork_rebound : s->fork_compression;
    float c = m_clampf(-x, 0, travel);
    float l = travel + s->fork_oil_level;
    // The air spring stiffens as the compression c nears l: travel 1, oil level 0.25 and c 0.75
    // give 1.25 / 0.5 - 1 = 1.5 times AIR_SPRING. The test keeps the divisor from reaching zero.
    float air = l - c > 1e-3f ? l / (l - c) * AIR_SPRING - AIR_SPRING : 0;
    float force = (s->fork_preload - x) * s->fork_spring - v * d + air;
    // Fades the force in over the first 1/32 of the travel, and gives none at full extension, so
    // the motor does not push against the end stop.
    force *= m_clampf(-32 * x / travel, 0, 1);
    suspension_motor(sim_slider_param, j, force);
}

void shock_step(rider *r)
{
    const rider_suspension *s = &r->suspension;
    float travel = r->bike.swingarm_travel, r1 = r->bike.shock_ratio[0],
          r2 = r->bike.shock_ratio[1];
    dJointID j = r->rider_joints[RIDER_SWINGARM_PIVOT];
    float th = (float)dJointGetHingeAngle(j), w = (float)dJointGetHingeAngleRate(j);
    float x = -th / travel;
    float ratio = r1 + (r2 - r1) * x / travel;
    // The integral of ratio from 0 to x, because the linkage ratio changes along the way. With r1
    // 2, r2 3, travel 1 and x 0.5, ratio is 2.5 and st is 1.125.
    float st = r1 * x + (r2 - r1) * x * x / (2 * travel);
    float q = -w * (w >= 0 ? s->shock_rebound : s->shock_compression);
    // The ratio turns spring force into torque; damping takes it twice, once for the shock's speed
    // and once for the torque.
    float torque = (ratio * (st + s->shock_preload) * s->shock_spring + ratio * ratio * q) *
                   m_clampf(-32 * th / travel, 0, 1);
    suspension_motor(sim_hinge_param, j, torque);
}

void torso_ring_store(rider *r)
{
    // Runs at the end of the tick, after rider_check_attach has read the same slot, which then
    // still held the velocity stored four ticks before.
    body_vel(r->rider_bodies[RIDER_TORSO], r->torso_velocity_ring[sim_state.tick & 3]);
}

} // namespace

void rider_check_attach(rider *r)
{
    if (r->crash_timer != 0)
        return;
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    float tv[3], tp[3], rel[3];
    body_vel(torso, tv);
    body_pos(torso, tp);
    dVector3 fv;
    dBodyGetPointVel(r->rider_bodies[RIDER_FRAME], tp[0], tp[1], tp[2], fv);
    // Compared with the frame's velocity at the torso's own position, so that a turning bike does
    // not count as tearing away.
    rel[0] = tv[0] - (float)fv[0];
    rel[1] = tv[1] - (float)fv[1];
    rel[2] = tv[2] - (float)fv[2];
    // A negative contact timer keeps the rider from being thrown off by either test below.
    int may = r->crash_timer < 1 && r->rider_contact_timer >= 0;
    // 961 is 31 squared, the speed relative to the frame at which he comes off.
    if (v3_len2(rel) > 961 && may) {
        rider_crash_start(r);
        return;
    }
    float a[3];
    v3_sub(a, tv, r->torso_velocity_ring[sim_state.tick & 3]);
    // The two velocities are four steps apart, hence the quarter in this mean acceleration. Adding
    // 32 to its vertical part makes a fall at that acceleration count as zero.
    v3_scale(a, a, 0.25f / RIDER_STEP);
    a[1] += 32;
    // 1893376 is 1376 squared.
    if (v3_len2(a) > 1893376 && may)
        rider_crash_start(r);
}

void bike_cancel_joint_drift(rider *r)
{
    // Joint feedback exists only after a world step has filled it, so the first ticks have nothing
    // to cancel.
    if (sim_state.tick <= 1 || r->crash_timer >= 1)
        return;
    float xf[3], force[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
    body_pos(r->rider_bodies[RIDER_FRAME], xf);
    for (int i = 0; i < RIDER_JOINT_COUNT; i++) {
        dJointID j = r->rider_joints[i];
        dBodyID b1 = dJointGetBody(j, 0), b2 = dJointGetBody(j, 1);
        if (!b1 || !b2)
            return;
        // Forces between two bodies of the rider should sum to zero. What is left over across the
        // joints is added up, with moments taken about the frame's position, and its opposite is
        // applied to the frame.
        const dJointFeedback *fb = &r->rider_feedback[i];
        float f1[3], f2[3], x1[3], x2[3], c[3];
        v3_from(f1, fb->f1);
        v3_from(f2, fb->f2);
        v3_add(force, force, f1);
        v3_add(force, force, f2);
        float t1[3], t2[3];
        v3_from(t1, fb->t1);
        v3_from(t2, fb->t2);
        v3_add(torque, torque, t1);
        v3_add(torque, torque, t2);
        body_pos(b1, x1);
        body_pos(b2, x2);
        v3_sub(x1, x1, xf);
        v3_sub(x2, x2, xf);
        v3_cross(c, x1, f1);
        v3_add(torque, torque, c);
        v3_cross(c, x2, f2);
        v3_add(torque, torque, c);
    }
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    sim_add_force(frame, -force[0], -force[1], -force[2]);
    sim_add_torque(frame, -torque[0], -torque[1], -torque[2]);
}

void rider_step(rider *r, int simulate)
{
    float h = RIDER_STEP;
    // Stays set once the bike has been slow more than 2 seconds after the gate drop. It comes
    // before the simulate test, so riders who are not simulated are judged too.
    if (r->run_spoiled == 0 &&
        (float)sim_state.tick * h > (float)sim_state.gate_drop_tick * h + 2 &&
        frame_speed2(r) < RIDER_SLOW_SPEED * RIDER_SLOW_SPEED)
        r->run_spoiled = 1;
    if (!simulate) {
        clear_forces(r);
        return;
    }
    // A rider just reset sits out the rest of this tick.
    if (!check_finite(r))
        return;
    float &ct = r->rider_contact_timer;
    // Moves the timer one tick toward 0 from either side, and anything within 1 of it becomes 0.
    // This comes before rider_check_attach, which reads the sign.
    ct = ct < -1 ? ct + 1 : ct > 1 ? ct - 1 : 0;
    rider_check_attach(r);
    if (r->crash_timer > 0)
        crash_step(r);

    // The helpers below overwrite dab and the brakes for this tick. They are restored after
    // rider_dab_step, or an automatic dab would feed into the next tick's maximum and never fade.
    rider_controls saved = r->controls;
    if (r->controls.back_up > 0 && frame_speed2(r) < 25)
        back_up_step(r);
    else if (r->rider_options & RIDER_OPT_AUTO_DAB)
        auto_dab_step(r);
    torso_mount_step(r);
    fork_step(r);
    shock_step(r);
    rider_steering_step(r);
    bike_drivetrain_step(r);
    rider_steering_damper(r);
    bike_cancel_joint_drift(r);
    rider_dab_step(r);
    r->controls.dab = saved.dab;
    r->controls.front_brake = saved.front_brake;
    r->controls.rear_brake = saved.rear_brake;
    rider_feet_step(r);
    torso_ring_store(r);
}
