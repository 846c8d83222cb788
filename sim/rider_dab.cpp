// The dab: a foot put down pushes a slow or leaning bike upright and, with
// auto_dab, pivots a stopped bike toward the auto pilot's line.
#include "sim/rider_dab.h"

#include <math.h>

#include "sim/contact_private.h"
#include "sim/rider_step_private.h"
#include "sim/sim.h"
#include "terrain/track.h"


namespace {

// Decides in each step whether a foot may go down and which forces that adds to the bike.
// rider_dab_step works through tests on crash, control, ground, speed and lean, raises the shown
// blend, and then may try the pivot toward the line. A pivot that returns 1 ends the step;
// otherwise the upright push follows, even if the pivot has already run a weaker motor. Apart from
// the blend, the code here changes no rider field and acts through the bodies.
const float kPi = (float)M_PI;

void blend_up(rider *r)
{
    r->controls.dab_blend = fminf(r->controls.dab_blend + 8 * RIDER_STEP, 1);
}

// Lean allowed at squared speed s2 while a foot is down.
float lean_allowance(const rider *r, float s2)
{
    float m = r->setup.max_dab_speed, limit = r->setup.roll_limit_angle, a;
    float slow = RIDER_DAB_SPEED * RIDER_DAB_SPEED;
    if (s2 <= 0)
        a = 0;
    else if (s2 > m * m)
        a = 2 * kPi;
    else if (s2 <= slow) {
        // Rises very steeply: at x = 0.1, 1 - 0.9^32 is already 0.97 of the limit. The cases above
        // guarantee that m is not zero here.
        float x = m_clampf(s2 / (m * m), 0, 1);
        a = (1 - powf(1 - x, 32)) * limit;
    } else {
        a = limit + m_clampf((s2 - slow) / (m * m - slow), 0, 1) * (2 * kPi - limit);
    }
    return a * 1.25f;
}

// Yaw toward the line target; 1 when the dab step ends here.
int pivot_to_line(rider *r, float omega)
{
    if (!(r->rider_options & RIDER_OPT_AUTO_DAB) || r->controls.back_up > 0.125f)
        return 0;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    float p[3], z[3], target[3];
    body_pos(frame, p);
    body_to_world(frame, 0, 0, 1, z);
    float l2 = z[0] * z[0] + z[2] * z[2];
    // When the frame's z axis is this close to vertical, its level part is at most 1/32 long and
    // gives no usable heading.
    if (l2 <= 1.0f / 1024)
        return 0;
    if (!sim_hook.line_target || !sim_hook.line_target(r, target))
        return 0;
    float l = sqrtf(l2), bx = z[0] / l, bz = z[2] / l;
    float dx = target[0] - p[0], dz = target[2] - p[2];
    float along = dx * bx + dz * bz, lateral = dx * bz - dz * bx;
    float v = lateral >= 0 ? -omega : omega, force = 320 * r->total_mass;
    const float up[3] = {0, 1, 0};
    // A target on the frame's -z side has along below zero. At along = -20 a lateral offset of 5
    // or more gets full force; an offset of 2 gets 2/5 of it further down, and the upright push
    // still runs.
    if (along >= 0 || fabsf(lateral) >= -0.25f * along) {
        rider_world_motor(frame, up, v, force);
        const wheel_contact *w[2] = {&r->front_contact, &r->rear_contact};
        for (const wheel_contact *c : w)
            if (c->depth > 0)
                sim_add_force(c->body, 0, 32 * r->total_mass, 0);
        return 1;
    }
    rider_world_motor(frame, up, v, force * fabsf(lateral / (0.25f * along)));
    return 0;
}

// The foot pushes the bike back toward upright.
void upright_push(rider *r, float roll, float s2)
{
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    float w[3], z[3];
    body_avel(frame, w);
    body_to_world(frame, 0, 0, 1, z);
    float wz = v3_dot(w, z), a = fabsf(roll);
    float rate = roll >= 0 ? -kPi / 8 : kPi / 8;
    if ((r->rider_options & RIDER_OPT_AUTO_DAB) && r->rider_contact_timer < 0)
        rate *= 3;
    // The wanted roll rate fades out near upright, and closer in the force does too, so the push
    // eases off as the bike comes up.
    if (a < kPi / 16)
        rate *= a * 16 / kPi;
    float g = rate > 0 && wz < rate ? -400.0f : rate < 0 && wz > rate ? 400.0f : 0.0f;
    if (a < kPi / 32)
        g *= a * 32 / kPi;
    float sigma = rate >= 0 ? -1.0f : 1.0f;
    float j = m_clampf(2 * (sigma * r->controls.steer - 0.5f), 0, 1);
    float k = m_clampf(4 * (a - lean_allowance(r, s2)), 0, 1);
    // Either cause is enough, excess lean k or steering j, and both at 0.5 give 0.75. Within the
    // allowance and with no steering past half, g becomes zero.
    g *= k + j * (1 - k);
    if (g == 0)
        return;
    float up[3], at[3];
    body_to_world(frame, 0, 1, 0, up);
    body_point_world(frame, 0, 4, 0, at);
    float lift[3] = {0, fabsf(g), 0};
    // Within 45 degrees of vertical a full push is 400 sideways with a lift of 50; a bike leaning
    // further gets the full lift and no side force.
    if (up[1] >= 0.707f) {
        lift[1] /= 8;
        sim_add_force_at_pos(frame, lift, at);
        float side[3]; // along the frame's own x axis
        body_to_world(frame, g, 0, 0, side);
        sim_add_force_at_pos(frame, side, at);
    } else {
        sim_add_force_at_pos(frame, lift, at);
    }
}

} // namespace

