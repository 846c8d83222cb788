// Normal driving along the followed recording: target speed, the point to
// turn toward, the lean that turn needs within traction and near jumps,
// riders ahead, steering, speed control and throttle smoothing.
#include "autopilot/autopilot_private.h"
#include "base/mathlib.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"

namespace {

const float kUprightSpeed = 7.5f; // ft/s: below it no lean target
// ft/s: below kBarsFull the bars alone steer toward the aim, fading out by
// kBarsUntil; kBarsGain steers per radian the aim lies off the nose.
const float kBarsFull = 3, kBarsUntil = 5, kBarsGain = 2;
// ft/s of front-wheel skid at which the lean steering has let go. The
// throttle is gone by then too: a robot that can no longer turn and still
// drives on ploughs straight off the course at the exit of a tight turn.
const float kSkidLetGo = 4;
// s of his own speed a robot keeps behind a rider ahead, on top of the
// fixed gap: at 40 ft/s the fixed 20 ft is half a second, and a queue
// riding that close into a braking zone runs into itself.
const float kFollowGap = 0.6f;

// Axes x, y, z (9 floats) from a velocity: -z along travel, y up.
void velocity_basis(const float v[3], float basis[9])
{
    float l = sqrtf(v3_dot(v, v));
    float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; k++)
        basis[k] = id[k];
    if (!(l > 1e-6f))
        return;
    float z[3] = {-v[0] / l, -v[1] / l, -v[2] / l};
    basis[0] = z[2], basis[1] = 0, basis[2] = -z[0];
    basis[6] = z[0], basis[7] = z[1], basis[8] = z[2];
}

void line_point(const line_sample *f, int count, float at, float out[3])
{
    if (at < 0)
        at = 0;
    int i = (int)at;
    if (i >= count - 1) {
        out[0] = f[count - 1].x, out[1] = f[count - 1].y, out[2] = f[count - 1].z;
        return;
    }
    float u = at - i;
    out[0] = f[i].x + (f[i + 1].x - f[i].x) * u;
    out[1] = f[i].y + (f[i + 1].y - f[i].y) * u;
    out[2] = f[i].z + (f[i + 1].z - f[i].z) * u;
}

int side_xz(const float *a, const float *b, const float *p)
{
    return (b[0] - a[0]) * (p[2] - a[2]) - (b[2] - a[2]) * (p[0] - a[0]) >= 0;
}

int edges_cross(const float *a1, const float *a2, const float *b1, const float *b2)
{
    return side_xz(a1, a2, b1) != side_xz(a1, a2, b2) && side_xz(b1, b2, a1) != side_xz(b1, b2, a2);
}

// 1 when p lies inside the convex footprint f (corners in order) in x-z.
int inside_footprint(const float f[4][3], const float *p)
{
    int side = side_xz(f[0], f[1], p);
    for (int k = 1; k < 4; k++)
        if (side_xz(f[k], f[(k + 1) & 3], p) != side)
            return 0;
    return 1;
}

// The radius the present lean rides at speed v under load factor G (signed,
// far off when upright).
float curvature_offset(float v, float roll, float G)
{
    float tr = tanf(roll);
    return fabsf(tr) > 1e-6f ? -v * v / (tr * G * 32) : (tr < 0 ? 1e6f : -1e6f);
}

// A footprint 2 ft to each side, 4 ft behind and 4 + v ahead lies within
// 6 + v of its centre in x-z; two whose centres are farther apart than
// both such reaches cannot overlap (the margin covers the rounding; values
// that are not finite go to the full test).
int footprints_may_meet(const float *p, float v, const float *q, float w)
{
    float dx = q[0] - p[0], dz = q[2] - p[2], reach = (12 + v + w) * 1.001f + 0.01f;
    return !(dx * dx + dz * dz >= reach * reach);
}

