// Seeding a track's lines: riders without a personality ride laps steered
// along the timing gates through the player's control setters, the learning
// turns their laps into recordings, and every skill's lines file is written.
// Everything runs on the fixed step, so the files come out the same each run.
#include <math.h>
#include <stdio.h>

#include "autopilot/autopilot_private.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/starting_gate.h"
#include "terrain/terrain.h"
#include "terrain/track.h"

namespace {

const int kStuckTicks = 30 * 128;
const float kRoughSpeed = 22;  // ft/s over whoops, rollers and rhythm sections
const float kCornerAccel = 16; // ft/s², half a g: the sideways pull the rider allows
// Every rider cruises alike: recordings of one segment then meet in speed
// where they join, and a robot rides close to the learned time whichever it
// picks. Faster seeding lines are ones robots cannot follow as well.
const float kCruise = 40;
// The start straight is ridden nearly flat out, as a rider does to the
// first turn: at the lap's cruise the field would dawdle in the lanes it
// files into, in the way of anyone who holds the throttle from his place.
const float kStartCruise = 60;
// The lap riders ride lanes spread evenly across the track up to this many
// gate radii from the middle, each lane one of them: a field that follows
// one line queues single file and rides into itself.
const float kLaneSpread = 0.5f;
// Start lines: straight ahead for the first kLaunchFt (a robot launches
// without steering), across the first gate kFirstGateShare of the way from
// the start place to the lane, and no farther out than kFirstGateSpread of
// its radius.
const float kLaunchFt = 60, kFirstGateShare = 0.3f, kFirstGateSpread = 0.75f;
// The start places sharing a lane reach it one after another, kStartGap s
// apart, nearest first: the start straight's pace of each is cut to that.
// Riders who meet their lane together ride into each other there.
const float kStartGap = 0.5f;

const checkpoint *gate_checkpoint(int g)
{
    const track_state *tr = &current_track;
    return &tr->checkpoints[tr->laps[ap_gate_wrap(g)] % TRACK_UNCOUNTED_GATE];
}

int place(rider *r, float x, float z, float heading)
{
    float y = terrain_height_at(current_terrain, x, z);
    for (int i = 0; i < 400; i++, y += 0.25f) {
        rider_reset_pose(r);
        rider_rotate(r, 0, 1, 0, heading);
        rider_translate(r, x, y, z);
        if (!rider_collide_terrain(r, current_terrain))
            return 1;
    }
    return 0;
}

// Signed distance across the track from the first gate's centre to (x, z),
// on the side a positive gate offset moves to.
float first_gate_side(float x, float z)
{
    const checkpoint *c = gate_checkpoint(0);
    float l = hypotf(c->post_b[0], c->post_b[2]);
    if (!(l > 0))
        return 0;
    return ((x - c->post_a[0]) * -c->post_b[2] + (z - c->post_a[2]) * c->post_b[0]) / l;
}

// What the start line from one start place rides to: its lane (in gate
// radii across the track at the second gate) and the share of the cruise
// it rides there at. The row is shared out among the lanes from one side
// to the other, so no two start lines cross.
struct start_plan {
    float lane, pace;
    float straight; // ft ridden straight on from the start place
};

int lane_of(int slot, int lanes, float lo, float hi)
{
    const start_gate *g = &current_track.start_gates[slot];
    float u = hi > lo ? (first_gate_side(g->x, g->z) - lo) / (hi - lo) : 0.5f;
    return lanes > 1 ? (int)lroundf(u * (float)(lanes - 1)) : 0;
}

float lane_offset(int lane, int lanes)
{
    return lanes > 1 ? kLaneSpread * (2 * (float)lane / (float)(lanes - 1) - 1) : 0;
}

// How far the start place slot lies across the track from the end of its
// start line, at the second gate's lane.
float lane_distance(int slot, int lanes, float lo, float hi)
{
    const start_gate *g = &current_track.start_gates[slot];
    float end = lane_offset(lane_of(slot, lanes, lo, hi), lanes) * gate_checkpoint(1)->radius;
    return fabsf(first_gate_side(g->x, g->z) - end);
}

start_plan plan_start(int slot, int lanes)
{
    const track_state *tr = &current_track;
    float lo = 1e30f, hi = -1e30f;
    for (int k = 0; k < tr->start_gate_count; k++) {
        float u = first_gate_side(tr->start_gates[k].x, tr->start_gates[k].z);
        lo = fminf(lo, u), hi = fmaxf(hi, u);
    }
    int lane = lane_of(slot, lanes, lo, hi);
    float d = lane_distance(slot, lanes, lo, hi);
    // Places of the same lane nearer to it go first (the lower slot on a tie).
    int rank = 0;
    for (int k = 0; k < tr->start_gate_count; k++) {
        if (k == slot || lane_of(k, lanes, lo, hi) != lane)
            continue;
        float e = lane_distance(k, lanes, lo, hi);
        rank += e < d || (e == d && k < slot);
    }
    const start_gate *g = &tr->start_gates[slot];
    const checkpoint *c = gate_checkpoint(1);
    float way = hypotf(c->post_a[0] - g->x, c->post_a[2] - g->z);
    float pace = way > 1 ? 1 / (1 + (float)rank * kStartGap * kStartCruise / way) : 1;
    return {lane_offset(lane, lanes), pace, kLaunchFt};
}

// A gate's centre moved across the track by offset times its radius.
void gate_place(const checkpoint *c, float offset, float out[2])
{
    float l = hypotf(c->post_b[0], c->post_b[2]);
    float nx = l > 0 ? -c->post_b[2] / l : 0, nz = l > 0 ? c->post_b[0] / l : 0;
    out[0] = c->post_a[0] + nx * offset * c->radius;
    out[1] = c->post_a[2] + nz * offset * c->radius;
}

// Aim point: a look-ahead point on the line through the gates (their centres
// moved by offset), from the start (or the last gate) to the next gate and on
// to the one after, so the rider converges on the line instead of swerving
// from gate to gate.
void aim_point(const rider *r, const float start[2], float speed, const start_plan *plan,
               float out[2])
{
    float offset = plan->lane;
    int g = r->gates_passed;
    const checkpoint *b = gate_checkpoint(g), *c = gate_checkpoint(g + 1);
    float a[2] = {start[0], start[1]}, bp[2], cp[2];
    gate_place(b, g > 0 ? offset : 0, bp);
    gate_place(c, offset, cp);
    float p[3];
    ap_frame_pos(r, p);
    float look = m_clampf(speed * 0.75f, 15, 40);
    if (g > 0) {
        gate_place(gate_checkpoint(g - 1), offset, a);
    } else {
        // Straight on from the start place, then across the first gate part
        // of the way to the lane at the next, so the row closes up gently.
        float l0 = hypotf(b->post_b[0], b->post_b[2]);
        float dx = l0 > 0 ? b->post_b[0] / l0 : 0, dz = l0 > 0 ? b->post_b[2] / l0 : 0;
        float along = (p[0] - a[0]) * dx + (p[2] - a[1]) * dz;
        if (along + look < plan->straight) {
            out[0] = a[0] + dx * (along + look), out[1] = a[1] + dz * (along + look);
            return;
        }
        float y0 = first_gate_side(a[0], a[1]);
        float side = y0 + (offset * c->radius - y0) * kFirstGateShare;
        side = m_clampf(side, -kFirstGateSpread * b->radius, kFirstGateSpread * b->radius);
        bp[0] += -dz * side, bp[1] += dx * side;
        a[0] += dx * plan->straight, a[1] += dz * plan->straight;
    }
    float ab[2] = {bp[0] - a[0], bp[1] - a[1]}, l = hypotf(ab[0], ab[1]);
    if (!(l > 1)) {
        out[0] = bp[0], out[1] = bp[1];
        return;
    }
    ab[0] /= l, ab[1] /= l;
    float t = m_clampf((p[0] - a[0]) * ab[0] + (p[2] - a[1]) * ab[1], 0, l);
    if (t + look <= l) {
        out[0] = a[0] + ab[0] * (t + look), out[1] = a[1] + ab[1] * (t + look);
        return;
    }
    float bc[2] = {cp[0] - bp[0], cp[1] - bp[1]};
    float m = hypotf(bc[0], bc[1]), k = m > 1 ? fminf(t + look - l, m) / m : 0;
    out[0] = bp[0] + bc[0] * k, out[1] = bp[1] + bc[1] * k;
}

// Bumps about the rider: how many crests of half a foot to three and a half
// feet the ground has from 30 ft behind him to 60 ft on toward the aim
// point. Two or more are whoops, rollers or a rhythm section, which a rider
// rolls slowly instead of jumping crest to crest; the faces of jumps stand
// taller and do not count. The crests behind keep him slow over the last
// bump: with only that one ahead he would speed up onto it and jump it.
int crests_ahead(const float p[3], const float aim[2])
{
    const int n = 31, behind = 10, w = 5;
    float dx = aim[0] - p[0], dz = aim[1] - p[2], l = hypotf(dx, dz);
    if (!(l > 1))
        return 0;
    dx /= l, dz /= l;
    float h[n];
    for (int k = 0; k < n; k++) {
        float t = 3.0f * (float)(k - behind);
        h[k] = terrain_height_at(current_terrain, p[0] + dx * t, p[2] + dz * t);
    }
    int crests = 0;
    for (int k = 1; k < n - 1; k++) {
        if (!(h[k] >= h[k - 1] && h[k] > h[k + 1]))
            continue;
        float lo_a = h[k], lo_b = h[k];
        for (int j = k - 1; j >= 0 && j >= k - w; j--)
            lo_a = fminf(lo_a, h[j]);
        for (int j = k + 1; j < n && j <= k + w; j++)
            lo_b = fminf(lo_b, h[j]);
        float rise = h[k] - fmaxf(lo_a, lo_b), tall = h[k] - fminf(lo_a, lo_b);
        crests += rise > 0.5f && tall < 3.5f;
    }
    return crests;
}

// One tick of the course-following input.
void steer_input(rider *r, const float start[2], float cruise, const start_plan *plan)
{
    float p[3], v[3], fwd[3], aim[2];
    ap_frame_pos(r, p);
    ap_frame_vel(r, v);
    ap_frame_axis(r, 0, 0, -1, fwd);
    aim_point(r, start, hypotf(v[0], v[2]), plan, aim);
    float dx = aim[0] - p[0], dz = aim[1] - p[2];
    float heading = atan2f(fwd[0], fwd[2]), want = atan2f(dx, dz);
    float err = want - heading;
    while (err > (float)M_PI)
        err -= 2 * (float)M_PI;
    while (err < -(float)M_PI)
        err += 2 * (float)M_PI;
    float speed = hypotf(v[0], v[2]);
    float dist = fmaxf(hypotf(dx, dz), 10);
    float curvature = 2 * sinf(err) / dist;
    float roll = atanf(speed * speed * curvature / 32);
    rider_set_steer(r, m_clampf(-roll / ((float)M_PI / 4), -1, 1));
    float target = cruise * m_clampf(1.2f - fabsf(err), 0.5f, 1);
    // A line through a turn that a leaning rider can follow, not one that
    // only the arcade roll motor holds up.
    target = fminf(target, sqrtf(kCornerAccel / fmaxf(fabsf(curvature), 1e-3f)));
    if (crests_ahead(p, aim) >= 2)
        target = fminf(target, kRoughSpeed);
    float e = speed - target;
    rider_set_throttle(r, e < 0 ? m_clampf(-e / 4, 0, 1) : 0);
    rider_set_front_brake(r, e > 4 ? m_clampf((e - 4) / 8, 0, 1) : 0);
    rider_set_rear_brake(r, e > 2 ? m_clampf((e - 2) / 8, 0, 1) : 0);
    rider_set_clutch(r, 1);
    rider_set_dab(r, speed < 8 ? 1 : 0);
}

// Rides until goal gates are passed at cruise ft/s (the start straight
// faster in proportion, at the plan's pace, up to the second gate); 1 when
// they were.
int ride_gates(rider *r, int goal, float cruise, start_plan plan)
{
    float start[2], p0[3];
    ap_frame_pos(r, p0);
    start[0] = p0[0], start[1] = p0[2];
    int last_gate = 0, last_tick = sim_state.tick;
    long limit = (long)goal * 20 * 128;
    for (long n = 0; n < limit && r->gates_passed < goal; n++) {
        steer_input(r, start,
                    r->gates_passed < 2 ? kStartCruise * cruise / kCruise * plan.pace : cruise,
                    &plan);
        sim_tick_riders(&r, 1, current_terrain);
        ap_learn(r, 0); // the race's standings and finish rule play no part
        if (r->gates_passed != last_gate) {
            last_gate = r->gates_passed;
            last_tick = sim_state.tick;
        } else if (sim_state.tick - last_tick > kStuckTicks) {
            // Put the rider back at the last gate, facing the next one; the
            // segment in hand is spoiled and not learned.
            const checkpoint *a =
                gate_checkpoint(r->gates_passed - 1 < 0 ? 0 : r->gates_passed - 1);
            const checkpoint *b = gate_checkpoint(r->gates_passed);
            int gp = r->gates_passed, kept = r->gate_ticks.count;
            place(r, a->post_a[0], a->post_a[2],
                  atan2f(-(b->post_a[0] - a->post_a[0]), -(b->post_a[2] - a->post_a[2])));
            r->gate_ticks.count = kept; // the pose reset keeps the storage
            r->gates_passed = gp;
            r->run_spoiled = 1;
            last_tick = sim_state.tick;
        }
    }
    return r->gates_passed >= goal;
}

// One rider without a personality from start place slot, the start line
// planned for lanes lap riders; 1 when he passed goal
// gates.
int ride_from(const char *bike, int slot, int goal, float cruise, int lanes)
{
    const start_gate *g = &current_track.start_gates[slot];
    rider *r = rider_create(bike, 0, "1", nullptr, nullptr, nullptr, nullptr);
    if (!r)
        return 0;
    rider_set_arcade(r, 1);
    rider_set_auto_shift(r, 1);
    sim_set_tick(0);
    starting_gate_set_drop(0);
    place(r, g->x, g->z, g->angle);
    int done = ride_gates(r, goal, cruise, plan_start(slot, lanes));
    rider_free(r);
    return done;
}

// The gates of the start straight (those the first lap has before the lap's
// own), at least two.
int start_gates(void)
{
    const track_state *tr = &current_track;
    int n = tr->first_lap_count - tr->normal_lap_count;
    return n > 2 ? n : 2;
}

int all_segments_learned(void)
{
    for (int m = 0; m < line_library_segments(); m++) {
        int n = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            n += line_segment_slots(m)[j].count > 0;
        if (n == 0)
            return 0;
    }
    return 1;
}

} // namespace

