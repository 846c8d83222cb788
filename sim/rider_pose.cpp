// The rider as one whole: rest pose, moves and turns, enable and disable,
// saved velocities and dead reckoning of remote riders.
#include <string.h>

#include "sim/rider_private.h"
#include "sim/sim.h"

namespace {

// Rest positions in body order.
void rest_position(const rider *r, int i, float o[3])
{
    const bike_info *b = &r->bike;
    const float *src = nullptr;
    switch (i) {
    case RIDER_FRAME: src = b->frame_pos; break;
    case RIDER_FRONT_WHEEL: src = b->front_wheel.pos; break;
    case RIDER_REAR_WHEEL: src = b->rear_wheel.pos; break;
    case RIDER_STEERING: src = b->steering_pos; break;
    case RIDER_FORK_LOWER: src = b->fork_lower_pos; break;
    case RIDER_SWINGARM: src = b->swingarm_pos; break;
    default: src = b->torso_rest; break;
    }
    v3_set(o, src[0], src[1], src[2]);
}

void body_still(dBodyID b, const float p[3])
{
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, 0);
    dBodySetPosition(b, p[0], p[1], p[2]);
    dBodySetRotation(b, R);
    dBodySetLinearVel(b, 0, 0, 0);
    dBodySetAngularVel(b, 0, 0, 0);
    // Forces added earlier in the same tick would otherwise still act on the body at the next
    // world step.
    dBodySetForce(b, 0, 0, 0);
    dBodySetTorque(b, 0, 0, 0);
}

// Returns race progress, controls, recordings and timers to their start values, and keeps bike,
// setup, options and assets. The arrays are emptied by count only, so their storage stays for the
// next run.
void clear_race_state(rider *r)
{
    r->gates_passed = 0;
    r->controls = rider_controls{};
    r->last_shift_input = 0;
    r->gate_ticks.count = 0;
    r->sample_buffers[0].count = 0;
    r->sample_buffers[1].count = 0;
    r->recording_flags = 0;
    r->followed_recording.count = 0;
    r->next_segment = r->horizon_index = r->tick_of_last_progress = r->pilot_state = 0;
    r->personality_index = 0;
    r->start_phase = 0;
    r->start_reaction = r->pilot_timer = 0;
    r->drive_angle = r->engine_speed = 0;
    memset(r->followed_ids, 0, sizeof r->followed_ids);
    r->rider_contact_timer = 0;
    r->finished = r->run_spoiled = r->crash_timer = 0;
    memset(r->torso_velocity_ring, 0, sizeof r->torso_velocity_ring);
    // Not every start value is zero: these two stamps go negative, where 0 could pass for a real
    // tick, and land_damping goes to 1.
    r->pilot_tick_stamp = -999999;
    r->last_rider_hit_tick = -1;
    r->contacts_off_until_tick = 0;
    r->land_damping = 1.0f;
}

} // namespace

void rider_place_rest(rider *r)
{
    // Same order as the reset: steering, fork lower, swingarm, frame, wheels, torso.
    static const int order[RIDER_BODY_COUNT] = {RIDER_STEERING, RIDER_FORK_LOWER,  RIDER_SWINGARM,
                                                RIDER_FRAME,    RIDER_FRONT_WHEEL, RIDER_REAR_WHEEL,
                                                RIDER_TORSO};
    for (int i : order) {
        float p[3];
        rest_position(r, i, p);
        body_still(r->rider_bodies[i], p);
    }
}

// Needs the joints to exist. The frame has to be in place before the torso is set from it and the
// mount attached again, and placed_positions is taken after the last move because
// rider_extrapolate counts from it. Feedback is wiped because ODE refreshes it only during a step.
void rider_reset_pose(rider *r)
{
    rider_place_rest(r);
    clear_race_state(r);
    rider_torso_put_back(r);
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        body_pos(r->rider_bodies[i], r->placed_positions[i]);
    memset(r->rider_feedback, 0, sizeof r->rider_feedback);
    body_pos(r->rider_bodies[RIDER_FRAME], r->last_good_frame);
}