const rider *rider_ahead(const rider *r, const float basis[9], float v)
{
    float p[3], own[4][3];
    ap_frame_pos(r, p);
    float c[3] = {p[0], 0, p[2]};
    autopilot_footprint(own, c, basis, -2, -(4 + v), 2, 4);
    const rider *best = nullptr;
    float best_d = 0;
    for (int s = 0; s < TRACK_SLOTS; s++) {
        const rider *o = world_state.slot_riders[s];
        if (!o || o == r)
            continue;
        float q[3], w[3], ob[9], fp[4][3];
        ap_frame_pos(o, q);
        ap_frame_vel(o, w);
        float speed = sqrtf(v3_dot(w, w));
        if (!footprints_may_meet(p, v, q, speed))
            continue;
        velocity_basis(w, ob);
        float oc[3] = {q[0], 0, q[2]};
        autopilot_footprint(fp, oc, ob, -2, -(4 + speed), 2, 4);
        int hit = autopilot_footprints_overlap(own, fp);
        if (!hit)
            continue;
        float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        float mine = -(d[0] * basis[6] + d[1] * basis[7] + d[2] * basis[8]);
        float his = d[0] * ob[6] + d[1] * ob[7] + d[2] * ob[8];
        if (!(mine > his))
            continue;
        float h = hypotf(d[0], d[2]);
        if (!best || h < best_d) {
            best = o;
            best_d = h;
        }
    }
    return best;
}

int tile_at(const terrain *t, float x, float z)
{
    int s = 1 << t->levels;
    if (!t->tile_map || t->tile_cell_size <= 0)
        return -1;
    int ix = m_clampi((int)floorf(x / t->tile_cell_size), 0, s - 1);
    int iz = m_clampi((int)floorf(z / t->tile_cell_size), 0, s - 1);
    int k = t->tile_map[iz * s + ix];
    return k < t->tile_count ? k : -1;
}

// Clamps the lean target to what the ground's slope and grip allow at (x, z).
float traction_clamp(const rider *r, float lean, float roll, float x, float z)
{
    const terrain *t = current_terrain;
    int k = tile_at(t, x, z);
    if (!t->heights || k < 0)
        return lean;
    float n[3];
    terrain_normal_at(t, x, z, n);
    dVector3 l;
    dBodyVectorFromWorld(r->rider_bodies[RIDER_FRAME], n[0], n[1], n[2], l);
    float sigma = atan2f((float)l[0], (float)l[1]);
    float m = fminf(atanf(t->friction_value[k][0]), 3 * (float)M_PI / 8);
    return m_clampf(lean, roll - sigma - m, roll - sigma + m);
}

float ground_force(const wheel_contact *w)
{
    if (w->depth <= 0)
        return 0;
    const dReal *f = w->feedback.f1;
    return sqrtf((float)(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]));
}

} // namespace

float autopilot_progress(const rider *r)
{
    int count;
    const line_sample *s = ap_followed(r, &count);
    int h = r->horizon_index < count ? r->horizon_index : count;
    if (h <= 0)
        return 0;
    float p[3], fwd[3];
    ap_frame_pos(r, p);
    ap_frame_axis(r, 0, 0, -1, fwd);
    auto ahead = [&](int k) {
        float d[3] = {s[k].x - p[0], s[k].y - p[1], s[k].z - p[2]};
        return v3_dot(d, fwd);
    };
    int k = h - 1;
    while (k >= 0 && ahead(k) >= 0)
        k--;
    float fk = ahead(k < 0 ? 0 : k);
    float f1 = k + 1 == h ? -1 : ahead(k + 1);
    if (f1 > 0 && f1 - fk > 0)
        return k + 1 + m_clampf(-fk / (f1 - fk), 0, 1);
    return (float)(k + 1);
}

