// The per-tick driving of a robot: horizon, picking, the starting gate,
// normal following and the recovery when stuck.
#include "autopilot/autopilot_private.h"
#include "base/mt.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"

namespace {

const float kReady = 5.0f; // s after set-up: the gate is ready
// ft/s: a recovering robot's pace while it touches another rider, and while
// another rider's frame is within kNearFt of its own; both under the speed
// at which a contact counts as running into him.
const float kTouchCrawl = 3.0f;
const float kNearCrawl = 4.8f;
const float kNearFt = 6.0f;

float uniform01(void) { return (float)((double)(mt_next() & 0x7fffffff) * (1.0 / 2147483648.0)); }

void first_gear(rider *r) { r->controls.gear = bike_info_gear_count(&r->bike) > 1 ? 1 : 0; }

void hold(rider *r, float throttle)
{
    rider_set_dab(r, 1);
    rider_set_auto_shift(r, 0);
    rider_set_clutch(r, 0);
    rider_set_front_brake(r, 1);
    rider_set_rear_brake(r, 1);
    rider_set_steer(r, 0);
    first_gear(r);
    rider_set_throttle(r, throttle);
}

void advance_horizon(rider *r)
{
    int count;
    line_sample *f = ap_followed(r, &count);
    int h = r->horizon_index;
    if (h >= count)
        return;
    float p[3], fwd[3];
    ap_frame_pos(r, p);
    ap_frame_axis(r, 0, 0, -1, fwd);
    float radius = r->pilot_state != AP_PILOT_FOLLOWING ? 30.0f : 60.0f;
    float dx = f[h].x - p[0], dz = f[h].z - p[2], d = hypotf(dx, dz);
    if (d >= radius)
        return;
    if (h > 0 && d > 4) {
        float sx = f[h].x - f[h - 1].x, sz = f[h].z - f[h - 1].z;
        if (hypotf(sx, sz) > 1 && sx * fwd[0] + sz * fwd[2] < 0)
            return;
    }
    r->horizon_index = h + 1;
    // While stuck and pressed against another rider, creeping past samples
    // is no progress: two riders leaning on each other would otherwise crawl
    // on together for minutes and never be towed apart.
    if (!(r->pilot_state != AP_PILOT_FOLLOWING && ap_touched_lately(r, sim_state.tick)))
        r->tick_of_last_progress = sim_state.tick;
    if (r->pilot_state > AP_PILOT_FOLLOWING)
        r->pilot_state--;
    if (r->horizon_index >= count)
        ap_followed_clear(r);
}

// 1 while the start owns the controls this tick: up to 5 s after the drop,
// the phases of AP_START_* and then 2 s of launch.
int start(rider *r)
{
    float now = sim_state.tick * AP_DT, drop = sim_state.gate_drop_tick * AP_DT;
    if (!(now < drop + 5))
        return 0;
    int &phase = r->start_phase;
    float &until = r->start_reaction;
    if (phase == AP_START_NOT_DRAWN) {
        phase = AP_START_RESTING;
        until = 2 * uniform01();
    }
    if (now < kReady) {
        if (phase == AP_START_REVVING) {
            hold(r, 1);
            if (now >= until) {
                phase = AP_START_RESTING;
                until = fminf(now + 2 + uniform01() * 0.5f, kReady);
            }
        } else {
            hold(r, 0);
            if (now >= until) {
                phase = AP_START_REVVING;
                until = now + 0.25f + uniform01() * 0.5f;
            }
        }
        return 1;
    }
    if (phase == AP_START_RESTING || phase == AP_START_REVVING) {
        phase = AP_START_SETTLING;
        until = kReady + 0.125f + uniform01() * 0.375f;
    }
    // A drop sooner than the settling ends makes its end the launch's start.
    if (phase == AP_START_SETTLING && until < drop) {
        if (now < until) {
            hold(r, 0);
            return 1;
        }
        const personality *p = &autopilot_personalities[r->personality_index];
        phase = AP_START_REACTING;
        until = drop + p->reaction_min + uniform01() * (p->reaction_max - p->reaction_min);
    }
    if (now < until) {
        hold(r, 1);
        return 1;
    }
    if (now - until < 2) {
        autopilot_start_gate(r, now - until);
        return 1;
    }
    return 0;
}

// The first k in [from, min(from + 20, count) - 1] where k and k + 1 are
// airborne, or -1.
int jump_from(const line_sample *f, int count, int from)
{
    int end = from + 20 < count ? from + 20 : count;
    for (int k = from < 0 ? 0 : from; k < end; k++)
        if (k + 1 < count && f[k].speed < 0 && f[k + 1].speed < 0)
            return k;
    return -1;
}

// The nearest other rider's frame within radius ft, as the unit vector from
// it to r in x-z; 0 when there is none. Riders parked past the finish count
// only with parked_too.
int away_from_nearest(const rider *r, float radius, int parked_too, float away[2])
{
    float me[3], best = radius * radius;
    ap_frame_pos(r, me);
    int found = 0;
    for (int k = 0; k < TRACK_SLOTS; k++) {
        const rider *o = world_state.slot_riders[k];
        if (!o || o == r || (!parked_too && rider_parked(o)))
            continue;
        float op[3];
        ap_frame_pos(o, op);
        float ax = me[0] - op[0], az = me[2] - op[2], d2 = ax * ax + az * az;
        if (d2 < best && d2 > 1e-6f) {
            best = d2;
            away[0] = ax / sqrtf(d2), away[1] = az / sqrtf(d2);
            found = 1;
        }
    }
    return found;
}

// The bike lies on its side (its up axis within 30 degrees of level), barely
// moving, with its rider still on it.
int lies_down(const rider *r)
{
    float up[3], v[3];
    ap_frame_axis(r, 0, 1, 0, up);
    ap_frame_vel(r, v);
    return r->crash_timer <= 0 && up[1] < 0.5f && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 9;
}

// A robot stands a lying bike back up: a torque turns the frame's up axis
// toward the vertical, damped by its spin, until the bike is within
// kStandUp of upright. Lifting the frame alone leaves it on its side for
// seconds, and the foot is no help to a rider who ran into someone.
const float kRightGain = 120, kRightDamp = 12, kStandUp = 0.9f;

void right_bike(rider *r)
{
    float up[3];
    ap_frame_axis(r, 0, 1, 0, up);
    if (r->crash_timer > 0 || up[1] >= kStandUp)
        return;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const dReal *w = dBodyGetAngularVel(frame);
    float m = r->total_mass * kRightGain, d = r->total_mass * kRightDamp;
    // up x (0, 1, 0) turns the up axis toward the vertical.
    dBodyAddTorque(frame, -up[2] * m - (float)w[0] * d, 0, up[0] * m - (float)w[2] * d);
}

// A finished robot that touches another, or is brought down to walking
// pace kParkAfter s after the line, has riders stopped around it: it parks
// there rather than push on into them with nobody's foot to hold the bikes
// up.
const float kParkSpeed = 5, kParkAfter = 3;

int held_up_after_finish(const rider *r)
{
    if (ap_touched_lately(r, sim_state.tick))
        return 1;
    int line = r->gates_passed > 0 ? ap_gate_tick(r, r->gates_passed - 1) : -1;
    float v[3];
    ap_frame_vel(r, v);
    return line >= 0 && sim_state.tick - line > kParkAfter / AP_DT &&
           v[0] * v[0] + v[2] * v[2] < kParkSpeed * kParkSpeed;
}

// A robot that has made no progress for kRestartTicks starts over from a
// sample of its line drawn by the tick; one within kRideBackTicks of its
// last progress rides back to the line, and one past that is towed.
const int kRestartTicks = 40 * 128, kRideBackTicks = 19 * 128;
// Riding back, the lean it may aim for: kSlowLean below kSlowRide ft/s (with
// the foot down), rising to kFastLean at kFastRide ft/s. With the full lean
// only from 20 ft/s, a bike stood up facing away from its line rode a
// 20-ft circle at its 15 ft/s, through 250 degrees, before it faced it.
const float kSlowRide = 10, kFastRide = 14, kSlowLean = 1.0f / 6, kFastLean = 0.5f;
// The slow drive's pace. Upright, heading within 14 degrees of its aim and
// with no other rider within kClearFt, the robot rides back at kClearRide:
// at 15 ft/s on a clear track it fell further behind the field it rejoins.
const float kRideBackSpeed = 15, kClearRide = 25, kClearFt = 15;
// The tow pulls the front wheel with up to kTowPull and lifts the frame by
// kTowLift ft/s² (half the weight).
const float kTowPull = 2000, kTowLift = 16;
// ft between frames within which a towed robot touching another is drawn
// away from him: two bikes side by side touch with their frames 5-6 ft
// apart, and towed on together they stay pressed together.
const float kTowApartFt = 8;

void restart_when_lost(rider *r, int count)
{
    int tick = sim_state.tick;
    if (tick - r->tick_of_last_progress > kRestartTicks) {
        r->pilot_state = AP_PILOT_STUCK;
        r->horizon_index = tick % count;
        r->tick_of_last_progress = tick;
    }
}

float ride_back_lean(float speed)
{
    if (speed < kSlowRide)
        return kSlowLean;
    if (speed < kFastRide)
        return ((speed - kSlowRide) / (kFastRide - kSlowRide) * 2 / 3 + 1.0f / 3) * kFastLean;
    return kFastLean;
}

// Steers for s, leaning no more than the speed allows (at walking pace the
// bars turn it toward s); stays stuck while s lies well to the side or a
// jump is close ahead of line sample p.
void ride_back(rider *r, const line_sample *s, const line_sample *f, int count, int p, float roll)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    float v[3];
    ap_frame_vel(r, v);
    float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), lim = ride_back_lean(speed);
    rider_set_dab(r, speed < kSlowRide ? 1 : 0);
    dVector3 local;
    dBodyGetPosRelPoint(frame, s->x, s->y, s->z, local);
    float x = (float)local[0], z = (float)local[2];
    float goal = fabsf(x) <= -z ? m_clampf(0.5f * x / z, -lim, lim) : (x >= 0 ? -lim : lim);
    int j = jump_from(f, count, p);
    if (-z < 4 * fabsf(x) || (j >= 0 && j < p + 8))
        r->pilot_state = AP_PILOT_STUCK;
    const dReal *w = dBodyGetAngularVel(frame);
    dVector3 wl;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], wl);
    float steer = m_clampf(2 * ((float)wl[2] - m_clampf(4 * (goal - roll), -4, 4)), -1, 1);
    float aim[3] = {s->x, s->y, s->z};
    rider_set_steer(r, ap_walking_steer(r, speed, aim, steer));
    float want = ap_recovery_speed(r, speed, roll), away[2];
    if (want >= kRideBackSpeed && -z >= 4 * fabsf(x) && fabsf(roll) < 0.25f &&
        !away_from_nearest(r, kClearFt, 1, away))
        want = kClearRide;
    // Crawling back to the line, it still keeps off the riders in front.
    autopilot_speed_control(r, speed, ap_avoid_ahead(r, want));
}