void rider_dab_step(rider *r)
{
    if (r->crash_timer > 0) {
        blend_up(r);
        return;
    }
    if (r->controls.dab == 0)
        return;
    dBodyID frame = r->rider_bodies[RIDER_FRAME];
    if (r->front_contact.depth <= 0) {
        // With the front wheel off the ground, the torso must be within its rest height plus one
        // of the terrain.
        float c[3], point[3], normal[3], depth;
        body_pos(r->rider_bodies[RIDER_TORSO], c);
        if (!contact_sphere_terrain_depth(current_terrain, c, r->bike.torso_rest[1] + 1, point,
                                          normal, &depth))
            return;
    }
    float v[3];
    body_vel(frame, v);
    float s2 = v3_len2(v), limit = r->setup.max_dab_speed;
    if (r->rider_contact_timer <= -512)
        limit = fmaxf(limit, 75);
    if (s2 > limit * limit)
        return;
    float roll = bike_roll_angle(frame);
    int both = r->front_contact.depth > 0 && r->rear_contact.depth > 0;
    // Above RIDER_DAB_SPEED a foot goes down only with both wheels on the ground and at least
    // 33.75 degrees of lean.
    if (!(s2 <= RIDER_DAB_SPEED * RIDER_DAB_SPEED || (both && fabsf(roll) >= 3 * kPi / 16)))
        return;
    // Raised before the next test, so the foot shows even when arcade mode or a positive contact
    // timer skips the forces.
    blend_up(r);
    if ((r->rider_options & RIDER_OPT_ARCADE) || r->rider_contact_timer > 0)
        return;
    float a = fabsf(roll);
    if (s2 < 25 && a > kPi / 8 && a < 7 * kPi / 20 && current_track.checkpoint_count > 0 &&
        r->gates_passed > 0 && !r->finished) {
        float omega = r->rider_contact_timer < 0 ? kPi : kPi / 2;
        int finished = sim_hook.check_finished && sim_hook.check_finished(r);
        if (!finished && pivot_to_line(r, omega))
            return;
    }
    upright_push(r, roll, s2);
}
