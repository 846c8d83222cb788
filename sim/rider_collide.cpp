// The rider's ground contacts, the start of a crash and the soft tether.
#include <math.h>

#include "sim/contact_private.h"
#include "sim/sim.h"

namespace {

// A part without a shape counts as no contact. Otherwise the body's current position and rotation
// place the shape against the terrain.
int part_ground(shape *s, dBodyID body, const terrain *t)
{
    if (!s)
        return 0;
    float pos[3], rot[9];
    contact_body_frame(body, pos, rot);
    return contact_shape_terrain(s, body, pos, rot, t);
}

} // namespace

// Throws the rider off: the mount joint is released, the feet get a starting position and
// velocity, and the timer starts. The timer also blocks a second start, because the callers here
// require it to be below 1.
void rider_crash_start(rider *r)
{
    dJointAttach(r->rider_joints[RIDER_MOUNT], nullptr, nullptr);
    dBodyID torso = r->rider_bodies[RIDER_TORSO];
    // Both feet start at the torso, which gives them a valid position when no foot_targets hook is
    // set.
    for (int i = 0; i < 2; i++)
        body_pos(torso, r->free_feet[i].pos);
    if (sim_hook.foot_targets)
        sim_hook.foot_targets(r, r->free_feet[0].pos, r->free_feet[1].pos);
    for (int i = 0; i < 2; i++) {
        const float *p = r->free_feet[i].pos;
        dVector3 v;
        // Each foot takes the torso's velocity at the foot's own position, so a spinning torso
        // flings the feet along with its rotation. The positions must be final before this step.
        dBodyGetPointVel(torso, p[0], p[1], p[2], v);
        v3_from(r->free_feet[i].vel, v);
    }
    r->crash_timer = RIDER_CRASH_TICKS;
}

float rider_arcade_friction_scale(const rider *r)
{
    if (!(r->rider_options & RIDER_OPT_ARCADE))
        return 1;
    // Grip falls linearly with the roll angle up to 45 degrees and then stays level: upright gives
    // 1, 22.5 degrees gives 0.8125, and 45 degrees or more gives 0.625.
    return 1 - 0.375f *
                   fminf(1, 4 * fabsf(bike_roll_angle(r->rider_bodies[RIDER_FRAME])) / (float)M_PI);
}

int rider_collide_terrain(rider *r, const terrain *t)
{
    if (!t->heights)
        return 0;
    float scale = rider_arcade_friction_scale(r);
    int any = contact_wheel_terrain(t, &r->front_contact, scale);
    any |= contact_wheel_terrain(t, &r->rear_contact, scale);
    rider_assets *a = &r->assets;
    dBodyID *b = r->rider_bodies;
    // Frame contact is reported to the caller but kept out of other, so unlike the fork, swingarm
    // and torso it does not spoil the run.
    any |= part_ground(a->frame_shape, b[RIDER_FRAME], t);
    int other = part_ground(a->fork_upper_shape, b[RIDER_STEERING], t);
    other |= part_ground(a->fork_lower_shape, b[RIDER_FORK_LOWER], t);
    other |= part_ground(a->swingarm_shape, b[RIDER_SWINGARM], t);
    if (part_ground(a->rider_shape, b[RIDER_TORSO], t)) {
        other = 1;
        float up[3], v[3];
        body_to_world(b[RIDER_TORSO], 0, 1, 0, up);
        body_vel(b[RIDER_TORSO], v);
        // Touching the ground with the torso is a crash only when the torso's up axis points below
        // the horizon and its speed exceeds 5 (25 is the square). A crash already running or a
        // negative rider_contact_timer prevents it.
        if (up[1] < 0 && v3_len2(v) > 25 && r->crash_timer < 1 && r->rider_contact_timer >= 0)
            rider_crash_start(r);
    }
    // Only a value of 0 is changed, so another value already in run_spoiled survives.
    if (other && r->run_spoiled == 0)
        r->run_spoiled = 1;
    return any | other;
}

void contact_tether(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length)
{
    float wa[3], wb[3], d[3];
    body_point_world(a, pa[0], pa[1], pa[2], wa);
    body_point_world(b, pb[0], pb[1], pb[2], wb);
    v3_sub(d, wb, wa);
    float d2 = v3_len2(d);
    // A slack tether makes no contact. Comparing squares avoids the root, and it also keeps a zero
    // offset from being used as a normal for any length.
    if (d2 <= length * length)
        return;
    // The normal is the offset itself: its length carries the distance.
    contact_make(CONTACT_MODE_SOFT, 0, 5000, 500, wa, d, sqrtf(d2) - length, nullptr, a, b);
}