int autopilot_seed_lines(const char *out_dir, const char *bike, int laps, int riders)
{
    const track_state *tr = &current_track;
    if (!tr->loaded || tr->checkpoint_count <= 0 || tr->start_gate_count <= 0 || laps < 1)
        return 0;
    if (line_library_segments() <= 0 &&
        !line_library_alloc(tr->first_lap_counted + tr->normal_lap_counted))
        return 0;
    line_library_empty();
    if (!sim_state.open && !sim_open())
        return 0;
    // Wheels dig the ground; seeding rides the track as loaded, so the same
    // track always gives the same lines.
    int locked = current_terrain->deformation_locked;
    current_terrain->deformation_locked = 1;
    // Two gates past the last lap line: a segment is judged two gates on.
    int goal = tr->first_lap_count + (laps - 1) * tr->normal_lap_count + 2;
    int done = 0;
    unsigned char seeded[TRACK_SLOTS] = {};
    // A fall or a put-back spoils the segment in hand, so riders go on past
    // the asked number until every segment has a line.
    for (int k = 0; k < riders || (k < 4 * riders && !all_segments_learned()); k++) {
        // Spread over the gate, so every part of it has a line to start on,
        // and over the track. Riders past the asked number start between the
        // others and ride a little slower each round.
        int pass = k / riders, n = tr->start_gate_count;
        int slot = ((int)((long)(k % riders) * (n - 1) / (riders > 1 ? riders - 1 : 1)) +
                    pass * n / (2 * riders)) %
                   n;
        seeded[slot] = 1;
        done += ride_from(bike, slot, goal, kCruise - 2.0f * (float)pass, riders);
    }
    // Each start place no lap rider started from gets a line of its own to
    // the second gate, ending in its lane: a robot joining a line that
    // starts beside it would turn back into the field to reach that line's
    // start. A segment is learned once the gate after its end is passed, so
    // the rider goes one gate on; stopping at the second gate would leave
    // only the line to the first, and from its end a robot would cut across
    // the field to whichever lap rider's line it picked.
    for (int slot = 0; slot < tr->start_gate_count; slot++)
        if (!seeded[slot])
            ride_from(bike, slot, start_gates() + 1, kCruise, riders);
    current_terrain->deformation_locked = locked;
    int written = 0;
    for (int s = 0; s < AUTOPILOT_SKILLS; s++) {
        char path[1100];
        int n = snprintf(path, sizeof path, "%s/%s", out_dir, lines_skill_file(s));
        if (n > 0 && n < (int)sizeof path)
            written += lines_write_file(path);
    }
    return done > 0 && written == AUTOPILOT_SKILLS && all_segments_learned();
}