// Pulls the bike toward s, the steering centred and the controls let go.
void tow(rider *r, const line_sample *s)
{
    // A crashed rider is tethered to his bike: towing it would drag him
    // along above the 2 ft/s under which his crash runs out, and he would
    // stay crashed for as long as the tow lasted. The tow waits for him.
    if (r->crash_timer <= 0) {
        right_bike(r);
        float target[3];
        ap_tow_velocity(r, s, target);
        bike_pull_velocity(r->rider_bodies[RIDER_FRONT_WHEEL], kTowPull, target);
        dBodyAddForce(r->rider_bodies[RIDER_FRAME], 0, kTowLift * r->total_mass, 0);
    }
    dJointID head = r->rider_joints[RIDER_STEERING_HEAD];
    rider_set_steer(
        r,
        m_clampf(-((float)dJointGetHingeAngle(head) + (float)dJointGetHingeAngleRate(head)) * 0.25f,
                 -1, 1));
    rider_set_dab(r, 1);
    rider_set_throttle(r, 0);
    rider_set_clutch(r, 0);
    rider_set_front_brake(r, 0);
    rider_set_rear_brake(r, 0);
}

// A robot still pressed against another rider kUnlockAfter s after its last
// progress has its bike locked into his: the two push into each other and
// neither moves, through the tow and the restart, for the rest of the race.
// Its rider contacts stop for kUnlockTicks, and the ride back or the tow
// draws it out of him.
const float kUnlockAfter = 6;
const int kUnlockTicks = 2 * 128;