namespace {

// One of the first rider's parts in a rider against rider test, with the index of the body that
// carries it.
struct part {
    shape *s;
    int body;
    int skip_online; // skipped against network riders' fronts
};

} // namespace

namespace {

void read_part_frames(const rider *r, rider_contact_pose *f)
{
    for (int i = 0; i < RIDER_BODY_COUNT; i++)
        contact_body_frame(r->rider_bodies[i], f->pos[i], f->rot[i]);
}

// Tests a foreign shape against this rider's parts and returns one bit per part touched: 1 frame,
// 2 front wheel, 4 rear wheel, 8 upper fork, 0x10 lower fork, 0x20 swingarm, 0x40 torso. Callers
// test these values directly, so they must change together. skip_front leaves out bits 2, 8 and
// 0x10.
int parts_vs_shape(rider *r, const rider_contact_pose *f, shape *s, dBodyID body,
                   const float pos[3], const float rot[9], int direct_spring, int skip_front)
{
    if (!s)
        return 0;
    rider_assets *a = &r->assets;
    dBodyID *b = r->rider_bodies;
    int bits = 0;
    if (!skip_front && contact_shape_wheel(s, body, pos, rot, &r->front_contact, direct_spring))
        bits |= 2;
    if (contact_shape_wheel(s, body, pos, rot, &r->rear_contact, direct_spring))
        bits |= 4;
    struct {
        shape *mine;
        int index, bit, front;
    } parts[] = {
        {a->frame_shape, RIDER_FRAME, 1, 0},
        {a->fork_upper_shape, RIDER_STEERING, 8, 1},
        {a->fork_lower_shape, RIDER_FORK_LOWER, 0x10, 1},
        {a->swingarm_shape, RIDER_SWINGARM, 0x20, 0},
        {a->rider_shape, RIDER_TORSO, 0x40, 0},
    };
    for (auto &p : parts) {
        if (!p.mine || (p.front && skip_front))
            continue;
        if (contact_shape_shape(p.mine, b[p.index], f->pos[p.index], f->rot[p.index], s, body, pos,
                                rot, direct_spring))
            bits |= p.bit;
    }
    return bits;
}

} // namespace

int rider_parts_vs_shape(rider *r, shape *s, dBodyID body, const float pos[3], const float rot[9],
                         int direct_spring, int skip_front)
{
    if (!s)
        return 0;
    rider_contact_pose f;
    read_part_frames(r, &f);
    return parts_vs_shape(r, &f, s, body, pos, rot, direct_spring, skip_front);
}

int rider_collide_shape(rider *r, shape *s, dBodyID body, const float pos[3], const float rot[9])
{
    int bits = rider_parts_vs_shape(r, s, body, pos, rot, 0, 0);
    if ((bits & 0x40) && r->crash_timer == 0) {
        float v[3], fv[3] = {0, 0, 0};
        body_vel(r->rider_bodies[RIDER_TORSO], v);
        if (body)
            body_vel(body, fv);
        // The speed is relative to the other body; with no body, fv stays zero and the shape
        // counts as standing still. The limit 400 is a square, so the crash needs a speed above
        // 20.
        v3_sub(v, v, fv);
        if (v3_len2(v) > 400 && r->crash_timer < 1 && r->rider_contact_timer >= 0)
            rider_crash_start(r);
    }
    return bits;
}

namespace {

float frame_speed(const rider *r)
{
    float v[3];
    body_vel(r->rider_bodies[RIDER_FRAME], v);
    return v3_len(v);
}

// Settles the effect of a contact between riders. front holds a's front parts that touched, hits
// holds b's touched parts, both with the same bit values. A timer pushed to -640 blocks the crash
// tests, which need at least 0.
void after_rider_contact(rider *a, rider *b, int front, int hits)
{
    float sa = frame_speed(a), sb = frame_speed(b);
    float &ta = a->rider_contact_timer, &tb = b->rider_contact_timer;
    // A shared bit means front wheel and front wheel, or lower fork and lower fork, both took
    // part, so both riders are treated alike.
    if (front & hits) {
        if (sa >= RIDER_SLOW_SPEED)
            ta = fmaxf(ta, 192);
        if (sb >= RIDER_SLOW_SPEED)
            tb = fmaxf(tb, 192);
    } else if (front) {
        // Here a ran into b with its front. Above the slow speed a's timer is raised to at least
        // 256, while b's is lowered only if it was already negative.
        if (sa >= RIDER_SLOW_SPEED)
            ta = fmaxf(ta, 256);
        if (tb < 0)
            tb = fminf(tb, -640);
    } else if (hits & 0x12) {
        if (sb >= RIDER_SLOW_SPEED)
            tb = fmaxf(tb, 256);
        if (ta < 0)
            ta = fminf(ta, -640);
    }
    // The stamp makes rider_collide_rider_posed use the direct spring for further pairs with
    // either rider in the same tick.
    a->last_rider_hit_tick = b->last_rider_hit_tick = sim_state.tick;
    for (int i = 0; i < 4; i++)
        a->followed_ids[i] = b->followed_ids[i] = 0;
}

} // namespace