float autopilot_turn_radius(const rider *r, const float q[3], float c, const float basis[9])
{
    float p[3];
    ap_frame_pos(r, p);
    float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    double x = v3_dot(d, basis), z = -v3_dot(d, basis + 6);
    if (z <= 0)
        return x >= 0 ? 10.0f : -10.0f;
    double ac = fabs((double)c), l = sqrt((c - x) * (c - x) + z * z);
    double ex = c + ac * (x - c) / l, ez = ac * z / l;
    double x2 = x + 2 * (x - ex), z2 = z + 2 * (z - ez);
    if (fabs(x2) < 1e-6)
        x2 = x2 < 0 ? -1e-6 : 1e-6;
    return (float)((x2 * x2 + z2 * z2) / (2 * x2));
}

void autopilot_footprint(float out[4][3], const float centre[3], const float basis[9], float x1,
                         float z1, float x2, float z2)
{
    for (int k = 0; k < 4; k++) {
        float x = k < 2 ? x1 : x2, z = k == 0 || k == 3 ? z1 : z2;
        for (int d = 0; d < 3; d++)
            out[k][d] = centre[d] + basis[d] * x + basis[6 + d] * z;
    }
}

int autopilot_footprints_overlap(const float a[4][3], const float b[4][3])
{
    // Any pair of edges, not only those of the same number: two riders on
    // one heading have parallel sides, and the one straight ahead would
    // never count as in the way.
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++)
            if (edges_cross(a[k], a[(k + 1) & 3], b[j], b[(j + 1) & 3]))
                return 1;
    return inside_footprint(a, b[0]) || inside_footprint(b, a[0]);
}

float autopilot_avoid_rider(rider *r, float c, const float basis[9], float v, float target,
                            const rider *other)
{
    float tau = fminf((sim_state.tick - sim_state.gate_drop_tick) * AP_DT, 100);
    float b = m_clampf((tau - 3) / 2, 0, 1) * m_clampf((120 - tau) / 100, 0, 1);
    float L = 8 * b + 12;
    float p[3], q[3], V[3];
    ap_frame_pos(r, p);
    ap_frame_pos(other, q);
    ap_frame_vel(other, V);
    float dd[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    float D = sqrtf(v3_dot(dd, dd));
    float C[3] = {q[0] - (p[0] + c * basis[0]), q[1] - (p[1] + c * basis[1]),
                  q[2] - (p[2] + c * basis[2])};
    float c2 = v3_dot(C, C), along = c2 > 0 ? v3_dot(V, C) / c2 : 0;
    float P[3] = {V[0] - along * C[0], V[1] - along * C[1], V[2] - along * C[2]};
    float W = v3_dot(P, basis + 6) < 0 ? sqrtf(v3_dot(P, P)) : 0;
    if (D >= L) {
        if (W < target) {
            float k = (v - W) / 5, x = -2.5f * k * k + v * k - (k * W + D) + v * kFollowGap;
            if (x > -L) {
                target += (W - target) * m_clampf((x + L) / 3, 0, 1);
                for (int j = 0; j < 4; j++)
                    r->followed_ids[j] = 0;
            }
        }
        return target;
    }
    float w2 = (1 - 0.25f * b) * W;
    return fminf(target, w2);
}

void autopilot_speed_control(rider *r, float v, float target)
{
    int down = r->crash_timer > 0;
    if (r->rear_contact.depth <= 0) {
        rider_set_front_brake(r, 0);
        rider_set_rear_brake(r, 0);
        rider_set_clutch(r, 1);
        dBodyID frame = r->rider_bodies[RIDER_FRAME];
        const dReal *w = dBodyGetAngularVel(frame);
        dVector3 l;
        dBodyVectorFromWorld(frame, w[0], w[1], w[2], l);
        float wx = (float)l[0];
        float ry = (float)dBodyGetPosition(r->rider_bodies[RIDER_REAR_WHEEL])[1];
        float fy = (float)dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL])[1];
        if ((ry <= fy || wx >= 0) && wx >= -(float)M_PI / 4) {
            rider_set_throttle(r, 0);
            if (fy - ry > 1 && wx >= -(float)M_PI / 8) {
                rider_set_clutch(r, 0);
                rider_set_rear_brake(r, 1);
            } else {
                rider_set_clutch(r, 0.125f);
            }
        } else {
            rider_set_throttle(r, down ? 0 : 1);
            rider_set_clutch(r, 0.125f);
        }
        return;
    }
    float e = v - target;
    if (e < -1) {
        rider_set_throttle(r, down ? 0 : 1);
        rider_set_front_brake(r, 0);
        rider_set_rear_brake(r, 0);
    } else if (e < 0) {
        rider_set_throttle(r, -e);
        rider_set_front_brake(r, 0);
        rider_set_rear_brake(r, 0);
    } else {
        rider_set_throttle(r, 0);
        rider_set_front_brake(r, fminf(e, 1));
        rider_set_rear_brake(r, fminf(e, 1));
    }
    if (r->controls.gear > 0) {
        rider_set_clutch(r, 1);
    } else {
        float rpm = r->engine_speed * 60 / (2 * (float)M_PI);
        rider_set_clutch(r, m_clampf((rpm - (r->bike.downshift_rpm - 1000)) / 1000, 0, 1));
    }
}

