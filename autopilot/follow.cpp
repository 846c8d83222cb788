// Normal driving along the followed recording: target speed, the point to
// turn toward, the lean that turn needs within traction and near jumps,
// riders ahead, steering, speed control and throttle smoothing.
#include "autopilot/autopilot_private.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"

namespace
{

const float kUprightSpeed = 7.5f; // ft/s: below it no lean target

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Axes x, y, z (9 floats) from a velocity: -z along travel, y up.
void velocity_basis(const float v[3], float basis[9])
{
    float l = sqrtf(dot3(v, v));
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

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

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
        if (!o || o == r || rider_parked(o))
            continue;
        float q[3], w[3], ob[9], fp[4][3];
        ap_frame_pos(o, q);
        ap_frame_vel(o, w);
        velocity_basis(w, ob);
        float oc[3] = {q[0], 0, q[2]};
        autopilot_footprint(fp, oc, ob, -2, -(4 + sqrtf(dot3(w, w))), 2, 4);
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
    int ix = clampi((int)floorf(x / t->tile_cell_size), 0, s - 1);
    int iz = clampi((int)floorf(z / t->tile_cell_size), 0, s - 1);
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
    return ap_clamp(lean, roll - sigma - m, roll - sigma + m);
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
        return dot3(d, fwd);
    };
    int k = h - 1;
    while (k >= 0 && ahead(k) >= 0)
        k--;
    float fk = ahead(k < 0 ? 0 : k);
    float f1 = k + 1 == h ? -1 : ahead(k + 1);
    if (f1 > 0 && f1 - fk > 0)
        return k + 1 + ap_clamp(-fk / (f1 - fk), 0, 1);
    return (float)(k + 1);
}