void unlock(rider *r)
{
    int tick = sim_state.tick;
    if (tick - r->last_rider_hit_tick <= 2 &&
        tick - r->tick_of_last_progress > kUnlockAfter / AP_DT)
        r->contacts_off_until_tick = tick + kUnlockTicks;
}

// Contacts that came back with the bikes still inside each other would
// throw both down: they stay off until no other rider's frame is within
// kUnlockApartFt, the distance of two bikes side by side.
const float kUnlockApartFt = 6;

void stay_unlocked(rider *r)
{
    int tick = sim_state.tick;
    float away[2];
    if (tick < r->contacts_off_until_tick && r->contacts_off_until_tick < tick + 2 &&
        away_from_nearest(r, kUnlockApartFt, 1, away))
        r->contacts_off_until_tick = tick + 2;
}

void recover(rider *r)
{
    int count;
    line_sample *f = ap_followed(r, &count);
    if (count <= 0)
        return;
    // How far along the line it got, before a restart moves its horizon.
    int p = (int)autopilot_progress(r);
    restart_when_lost(r, count);
    int h = r->horizon_index < count ? r->horizon_index : count - 1;
    line_sample aim = ap_recovery_aim(r, &f[h]);
    float roll = bike_roll_angle(r->rider_bodies[RIDER_FRAME]);
    unlock(r);
    // A bike lying on its side without a crash cannot be ridden back up and
    // the foot cannot lift it: crawling on would leave it lying until the
    // tow, so the tow comes at once.
    if (sim_state.tick - r->tick_of_last_progress <= kRideBackTicks && !lies_down(r))
        ride_back(r, &aim, f, count, p, roll);
    else
        tow(r, &aim);
}

} // namespace

