// Seeding a track's lines: riders without a personality ride laps steered
// along the timing gates through the player's control setters, the learning
// turns their laps into recordings, and every skill's lines file is written.
// Everything runs on the fixed step, so the files come out the same each run.
#include <math.h>
#include <stdio.h>

#include "autopilot/autopilot_private.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "terrain/track.h"

namespace
{

const int kStuckTicks = 30 * 128;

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

// Aim point: the next gate's centre, moving on toward the gate after it as
// the rider closes in, so the turn starts before the gate.
void aim_point(const rider *r, float out[2])
{
    const checkpoint *a = gate_checkpoint(r->gates_passed);
    const checkpoint *b = gate_checkpoint(r->gates_passed + 1);
    float p[3];
    ap_frame_pos(r, p);
    float d = hypotf(a->post_a[0] - p[0], a->post_a[2] - p[2]);
    float w = ap_clamp((30 - d) / 60, 0, 0.5f);
    out[0] = a->post_a[0] + (b->post_a[0] - a->post_a[0]) * w;
    out[1] = a->post_a[2] + (b->post_a[2] - a->post_a[2]) * w;
}

// One tick of the course-following input.
void steer_input(rider *r, float cruise)
{
    float p[3], v[3], fwd[3], aim[2];
    ap_frame_pos(r, p);
    ap_frame_vel(r, v);
    ap_frame_axis(r, 0, 0, -1, fwd);
    aim_point(r, aim);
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
    rider_set_steer(r, ap_clamp(-roll / ((float)M_PI / 4), -1, 1));
    float target = cruise * ap_clamp(1.2f - fabsf(err), 0.35f, 1);
    float e = speed - target;
    rider_set_throttle(r, e < 0 ? ap_clamp(-e / 4, 0, 1) : 0);
    rider_set_front_brake(r, e > 4 ? ap_clamp((e - 4) / 8, 0, 1) : 0);
    rider_set_rear_brake(r, e > 2 ? ap_clamp((e - 2) / 8, 0, 1) : 0);
    rider_set_clutch(r, 1);
    rider_set_dab(r, speed < 8 ? 1 : 0);
}

// Rides laps laps at cruise ft/s; 1 when they were completed.
int ride_laps(rider *r, int laps, float cruise)
{
    const track_state *tr = &current_track;
    // Two gates past the last lap line: a segment is judged two gates on.
    int goal = tr->first_lap_count + (laps - 1) * tr->normal_lap_count + 2;
    int last_gate = 0, last_tick = sim_state.tick;
    long limit = (long)laps * 600 * 128;
    for (long n = 0; n < limit && r->gates_passed < goal; n++) {
        steer_input(r, cruise);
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
    autopilot_hook = autopilot_hooks{};
    // Wheels dig the ground; seeding rides the track as loaded, so the same
    // track always gives the same lines.
    int locked = current_terrain->deformation_locked;
    current_terrain->deformation_locked = 1;
    int done = 0;
    for (int k = 0; k < riders; k++) {
        rider *r = rider_create(bike, 0, "1", nullptr, nullptr, nullptr, nullptr);
        rider_set_arcade(r, 1);
        rider_set_auto_shift(r, 1);
        const start_gate *g = &tr->start_gates[k % tr->start_gate_count];
        sim_state.tick = 0;
        sim_state.gate_drop_tick = 0;
        place(r, g->x, g->z, g->angle);
        done += ride_laps(r, laps, 36.0f + 6.0f * (float)(k % 4));
        rider_free(r);
    }
    autopilot_hook = race_hooks;
    current_terrain->deformation_locked = locked;
    int written = 0;
    for (int s = 0; s < AUTOPILOT_SKILLS; s++) {
        char path[1100];
        int n = snprintf(path, sizeof path, "%s/%s", out_dir, lines_skill_file(s));
        if (n > 0 && n < (int)sizeof path)
            written += lines_write_file(path);
    }
    return done > 0 && written == AUTOPILOT_SKILLS;
}
