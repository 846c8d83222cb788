// Seeding a track's lines: riders without a personality ride laps steered
// along the timing gates through the player's control setters, the learning
// turns their laps into recordings, and every skill's lines file is written.
// Everything runs on the fixed step, so the files come out the same each run.
#include <math.h>
#include <stdio.h>

#include "autopilot/autopilot_private.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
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
// Riders keep to the middle, the left or the right of the track, in gate
// radii: a field that follows one line rides into itself.
const float kLineOffsets[3] = {0, -0.4f, 0.4f};
// How much slower than the middle start place the outermost one rides to the
// first gate: a full gate that reaches the narrowing track abreast jams
// there, one that arrives middle first files in.
const float kOuterStartSlowdown = 0.3f;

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

// Distance across the track from the first gate's centre to (x, z).
float first_gate_offset(float x, float z)
{
    const checkpoint *c = gate_checkpoint(0);
    float l = hypotf(c->post_b[0], c->post_b[2]);
    if (!(l > 0))
        return 0;
    return fabsf((x - c->post_a[0]) * -c->post_b[2] + (z - c->post_a[2]) * c->post_b[0]) / l;
}

// The first straight's pace of a rider from (x, z): the cruise from the
// middle of the gate, down to (1 - kOuterStartSlowdown) of it from the
// outermost place.
float start_cruise(float cruise, float x, float z)
{
    const track_state *tr = &current_track;
    float widest = 0;
    for (int k = 0; k < tr->start_gate_count; k++)
        widest = fmaxf(widest, first_gate_offset(tr->start_gates[k].x, tr->start_gates[k].z));
    if (!(widest > 0))
        return cruise;
    return cruise * (1 - kOuterStartSlowdown * first_gate_offset(x, z) / widest);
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
void aim_point(const rider *r, const float start[2], float speed, float offset, float out[2])
{
    int g = r->gates_passed;
    const checkpoint *b = gate_checkpoint(g), *c = gate_checkpoint(g + 1);
    float a[2] = {start[0], start[1]}, bp[2], cp[2];
    gate_place(b, g > 0 ? offset : 0, bp);
    gate_place(c, offset, cp);
    if (g > 0) {
        gate_place(gate_checkpoint(g - 1), offset, a);
    } else {
        // The first gate is as wide as the start: each rider keeps to his
        // side of it, so riders from across the gate do not meet at its centre.
        float nx = -b->post_b[2], nz = b->post_b[0];
        float side = m_clampf((a[0] - bp[0]) * nx + (a[1] - bp[1]) * nz, -0.5f * b->radius,
                              0.5f * b->radius);
        bp[0] += nx * side, bp[1] += nz * side;
    }
    float p[3];
    ap_frame_pos(r, p);
    float ab[2] = {bp[0] - a[0], bp[1] - a[1]}, l = hypotf(ab[0], ab[1]);
    float look = m_clampf(speed * 0.75f, 15, 40);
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

// Bumps ahead: how many crests of half a foot to three and a half feet the
// ground has along the 60 ft toward the aim point. Two or more are whoops,
// rollers or a rhythm section, which a rider rolls slowly instead of
// jumping crest to crest; the faces of jumps stand taller and do not count.
int crests_ahead(const float p[3], const float aim[2])
{
    const int n = 21, w = 5;
    float dx = aim[0] - p[0], dz = aim[1] - p[2], l = hypotf(dx, dz);
    if (!(l > 1))
        return 0;
    dx /= l, dz /= l;
    float h[n];
    for (int k = 0; k < n; k++)
        h[k] = terrain_height_at(current_terrain, p[0] + dx * 3 * k, p[2] + dz * 3 * k);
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
void steer_input(rider *r, const float start[2], float cruise, float offset)
{
    float p[3], v[3], fwd[3], aim[2];
    ap_frame_pos(r, p);
    ap_frame_vel(r, v);
    ap_frame_axis(r, 0, 0, -1, fwd);
    aim_point(r, start, hypotf(v[0], v[2]), offset, aim);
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

// Rides until goal gates are passed at cruise ft/s; 1 when they were.
int ride_gates(rider *r, int goal, float cruise, float offset)
{
    float start[2], p0[3];
    ap_frame_pos(r, p0);
    start[0] = p0[0], start[1] = p0[2];
    int last_gate = 0, last_tick = sim_state.tick;
    long limit = (long)goal * 20 * 128;
    float first = start_cruise(cruise, start[0], start[1]);
    for (long n = 0; n < limit && r->gates_passed < goal; n++) {
        steer_input(r, start, r->gates_passed < 1 ? first : cruise, offset);
        sim_tick_riders(&r, 1, current_terrain);
        autopilot_learn(r);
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

// One rider without a personality from start gate g; 1 when he passed goal
// gates.
int ride_from(const char *bike, const start_gate *g, int goal, float cruise, float offset)
{
    rider *r = rider_create(bike, 0, "1", nullptr, nullptr, nullptr, nullptr);
    if (!r)
        return 0;
    rider_set_arcade(r, 1);
    rider_set_auto_shift(r, 1);
    sim_state.tick = 0;
    sim_state.gate_drop_tick = 0;
    place(r, g->x, g->z, g->angle);
    int done = ride_gates(r, goal, cruise, offset);
    rider_free(r);
    return done;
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
    // The race's standings and finish rule play no part in seeding laps.
    autopilot_hooks race_hooks = autopilot_hook;
    autopilot_set_hooks(nullptr);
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
        int slot = (int)((long)(k % riders) * n / riders) + pass * n / (2 * riders);
        const start_gate *g = &tr->start_gates[slot % n];
        seeded[slot % n] = 1;
        done += ride_from(bike, g, goal, kCruise - 2.0f * (float)pass, kLineOffsets[k % 3]);
    }
    // Each start place no lap rider started from gets a line of its own to
    // the second gate: a robot joining a line that starts beside it would
    // turn back into the field to reach that line's start.
    for (int slot = 0; slot < tr->start_gate_count; slot++)
        if (!seeded[slot])
            ride_from(bike, &tr->start_gates[slot], 2, kCruise, 0);
    autopilot_set_hooks(&race_hooks);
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