int ap_jump_from(const line_sample *f, int count, int from) { return jump_from(f, count, from); }

// Below kSlowRide a bike leaning past kLeanHold is held to kLeanHoldSpeed
// while the foot stands it up: to stand it up the lean controller turns the
// bars into the lean, and ridden on at 5 ft/s like that the bike circled
// away from its line, once through 150 degrees, and lost 10 s riding back.
const float kLeanHold = 0.25f, kLeanHoldSpeed = 2;

float ap_recovery_speed(const rider *r, float speed, float roll)
{
    float want = speed < kSlowRide && fabsf(roll) > kSlowLean ? 5.0f : kRideBackSpeed;
    if (speed < kSlowRide && fabsf(roll) > kLeanHold)
        want = kLeanHoldSpeed;
    // Pressed against another rider, or about to be, it crawls: a contact at
    // 5 ft/s or more counts as riding into him, and the foot then cannot hold
    // the bike up.
    if (ap_touched_lately(r, sim_state.tick))
        want = fminf(want, kTouchCrawl);
    float away[2];
    if (away_from_nearest(r, kNearFt, 0, away))
        want = fminf(want, kNearCrawl);
    return want;
}

// S lies up to 60 ft ahead of where the robot stopped riding; heading
// straight for it from inside a corner crosses the next gate's line outside
// the gate, and the race counts the gate as missed. Then the gate's centre is
// the aim until the robot is through.
line_sample ap_recovery_aim(const rider *r, const line_sample *s)
{
    line_sample aim = *s;
    const checkpoint *c = ap_next_gate(r);
    if (!c)
        return aim;
    const dReal *q = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    float qx = (float)q[0] - c->post_a[0], qz = (float)q[2] - c->post_a[2];
    float sx = s->x - c->post_a[0], sz = s->z - c->post_a[2];
    float a = qx * c->post_b[0] + qz * c->post_b[2], b = sx * c->post_b[0] + sz * c->post_b[2];
    if (!(a < 0 && b >= 0))
        return aim;
    // Where the way to S crosses the gate line, against three quarters of
    // the radius: a robot drifts while it turns toward its aim.
    float t = a / (a - b), x = qx + t * (sx - qx), z = qz + t * (sz - qz);
    if (x * x + z * z > 0.5625f * c->radius * c->radius)
        aim.x = c->post_a[0], aim.y = c->post_a[1], aim.z = c->post_a[2];
    return aim;
}

