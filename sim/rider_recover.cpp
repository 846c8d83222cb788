// Crash recovery and the free feet: tethers pull the torso back to its seat
// while the crash timer runs down; the fallen rider's feet are point masses.
#include <math.h>

#include "sim/rider_dab.h"
#include "sim/rider_private.h"

// Brings a fallen rider back to the bike and moves the loose feet meanwhile. Recovery ties the
// torso to its seat with three tethers whose length shrinks from 5 to 0 as the crash timer falls
// from 512 to 128. Once the timer is below 320, it also steers one foot, chosen by the sign of the
// roll, toward a point near its peg. rider_feet_step turns that velocity into movement and applies
// gravity, the ground and the two constraints, which correct position and velocity together.
void rider_crash_recovery(rider *r)
{
    const bike_info *b = &r->bike;
    dBodyID frame = r->rider_bodies[RIDER_FRAME], torso = r->rider_bodies[RIDER_TORSO];
    float length = 5 * m_clampf((float)(r->crash_timer - 128) / 384, 0, 1);
    float seat[3];
    v3_sub(seat, b->torso_rest, b->frame_pos);
    // The same offsets serve on both bodies. Three points not in one line pull the torso's
    // rotation into place as well as its position.
    static const float offsets[3][3] = {{0, 0, 0}, {-5, 10, 0}, {5, 10, 0}};
    for (const float *o : offsets) {
        float at[3];
        v3_add(at, seat, o);
        contact_tether(frame, at, torso, o, length);
    }
    if (r->crash_timer > 319)
        return;
    float roll = bike_roll_angle(frame);
    const float *peg = b->rider_points + BIKE_POINT_PEG + (roll < 0 ? 0 : 3);
    rider_free_foot *foot = &r->free_feet[roll < 0 ? 0 : 1];
    float target[3], d[3];
    body_point_world(frame, peg[0], peg[1] + 3, peg[2] + 1, target);
    v3_sub(d, target, foot->pos);
    float l2 = v3_len2(d);
    if (!(l2 > 0))
        return;
    // The foot moves at speed 4 until it is within 1/32 of the target, then slows in proportion:
    // 1/64 away gives 2.
    v3_scale(d, d, 32);
    float l = v3_len(d);
    if (l > 1)
        v3_scale(d, d, 1 / l);
    v3_scale(foot->vel, d, 4);
}

void rider_foot_leg_constraint(dBodyID body, const float hip[3], float leg, float foot[3],
                               float vel[3])
{
    float h[3], u[3];
    body_point_world(body, hip[0], hip[1], hip[2], h);
    v3_sub(u, foot, h);
    float l2 = v3_len2(u);
    if (l2 < leg * leg || !(l2 > 0))
        return;
    v3_scale(u, u, 1 / sqrtf(l2));
    v3_mad(foot, h, u, leg);
    dVector3 bv;
    dBodyGetPointVel(body, h[0], h[1], h[2], bv);
    float b[3];
    v3_from(b, bv);
    // Swaps the foot's speed along the leg for the hip's own, body spin included, and keeps the
    // part across the leg.
    v3_mad(vel, vel, u, v3_dot(b, u) - v3_dot(vel, u));
}

void rider_foot_plane_constraint(dBodyID body, const float point[3], const float normal[3],
                                 float foot[3], float vel[3])
{
    float d[3];
    v3_sub(d, foot, point);
    float s = v3_dot(d, normal);
    if (s >= 0 || isnan(s))
        return;
    v3_mad(foot, foot, normal, -s);
    dVector3 bv;
    dBodyGetPointVel(body, foot[0], foot[1], foot[2], bv);
    float b[3];
    v3_from(b, bv);
    v3_mad(vel, vel, normal, v3_dot(b, normal) - v3_dot(vel, normal));
}

void rider_feet_step(rider *r)
{
    float h = RIDER_STEP;
    // Runs before the crash test, so the blend also falls for a rider who hasn't crashed.
    r->controls.dab_blend = fmaxf(r->controls.dab_blend - 4 * h, 0);
    if (r->crash_timer <= 0)
        return;
    const float *pts = r->bike.rider_points;
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    for (int i = 0; i < 2; i++)
        v3_mad(r->free_feet[i].pos, r->free_feet[i].pos, r->free_feet[i].vel, h);
    float leg = pts[BIKE_POINT_THIGH] + pts[BIKE_POINT_SHIN], down[3], q[3];
    body_to_world(torso, 0, -1, 0, down);
    body_point_world(torso, pts[BIKE_POINT_HIP], pts[BIKE_POINT_HIP + 1], pts[BIKE_POINT_HIP + 2],
                     q);
    // Puts the plane one unit below the first hip point, facing down the torso, which keeps the
    // feet from folding up past the hips.
    v3_add(q, q, down);
    for (int i = 0; i < 2; i++) {
        rider_free_foot *f = &r->free_feet[i];
        f->vel[1] -= 32 * h;
        float g = terrain_height_at(current_terrain, f->pos[0], f->pos[2]);
        if (f->pos[1] < g + 0.25f) {
            f->pos[1] = g + 0.25f;
            v3_set(f->vel, 0, 0, 0);
        }
        v3_scale(f->vel, f->vel, 0.9375f);
        rider_foot_leg_constraint(torso, pts + BIKE_POINT_HIP + 3 * i, leg, f->pos, f->vel);
        // Comes last, so where the two limits conflict the plane wins over the leg length.
        rider_foot_plane_constraint(torso, q, down, f->pos, f->vel);
    }
}