// Gives the radius of a sphere around the frame's position that takes in each body's distance plus
// its size. Missing shapes add no size, but wheels still count with ring plus tyre radius.
float rider_reach(const rider *r, float frame[3])
{
    const rider_assets *s = &r->assets;
    // The order here must match the body indices, since the loop uses one index for both shapes
    // and bodies.
    const shape *shapes[RIDER_BODY_COUNT] = {
        s->frame_shape,      s->front_wheel_shape, s->rear_wheel_shape, s->fork_upper_shape,
        s->fork_lower_shape, s->swingarm_shape,    s->rider_shape};
    body_pos(r->rider_bodies[RIDER_FRAME], frame);
    float reach = 0;
    for (int i = 0; i < RIDER_BODY_COUNT; i++) {
        float p[3], d[3];
        float size = shapes[i] ? shapes[i]->bound_radius : 0;
        if (i == RIDER_FRONT_WHEEL)
            size = fmaxf(size, r->front_contact.ring_radius + r->front_contact.tyre_radius);
        if (i == RIDER_REAR_WHEEL)
            size = fmaxf(size, r->rear_contact.ring_radius + r->rear_contact.tyre_radius);
        body_pos(r->rider_bodies[i], p);
        v3_sub(d, p, frame);
        reach = fmaxf(reach, v3_len(d) + size);
    }
    return reach;
}

// Cheap test first: full poses are read only when the two reach spheres overlap.
int rider_collide_rider(rider *a, rider *b, int online)
{
    float fa[3], fb[3];
    float ra = rider_reach(a, fa), rb = rider_reach(b, fb);
    if (!rider_reach_overlap(fa, ra, fb, rb))
        return 0;
    return rider_collide_rider_near(a, b, online);
}

// A pose is a snapshot. One read can serve several pair tests, as long as the bodies have not
// moved since.
void rider_read_contact_pose(const rider *r, rider_contact_pose *p)
{
    p->reach = rider_reach(r, p->frame);
    read_part_frames(r, p);
}

int rider_collide_rider_near(rider *a, rider *b, int online)
{
    rider_contact_pose pa, pb;
    rider_read_contact_pose(a, &pa);
    rider_read_contact_pose(b, &pb);
    return rider_collide_rider_posed(a, &pa, b, &pb, online);
}

int rider_collide_rider_posed(rider *a, const rider_contact_pose *pa, rider *b,
                              const rider_contact_pose *pb, int online)
{
    int tick = sim_state.tick;
    if (tick < a->contacts_off_until_tick || tick < b->contacts_off_until_tick)
        return 0;
    int direct = a->last_rider_hit_tick == tick || b->last_rider_hit_tick == tick;
    rider_assets *s = &a->assets;
    part parts[] = {
        {s->front_wheel_shape, RIDER_FRONT_WHEEL, 0},
        {s->rear_wheel_shape, RIDER_REAR_WHEEL, 1},
        {s->frame_shape, RIDER_FRAME, 1},
        {s->fork_upper_shape, RIDER_STEERING, 0},
        {s->fork_lower_shape, RIDER_FORK_LOWER, 0},
        {s->swingarm_shape, RIDER_SWINGARM, 1},
        {s->rider_shape, RIDER_TORSO, 1},
    };
    int hits = 0, front = 0;
    for (auto &p : parts) {
        if (!p.s ||
            !rider_reach_may_touch(pb->frame, pb->reach, pa->pos[p.body], p.s->bound_radius))
            continue;
        dBodyID body = a->rider_bodies[p.body];
        // Online, a's parts marked skip_online are not tested against b's front parts, while a's
        // own front parts still are.
        int bits = parts_vs_shape(b, pb, p.s, body, pa->pos[p.body], pa->rot[p.body], direct,
                                  p.skip_online && online);
        if (bits && p.body == RIDER_FRONT_WHEEL)
            front = 2;
        if (bits && p.body == RIDER_FORK_LOWER)
            front |= 0x10;
        hits |= bits;
    }
    if (hits)
        after_rider_contact(a, b, front, hits);
    return hits;
}
