// The rider's ground contacts, the start of a crash and the soft tether.
#include <math.h>

#include "sim/contact_private.h"
#include "sim/sim.h"

namespace {

int part_ground(shape *s, dBodyID body, const terrain *t) {
    if (!s) return 0;
    float pos[3], rot[9];
    contact_body_frame(body, pos, rot);
    return contact_shape_terrain(s, body, pos, rot, t);
}

}  // namespace

void rider_crash_start(rider *r) {
    dJointAttach(r->rider_joints[RIDER_MOUNT], nullptr, nullptr);
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    for (int i = 0; i < 2; i++) body_pos(torso, r->free_feet[i].pos);
    if (sim_hook.foot_targets)
        sim_hook.foot_targets(r, r->free_feet[0].pos, r->free_feet[1].pos);
    for (int i = 0; i < 2; i++) {
        const float *p = r->free_feet[i].pos;
        dVector3 v;
        dBodyGetPointVel(torso, p[0], p[1], p[2], v);
        v3_from(r->free_feet[i].vel, v);
    }
    r->crash_timer = RIDER_CRASH_TICKS;
}

int rider_collide_terrain(rider *r, const terrain *t) {
    if (!t->heights) return 0;
    float scale = 1;
    if (r->rider_options & RIDER_OPT_ARCADE)
        scale = 1 - 0.375f * fminf(1, 4 * fabsf(bike_roll_angle(r->rider_bodies[RIDER_FRAME])) /
                                          (float)M_PI);
    int any = contact_wheel_terrain(t, &r->front_contact, scale);
    any |= contact_wheel_terrain(t, &r->rear_contact, scale);
    rider_assets *a = &r->assets;
    dBodyID *b = r->rider_bodies;
    any |= part_ground(a->frame_shape, b[RIDER_FRAME], t);
    int other = part_ground(a->fork_upper_shape, b[RIDER_STEERING], t);
    other |= part_ground(a->fork_lower_shape, b[RIDER_FORK_LOWER], t);
    other |= part_ground(a->swingarm_shape, b[RIDER_SWINGARM], t);
    if (part_ground(a->rider_shape, b[RIDER_TORSO], t)) {
        other = 1;
        float up[3], v[3];
        body_to_world(b[RIDER_TORSO], 0, 1, 0, up);
        body_vel(b[RIDER_TORSO], v);
        if (up[1] < 0 && v3_len2(v) > 25 && r->crash_timer < 1 && r->rider_contact_timer >= 0)
            rider_crash_start(r);
    }
    if (other && r->run_spoiled == 0) r->run_spoiled = 1;
    return any | other;
}

void contact_tether(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length) {
    float wa[3], wb[3], d[3];
    body_point_world(a, pa[0], pa[1], pa[2], wa);
    body_point_world(b, pb[0], pb[1], pb[2], wb);
    v3_sub(d, wb, wa);
    float d2 = v3_len2(d);
    if (d2 <= length * length) return;
    // The normal is the offset itself: its length carries the distance.
    contact_make(CONTACT_MODE_SOFT, 0, 5000, 500, wa, d, sqrtf(d2) - length, nullptr, a, b);
}