void ap_tow_velocity(const rider *r, const line_sample *s, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    const dReal *q = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    float dx = s->x - (float)q[0], dz = s->z - (float)q[2], d = hypotf(dx, dz);
    if (d > 0) {
        out[0] = dx / d * 5;
        out[2] = dz / d * 5;
    }
    // Two robots towed toward one line while pressed together would be
    // pulled into each other until their bikes lock; the tow also draws
    // each away from the rider it touches.
    float away[2];
    if (r->last_rider_hit_tick >= sim_state.tick - 2 &&
        away_from_nearest(r, kTowApartFt, 0, away)) {
        out[0] += away[0] * 5;
        out[2] += away[1] * 5;
    }
}

void autopilot_step(rider *r)
{
    if (r->personality_index <= 0 || r->personality_index >= AUTOPILOT_PERSONALITIES)
        return;
    rider_set_stop_wheelies(r, 3);
    rider_set_front_antilock(r, 1);
    rider_set_rear_antilock(r, 1);
    rider_set_auto_shift(r, 1);
    stay_unlocked(r);
    advance_horizon(r);
    ap_pick(r);
    // A finished robot that has stopped short of the end of its line, is
    // held up or touches another past the line, or whose bike went down, has
    // parked where it stands: it has no line to recover to, and stands its
    // bike up there.
    if (r->finished && (lies_down(r) || held_up_after_finish(r)))
        r->pilot_state = AP_PILOT_STUCK;
    if (r->finished && r->pilot_state != AP_PILOT_FOLLOWING)
        ap_followed_clear(r);
    if (r->horizon_index >= r->followed_recording.count) {
        if (r->finished && r->pilot_state != AP_PILOT_FOLLOWING)
            right_bike(r);
        rider_set_throttle(r, 0);
        rider_set_clutch(r, 0);
        rider_set_front_brake(r, 1);
        rider_set_rear_brake(r, 1);
        rider_set_steer(r, 0);
        rider_set_dab(r, 1);
        return;
    }
    if (start(r))
        return;
    // A bike knocked onto its side in a contact cannot be ridden up, and the
    // foot cannot lift it while the contact timer runs: the robot would lie
    // there until 3 s without progress made it recover. It recovers at once,
    // and recovery tows a lying bike up.
    if (r->pilot_state == AP_PILOT_FOLLOWING && !r->finished && lies_down(r))
        r->pilot_state = AP_PILOT_STUCK;
    if (r->pilot_state == AP_PILOT_FOLLOWING)
        autopilot_follow(r);
    else
        recover(r);
}

void autopilot_start_gate(rider *r, float t)
{
    float x = m_clampf(4 * t, 0, 1);
    if (4 * t < 0.75f) {
        rider_set_auto_shift(r, 0);
        first_gear(r);
    } else {
        rider_set_auto_shift(r, 1);
    }
    rider_set_throttle(r, 1);
    rider_set_clutch(r, x);
    rider_set_dab(r, 1 - x);
    rider_set_front_brake(r, 0);
    rider_set_rear_brake(r, 0);
    rider_set_steer(r, 0);
}