float ap_avoid_ahead(rider *r, float target)
{
    float vel[3], basis[9];
    ap_frame_vel(r, vel);
    velocity_basis(vel, basis);
    float v = sqrtf(v3_dot(vel, vel));
    const rider *o = rider_ahead(r, basis, v);
    // Two stuck robots pressed together would each wait for the other.
    if (!o || (o->pilot_state != AP_PILOT_FOLLOWING && ap_touched_lately(r, sim_state.tick)))
        return target;
    float c = curvature_offset(v, bike_roll_angle(r->rider_bodies[RIDER_FRAME]), 1);
    return autopilot_avoid_rider(r, c, basis, v, target, o);
}

namespace {

// What one tick of line following works out, step by step.
struct follow_tick {
    const line_sample *line; // the followed recording
    int count;
    float pos[3], vel[3], speed, roll;
    float progress; // along the recording, in samples
    int at, next;   // the sample at the progress and the one after it
    float target_speed;
    int jump;        // first airborne sample ahead, -1 none
    float jump_time; // s until it, 1000000 without one
    float basis[9];  // of the direction of travel
    float load;      // load factor on the wheels, at least 1
    float roll_rate_limit;
    float curve; // the radius the present lean rides at
    const rider *ahead;
    float aim[3]; // the point to turn toward
    float lean_gain;
    float turn_radius;
    float lean;           // the lean target
    float skid_speed;     // of the front wheel's contact point
    float throttle_scale; // for a skidding front wheel
};

// No progress for more than 3 s: the robot is stuck.
int follow_stalled(rider *r)
{
    if (sim_state.tick - r->tick_of_last_progress <= 3 * 128)
        return 0;
    r->pilot_state = AP_PILOT_STUCK;
    return 1;
}

// Where the robot is on its recording and how it moves. Below walking pace
// the bike rides upright (no lean target) with a foot down; a robot slowed
// to a stop behind another rider would topple over with both feet up.
void follow_place(rider *r, follow_tick *f)
{
    f->line = ap_followed(r, &f->count);
    ap_frame_pos(r, f->pos);
    ap_frame_vel(r, f->vel);
    f->speed = sqrtf(v3_dot(f->vel, f->vel));
    f->roll = bike_roll_angle(r->rider_bodies[RIDER_FRAME]);
    rider_set_dab(r, f->speed < kUprightSpeed ? 1 : 0);
    f->progress = autopilot_progress(r);
    f->at = m_clampi((int)f->progress, 0, f->count - 1);
    f->next = m_clampi(f->at + 1, 0, f->count - 1);
}

// The recorded speed at the progress.
void follow_recorded_speed(follow_tick *f)
{
    const line_sample *l = f->line;
    float a = fabsf(l[f->at].speed);
    f->target_speed = a + (fabsf(l[f->next].speed) - a) * (f->progress - (int)f->progress);
}

// The next jump on the recording and the time until its take-off.
void follow_jump_ahead(follow_tick *f)
{
    f->jump = ap_jump_from(f->line, f->count, f->at);
    f->jump_time = 1000000;
    if (f->jump < 0)
        return;
    const line_sample *l = &f->line[f->at];
    float d[3] = {l->x - f->pos[0], l->y - f->pos[1], l->z - f->pos[2]};
    f->jump_time = (f->jump - f->at) * 0.25f + (f->speed > 0 ? sqrtf(v3_dot(d, d)) / f->speed : 0);
}

// The direction of travel, the load on the wheels and what the lean rides.
void follow_load(const rider *r, follow_tick *f)
{
    velocity_basis(f->vel, f->basis);
    f->load = fmaxf(1, (ground_force(&r->front_contact) + ground_force(&r->rear_contact)) /
                               (32 * r->total_mass) -
                           1);
    f->roll_rate_limit = (float)M_PI / f->load;
    f->curve = curvature_offset(f->speed, f->roll, f->load);
}

// Samples i + 1 .. i + 6 lying in a narrow cone ahead, up to the first
// that does not.
int samples_straight_ahead(const follow_tick *f)
{
    int n = 0;
    for (int k = f->at + 1; k <= f->at + 6 && k < f->count; k++) {
        const line_sample *l = &f->line[k];
        float d[3] = {l->x - f->pos[0], l->y - f->pos[1], l->z - f->pos[2]};
        float fz = v3_dot(d, f->basis + 6), fx = v3_dot(d, f->basis);
        if (!(fz < 0 && fabsf(fx) <= -fz / 8))
            break;
        n++;
    }
    return n;
}

// The point to turn toward: further ahead on straights, lined up with the
// jump face when a take-off is near; the lean gain drops on straights.
void follow_aim(const rider *r, follow_tick *f)
{
    f->lean_gain = 4;
    if (r->gates_passed < 1) {
        line_point(f->line, f->count, f->progress + 4, f->aim);
        return;
    }
    int n = samples_straight_ahead(f);
    float fr = fminf(1, (20 - n) / 17.0f);
    f->lean_gain = 4 * fr;
    f->roll_rate_limit *= fr;
    if (f->jump_time >= 2) {
        float ahead = n > 4 && fabsf(f->roll) < (float)M_PI / 8 ? 3 : 2;
        line_point(f->line, f->count, f->progress + ahead, f->aim);
        return;
    }
    const line_sample *l = f->line;
    float w = m_clampf(2 * (2 - f->jump_time), 0, 1);
    int a = m_clampi(f->at + 3, 0, f->count - 1), j0 = m_clampi(f->jump, 0, f->count - 1);
    int j3 = m_clampi(f->jump + 3, 0, f->count - 1);
    f->aim[0] = l[a].x + w * (f->pos[0] + l[j3].x - l[j0].x - l[a].x);
    f->aim[1] = l[a].y + w * (f->pos[1] + l[j3].y - l[j0].y - l[a].y);
    f->aim[2] = l[a].z + w * (f->pos[2] + l[j3].z - l[j0].z - l[a].z);
}

// The lean that rides the turn toward the aim.
void follow_turn(const rider *r, follow_tick *f)
{
    f->turn_radius = autopilot_turn_radius(r, f->aim, f->curve, f->basis);
    f->lean = -atanf(f->speed * f->speed / (f->turn_radius * 32 * f->load));
}

// The lean within the grip and slope along the next samples and under the
// front wheel ahead; a lean cut also cuts the speed.
void follow_traction(rider *r, follow_tick *f)
{
    float before = f->lean;
    for (int k = m_clampi(f->at + 4, 0, f->count - 1); k >= f->at; k--)
        f->lean = traction_clamp(r, f->lean, f->roll, f->line[k].x, f->line[k].z);
    const dReal *fw = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    const dReal *fv = dBodyGetLinearVel(r->rider_bodies[RIDER_FRONT_WHEEL]);
    f->lean = traction_clamp(r, f->lean, f->roll, (float)(fw[0] + 0.25 * fv[0]),
                             (float)(fw[2] + 0.25 * fv[2]));
    if (f->lean == before)
        return;
    f->target_speed =
        fminf(f->target_speed, sqrtf(tanf(fabsf(f->lean)) * f->load * fabsf(f->turn_radius) * 32));
    r->pilot_tick_stamp = sim_state.tick;
}

// Less throttle while the front wheel skids.
void follow_front_skid(const rider *r, follow_tick *f)
{
    f->throttle_scale = 1;
    f->skid_speed = 0;
    if (r->front_contact.depth >= 0) {
        const float *pv = r->front_contact.point_velocity;
        f->skid_speed = sqrtf(v3_dot(pv, pv));
        f->throttle_scale = m_clampf((kSkidLetGo - f->skid_speed) / kSkidLetGo, 0, 1);
    }
}

// Upright at walking pace, the lean fading in up to 10 ft/s.
void follow_low_speed(follow_tick *f)
{
    if (f->speed < kUprightSpeed) {
        f->lean = 0;
        f->throttle_scale = 1;
    } else if (f->speed < 10) {
        float h = (f->speed - kUprightSpeed) * 0.4f;
        f->lean *= h;
        f->throttle_scale = 1 - (1 - f->throttle_scale) * h;
    }
}

// Near a take-off: full throttle, the speed held, the lean and roll rate
// eased.
void follow_near_jump(follow_tick *f)
{
    float tj = f->jump_time;
    if (!(tj < 3))
        return;
    float h = m_clampf((3 - tj) / 2, 0, 1);
    f->throttle_scale += (1 - f->throttle_scale) * h;
    f->target_speed += (fmaxf(f->speed, fabsf(f->line[f->at].speed) + 2) - f->target_speed) * h;
    float lim = (float)M_PI / 2 - h * 7 * (float)M_PI / 16;
    f->lean = m_clampf(f->lean, -lim, lim);
    f->roll_rate_limit += ((float)M_PI / 8 - f->roll_rate_limit) * m_clampf((3 - tj) / 3, 0, 1);
}

// Riders ahead, after the jump's speed: one who must hold his speed for a
// jump would otherwise ride on into a rider slowing on its face or through
// a rhythm section.
void follow_riders_ahead(rider *r, follow_tick *f)
{
    if (f->ahead)
        f->target_speed =
            autopilot_avoid_rider(r, f->curve, f->basis, f->speed, f->target_speed, f->ahead);
}

// Held up at walking pace behind a rider who is down, recovering or parked
// past the line, a robot queued behind him until he rode on, and a pile-up
// held everyone behind it: below kPassSlow ft/s such a rider is passed, the
// bars aiming kPassFt beside him on the side away from the robot's nose.
const float kPassSlow = 3, kPassFt = 7;

const float *walking_aim(const rider *r, const follow_tick *f, float beside[3])
{
    const rider *o = f->ahead;
    // Above kBarsUntil the bars no longer steer toward any aim.
    if (!o || f->speed >= kBarsUntil || (o->pilot_state == AP_PILOT_FOLLOWING && !o->finished))
        return f->aim;
    float q[3], w[3], p[3];
    ap_frame_pos(o, q);
    ap_frame_vel(o, w);
    ap_frame_pos(r, p);
    float dx = q[0] - p[0], dz = q[2] - p[2], d = hypotf(dx, dz);
    if (!(w[0] * w[0] + w[2] * w[2] < kPassSlow * kPassSlow) || d < 0.1f)
        return f->aim;
    dVector3 l;
    dBodyGetPosRelPoint(r->rider_bodies[RIDER_FRAME], q[0], q[1], q[2], l);
    // (-dz, dx) / d points to the right of the way to him.
    float side = l[0] >= 0 ? -kPassFt : kPassFt;
    beside[0] = q[0] - dz / d * side;
    beside[1] = q[1];
    beside[2] = q[2] + dx / d * side;
    return beside;
}

// The steering that leans the bike toward the lean target at a limited
// roll rate, blended into plain steering along the travel as the front
// wheel rolls faster.
void follow_steer(rider *r, const follow_tick *f)
{
    float rate = (f->lean - f->roll) * f->lean_gain, limit = f->roll_rate_limit;
    if ((f->roll < 0) != (rate < 0))
        limit *= 2;
    rate = m_clampf(rate, -limit, limit);
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    const dReal *w = dBodyGetAngularVel(frame);
    dVector3 wl;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], wl);
    float e = rate - (float)wl[2], q = 0;
    if (e > 1.0f / 8)
        q = -4 * (e - 1.0f / 8);
    else if (e < -1.0f / 8)
        q = -4 * (e + 1.0f / 8);
    float a = bike_steer_command(r, bike_slip_angle(r)), steer = a;
    if (r->front_contact.depth > 0)
        steer = a + (q - a) * m_clampf((kSkidLetGo - f->skid_speed) / kSkidLetGo, 0, 1);
    float beside[3];
    rider_set_steer(r, ap_walking_steer(r, f->speed, walking_aim(r, f, beside), steer));
}