float autopilot_turn_radius(const rider *r, const float q[3], float c, const float basis[9])
{
    float p[3];
    ap_frame_pos(r, p);
    float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    double x = dot3(d, basis), z = -dot3(d, basis + 6);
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
    float b = ap_clamp((tau - 3) / 2, 0, 1) * ap_clamp((120 - tau) / 100, 0, 1);
    float L = 8 * b + 12;
    float p[3], q[3], V[3];
    ap_frame_pos(r, p);
    ap_frame_pos(other, q);
    ap_frame_vel(other, V);
    float dd[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    float D = sqrtf(dot3(dd, dd));
    float C[3] = {q[0] - (p[0] + c * basis[0]), q[1] - (p[1] + c * basis[1]),
                  q[2] - (p[2] + c * basis[2])};
    float c2 = dot3(C, C), along = c2 > 0 ? dot3(V, C) / c2 : 0;
    float P[3] = {V[0] - along * C[0], V[1] - along * C[1], V[2] - along * C[2]};
    float W = dot3(P, basis + 6) < 0 ? sqrtf(dot3(P, P)) : 0;
    if (D >= L) {
        if (W < target) {
            float k = (v - W) / 5, x = -2.5f * k * k + v * k - (k * W + D);
            if (x > -L) {
                target += (W - target) * ap_clamp((x + L) / 3, 0, 1);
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
        rider_set_clutch(r, ap_clamp((rpm - (r->bike.downshift_rpm - 1000)) / 1000, 0, 1));
    }
}

float ap_avoid_ahead(rider *r, float target)
{
    float vel[3], basis[9];
    ap_frame_vel(r, vel);
    velocity_basis(vel, basis);
    float v = sqrtf(dot3(vel, vel));
    const rider *o = rider_ahead(r, basis, v);
    // Two stuck robots pressed together would each wait for the other.
    if (!o || (o->pilot_state != 0 && ap_touched_lately(r, sim_state.tick)))
        return target;
    float c = curvature_offset(v, bike_roll_angle(r->rider_bodies[RIDER_FRAME]), 1);
    return autopilot_avoid_rider(r, c, basis, v, target, o);
}

void autopilot_follow(rider *r)
{
    int tick = sim_state.tick, count;
    if (tick - r->tick_of_last_progress > 3 * 128) {
        r->pilot_state = 3;
        return;
    }
    const line_sample *f = ap_followed(r, &count);
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    float pos[3], vel[3];
    ap_frame_pos(r, pos);
    ap_frame_vel(r, vel);
    float v = sqrtf(dot3(vel, vel)), roll = bike_roll_angle(frame);
    // Below walking pace the bike rides upright (no lean target) with a foot
    // down; a robot slowed to a stop behind another rider would topple over
    // with both feet up.
    rider_set_dab(r, v < kUprightSpeed ? 1 : 0);
    float p = autopilot_progress(r);
    int i = clampi((int)p, 0, count - 1), i1 = clampi(i + 1, 0, count - 1);
    float T = fabsf(f[i].speed) + (fabsf(f[i1].speed) - fabsf(f[i].speed)) * (p - (int)p);
    // Jump ahead.
    int J = ap_jump_from(f, count, i);
    float tj = 1000000;
    if (J >= 0) {
        float d[3] = {f[i].x - pos[0], f[i].y - pos[1], f[i].z - pos[2]};
        tj = (J - i) * 0.25f + (v > 0 ? sqrtf(dot3(d, d)) / v : 0);
    }
    // Basis and load.
    float basis[9];
    velocity_basis(vel, basis);
    float G = fmaxf(1, (ground_force(&r->front_contact) + ground_force(&r->rear_contact)) /
                               (32 * r->total_mass) -
                           1);
    float U = (float)M_PI / G, c = curvature_offset(v, roll, G);
    const rider *o = rider_ahead(r, basis, v);
    // Target point.
    float Q[3], K = 4;
    if (r->gates_passed < 1) {
        line_point(f, count, p + 4, Q);
    } else {
        int n = 0;
        for (int k = i + 1; k <= i + 6 && k < count; k++) {
            float d[3] = {f[k].x - pos[0], f[k].y - pos[1], f[k].z - pos[2]};
            float fz = dot3(d, basis + 6), fx = dot3(d, basis);
            if (!(fz < 0 && fabsf(fx) <= -fz / 8))
                break;
            n++;
        }
        float fr = fminf(1, (20 - n) / 17.0f);
        K = 4 * fr;
        U *= fr;
        if (tj >= 2) {
            line_point(f, count, p + (n > 4 && fabsf(roll) < (float)M_PI / 8 ? 3 : 2), Q);
        } else {
            float w = ap_clamp(2 * (2 - tj), 0, 1);
            int a = clampi(i + 3, 0, count - 1), j0 = clampi(J, 0, count - 1);
            int j3 = clampi(J + 3, 0, count - 1);
            Q[0] = f[a].x + w * (pos[0] + f[j3].x - f[j0].x - f[a].x);
            Q[1] = f[a].y + w * (pos[1] + f[j3].y - f[j0].y - f[a].y);
            Q[2] = f[a].z + w * (pos[2] + f[j3].z - f[j0].z - f[a].z);
        }
    }
    float R = autopilot_turn_radius(r, Q, c, basis);
    float lean = -atanf(v * v / (R * 32 * G));
    // Traction along the next samples and under the front wheel ahead.
    float before = lean;
    for (int k = clampi(i + 4, 0, count - 1); k >= i; k--)
        lean = traction_clamp(r, lean, roll, f[k].x, f[k].z);
    const dReal *fw = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    const dReal *fv = dBodyGetLinearVel(r->rider_bodies[RIDER_FRONT_WHEEL]);
    lean =
        traction_clamp(r, lean, roll, (float)(fw[0] + 0.25 * fv[0]), (float)(fw[2] + 0.25 * fv[2]));
    if (lean != before) {
        T = fminf(T, sqrtf(tanf(fabsf(lean)) * G * fabsf(R) * 32));
        r->pilot_tick_stamp = tick;
    }
    // Front skid.
    float phi = 1, s = 0;
    if (r->front_contact.depth >= 0) {
        s = sqrtf(dot3(r->front_contact.point_velocity, r->front_contact.point_velocity));
        phi = ap_clamp((16 - s) / 16, 0, 1);
    }
    if (v < kUprightSpeed) {
        lean = 0;
        phi = 1;
    } else if (v < 10) {
        float h = (v - kUprightSpeed) * 0.4f;
        lean *= h;
        phi = 1 - (1 - phi) * h;
    }
    if (tj < 3) {
        float h = ap_clamp((3 - tj) / 2, 0, 1);
        phi += (1 - phi) * h;
        T += (fmaxf(v, fabsf(f[i].speed) + 2) - T) * h;
        float lim = (float)M_PI / 2 - h * 7 * (float)M_PI / 16;
        lean = ap_clamp(lean, -lim, lim);
        U += ((float)M_PI / 8 - U) * ap_clamp((3 - tj) / 3, 0, 1);
    }
    // Riders ahead, after the jump's speed: one who must hold his speed for
    // a jump would otherwise ride on into a rider slowing on its face or
    // through a rhythm section.
    if (o)
        T = autopilot_avoid_rider(r, c, basis, v, T, o);
    // Roll rate and steering.
    float rate = (lean - roll) * K;
    if ((roll < 0) != (rate < 0))
        U *= 2;
    rate = ap_clamp(rate, -U, U);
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
        steer = a + (q - a) * ap_clamp((4 - s) / 4, 0, 1);
    rider_set_steer(r, ap_clamp(steer, -1, 1));
    autopilot_speed_control(r, v, T);
    // Throttle smoothing.
    float y = phi * r->controls.throttle;
    if (tick - r->pilot_tick_stamp < 16)
        y = ap_clamp(y, 0, r->pilot_timer + 1.0f / 32);
    else
        y = ap_clamp(y, r->pilot_timer - 1.0f / 32, 1);
    r->pilot_timer = y;
    rider_set_throttle(r, r->crash_timer > 0 ? 0 : ap_clamp(y, 0, 1));
}