// All bodies move by the same amount, so the joints stay satisfied; rotations and velocities are
// untouched. placed_positions isn't updated here.
void rider_translate(rider *r, float dx, float dy, float dz)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const dReal *p = dBodyGetPosition(r->rider_bodies[i]);
        dBodySetPosition(r->rider_bodies[i], p[0] + dx, p[1] + dy, p[2] + dz);
    }
    body_pos(r->rider_bodies[RIDER_FRAME], r->last_good_frame);
}

// Turns the bodies about the world origin, not about the bike. Each rotation is replaced by R
// rather than multiplied with it, so the bike keeps its shape only if the bodies had no rotation
// before, as after rider_place_rest. A quarter turn about y takes a body at (0, 0, -2) to (-2, 0,
// 0).
void rider_rotate(rider *r, float ax, float ay, float az, float angle)
{
    dMatrix3 R;
    dRFromAxisAndAngle(R, ax, ay, az, angle);
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dBodyID b = r->rider_bodies[i];
        const dReal *p = dBodyGetPosition(b);
        dReal x = R[0] * p[0] + R[1] * p[1] + R[2] * p[2];
        dReal y = R[4] * p[0] + R[5] * p[1] + R[6] * p[2];
        dReal z = R[8] * p[0] + R[9] * p[1] + R[10] * p[2];
        dBodySetRotation(b, R);
        dBodySetPosition(b, x, y, z);
    }
    body_pos(r->rider_bodies[RIDER_FRAME], r->last_good_frame);
}

// All the bodies go together: ODE wakes a disabled body that a joint links to an enabled one, so a
// single body left on would revive the rest.
void rider_disable_bodies(rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        dBodyDisable(r->rider_bodies[i]);
}

void rider_enable_bodies(rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        dBodyEnable(r->rider_bodies[i]);
}

void rider_save_velocities(rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        body_vel(r->rider_bodies[i], r->saved_velocities[0][i]);
        body_avel(r->rider_bodies[i], r->saved_velocities[1][i]);
    }
}

// Without an earlier save the bodies simply stop, since the rider struct starts zeroed. Forces are
// neither saved nor restored.
void rider_restore_velocities(rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const float *v = r->saved_velocities[0][i], *w = r->saved_velocities[1][i];
        dBodySetLinearVel(r->rider_bodies[i], v[0], v[1], v[2]);
        dBodySetAngularVel(r->rider_bodies[i], w[0], w[1], w[2]);
    }
}

// Projects the bike n steps ahead at the frame's current velocity. It starts from
// placed_positions, not from where the bodies are now, so repeated calls don't add up.
void rider_extrapolate(rider *r, int n)
{
    float d[3], p[3], down[3];
    body_vel(r->rider_bodies[RIDER_FRAME], d);
    v3_scale(d, d, (float)n * RIDER_STEP);
    v3_add(p, r->placed_positions[RIDER_REAR_WHEEL], d);
    body_to_world(r->rider_bodies[RIDER_FRAME], 0, -1, 0, down);
    v3_mad(p, p, down, r->bike.rear_wheel.ring_radius);
    float ground = terrain_height_at(current_terrain, p[0], p[2]);
    // The foot of the rear wheel's ring must not end below the terrain: with the ground at 10 and
    // that point at 9.5, the whole bike rises by 0.5.
    if (ground > p[1])
        d[1] += ground - p[1];
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        const float *q = r->placed_positions[i];
        dBodySetPosition(r->rider_bodies[i], q[0] + d[0], q[1] + d[1], q[2] + d[2]);
    }
}

int rider_state_finite(const rider *r)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        dBodyID b = r->rider_bodies[i];
        const dReal *v[4] = {dBodyGetPosition(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b),
                             dBodyGetQuaternion(b)};
        for (const dReal *x : v)
            for (int k = 0; k < 3; k++)
                if (!isfinite(x[k]))
                    return 0;
        // Only the quaternion has a fourth component; in the other vectors that slot is padding.
        if (!isfinite(v[3][3]))
            return 0;
    }
    return 1;
}