// The throttle scaled for a skid and smoothed: right after a lean cut it
// may only rise by 1/32 a tick, otherwise only fall by that much.
void follow_smooth_throttle(rider *r, const follow_tick *f)
{
    float y = f->throttle_scale * r->controls.throttle;
    if (sim_state.tick - r->pilot_tick_stamp < 16)
        y = m_clampf(y, 0, r->pilot_timer + 1.0f / 32);
    else
        y = m_clampf(y, r->pilot_timer - 1.0f / 32, 1);
    r->pilot_timer = y;
    rider_set_throttle(r, r->crash_timer > 0 ? 0 : m_clampf(y, 0, 1));
}

} // namespace

// At walking pace no lean turns the bike, and one stopped in a queue would
// ride off the way it points: the bars turn it toward the aim, the foot
// holding it up, handing back to the lean by kBarsUntil. The steer asks the
// lean controller for a lean, which it starts by turning the bars the other
// way; with the foot down no lean comes, so the bike turns against the
// steer, and the bars toward an aim on the right take a steer to the left.
float ap_walking_steer(const rider *r, float speed, const float aim[3], float steer)
{
    float h = m_clampf((kBarsUntil - speed) / (kBarsUntil - kBarsFull), 0, 1);
    if (h > 0 && r->front_contact.depth > 0) {
        dVector3 l;
        dBodyGetPosRelPoint(r->rider_bodies[RIDER_FRAME], aim[0], aim[1], aim[2], l);
        float bars = m_clampf(-kBarsGain * atan2f((float)l[0], -(float)l[2]), -1, 1);
        steer += (bars - steer) * h;
    }
    return m_clampf(steer, -1, 1);
}

void autopilot_follow(rider *r)
{
    if (follow_stalled(r))
        return;
    follow_tick f;
    follow_place(r, &f);
    follow_recorded_speed(&f);
    follow_jump_ahead(&f);
    follow_load(r, &f);
    f.ahead = rider_ahead(r, f.basis, f.speed);
    follow_aim(r, &f);
    follow_turn(r, &f);
    follow_traction(r, &f);
    follow_front_skid(r, &f);
    follow_low_speed(&f);
    follow_near_jump(&f);
    follow_riders_ahead(r, &f);
    follow_steer(r, &f);
    autopilot_speed_control(r, f.speed, f.target_speed);
    follow_smooth_throttle(r, &f);
}
