// Driving pieces on a rider held still in the air: the launch, speed
// control, riders ahead, the turn radius and the progress along a line.
#include "autopilot/autopilot_private.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "tests/autopilot/ap_fixture.h"

namespace {

struct Drive : ::testing::Test {
    rider *r = nullptr, *o = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        r = rider_create("kx125", 0, "1", nullptr, nullptr, nullptr, nullptr);
        o = rider_create("kx125", 1, "2", nullptr, nullptr, nullptr, nullptr);
        move(r, 0, 0, 0, 0, -30);
        sim_state.tick = 0;
        sim_state.gate_drop_tick = 0;
    }
    void TearDown() override
    {
        rider_free(r);
        rider_free(o);
        sim_close();
    }
    // Frame at (x, 10, z) moving (vx, 0, vz).
    static void move(rider *w, float x, float z, float vx, float vy, float vz)
    {
        const dReal *p = dBodyGetPosition(w->rider_bodies[RIDER_FRAME]);
        rider_translate(w, x - (float)p[0], 10 - (float)p[1], z - (float)p[2]);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetLinearVel(w->rider_bodies[i], vx, vy, vz);
    }
    // The robot r follows line from sample h in pilot state ps.
    void follow(const std::vector<line_sample> &line, int h, int ps)
    {
        r->followed_recording.count = 0;
        for (const line_sample &s : line)
            util_array_append(&r->followed_recording, &s);
        r->personality_index = 2;
        r->horizon_index = h;
        r->pilot_state = ps;
    }
};

const float kStraight[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // travelling -z

} // namespace

TEST_F(Drive, LaunchEngagesTheClutchAndLiftsTheFootOverAQuarterSecond)
{
    struct row {
        float t, clutch, dab;
        int auto_shift;
    } rows[] = {{0, 0, 1, 0},
                {0.1f, 0.4f, 0.6f, 0},
                {0.1875f, 0.75f, 0.25f, 1},
                {0.25f, 1, 0, 1},
                {1, 1, 0, 1}};
    for (const row &w : rows) {
        autopilot_start_gate(r, w.t);
        EXPECT_NEAR(r->controls.clutch, w.clutch, 1e-5) << w.t;
        EXPECT_NEAR(r->controls.dab, w.dab, 1e-5) << w.t;
        EXPECT_EQ(r->controls.throttle, 1);
        EXPECT_EQ((r->rider_options & RIDER_OPT_AUTO_SHIFT) != 0, w.auto_shift) << w.t;
        if (!w.auto_shift) {
            EXPECT_EQ(r->controls.gear, 1);
        }
    }
}

TEST_F(Drive, SpeedControlOnTheGround)
{
    r->rear_contact.depth = 0.1f;
    r->controls.gear = 2;
    struct row {
        float v, target, throttle, brake;
    } rows[] = {{20, 30, 1, 0}, {29.5f, 30, 0.5f, 0}, {30.25f, 30, 0, 0.25f}, {40, 30, 0, 1}};
    for (const row &w : rows) {
        autopilot_speed_control(r, w.v, w.target);
        EXPECT_NEAR(r->controls.throttle, w.throttle, 1e-5) << w.v;
        EXPECT_NEAR(r->controls.front_brake, w.brake, 1e-5) << w.v;
        EXPECT_NEAR(r->controls.rear_brake, w.brake, 1e-5) << w.v;
        EXPECT_EQ(r->controls.clutch, 1);
    }
}

TEST_F(Drive, RidersAheadCapTheTargetSpeed)
{
    // The other rider ahead, riding on; this one at 30 ft/s.
    struct row {
        float since_drop, ahead, his_speed, expect;
        int ids_cleared;
    } rows[] = {
        {10, 15, 20, 15, 0}, // closer than 20 ft: 3/4 of his speed
        {1, 15, 20, 20, 1},  // in the first 3 s only 12 ft counts: his speed
        {10, 60, 20, 30, 0}, // far enough to close in later
        // 30 ft behind, closing at 2 ft/s: well inside the 0.6 s kept
        // on top of the 20 ft, so his speed.
        {10, 30, 28, 28, 1},
        {10, 45, 28, 30, 0}, // half as far again: clear
    };
    for (const row &w : rows) {
        sim_state.gate_drop_tick = 0;
        sim_state.tick = (int)(w.since_drop * 128);
        move(o, 0, -w.ahead, 0, 0, -w.his_speed);
        r->followed_ids[0] = 7;
        float t = autopilot_avoid_rider(r, 1e6f, kStraight, 30, 30, o);
        EXPECT_NEAR(t, w.expect, 1e-3) << w.since_drop << " " << w.ahead;
        EXPECT_EQ(r->followed_ids[0] == 0, w.ids_cleared);
    }
}

TEST_F(Drive, RiderAheadSlowsARobotHoldingItsSpeedForAJump)
{
    // At 30 ft/s, half a second from a jump: the robot holds its speed for
    // the take-off unless a slow rider is 15 ft ahead on its line.
    struct row {
        float ahead;
        int brakes;
    } rows[] = {{15, 1}, {600, 0}};
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    for (const row &w : rows) {
        move(r, 0, 0, 0, 0, -30);
        move(o, 0, -w.ahead, 0, 0, -10);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 5, 0, -7.5f, 30);
        for (size_t k = 3; k < line.size(); k++)
            line[k].speed = -30;
        follow(line, 1, 0);
        r->pilot_timer = 0;
        r->rear_contact.depth = 0.1f;
        r->controls.gear = 2;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_follow(r);
        EXPECT_EQ(r->controls.front_brake > 0, w.brakes) << w.ahead;
        EXPECT_EQ(r->controls.throttle > 0, !w.brakes) << w.ahead;
    }
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, TurnRadiusSignAndBehind)
{
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], y = (float)p[1], z = (float)p[2];
    float right[3] = {x + 10, y, z - 20}, left[3] = {x - 10, y, z - 20},
          behind[3] = {x - 5, y, z + 5};
    EXPECT_GT(autopilot_turn_radius(r, right, 1e6f, kStraight), 0);
    EXPECT_LT(autopilot_turn_radius(r, left, 1e6f, kStraight), 0);
    EXPECT_EQ(autopilot_turn_radius(r, behind, 1e6f, kStraight), -10);
}

TEST_F(Drive, ProgressAlongTheFollowedLine)
{
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(6, (float)p[0], (float)p[2] + 5, 0, -10, 30);
    for (const line_sample &s : line)
        util_array_append(&r->followed_recording, &s);
    r->horizon_index = 3;
    EXPECT_FLOAT_EQ(autopilot_progress(r), 1.5f);
    float out[3];
    r->personality_index = 2;
    EXPECT_EQ(autopilot_line_target(r, out, 0), 1);
    EXPECT_FLOAT_EQ(out[2], line[3].z);
}

TEST_F(Drive, FootComesDownBelowWalkingPace)
{
    // Riding along a line at a speed, well after the start: the foot is down
    // only where the bike no longer leans, below 7.5 ft/s.
    struct row {
        float speed;
        int dab;
    } rows[] = {{0, 1}, {3, 1}, {7.4f, 1}, {7.6f, 0}, {30, 0}};
    for (const row &w : rows) {
        move(r, 0, 0, 0, 0, -w.speed);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        follow(ap_line(20, (float)p[0], (float)p[2] - 5, 0, -10, 20), 1, 0);
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_follow(r);
        EXPECT_EQ(r->controls.dab, (float)w.dab) << w.speed;
    }
}

TEST_F(Drive, AtWalkingPaceTheBarsTurnTowardTheLine)
{
    // On the ground, well after the start, the line turning off 45 degrees
    // to one side or going straight on: at 2 ft/s the bars turn hard toward
    // it, which takes a hard steer the other way (the steer asks for a lean,
    // and at walking pace the bars turn against it); at 8 ft/s the lean
    // steers, and the bars no longer do.
    struct row {
        float speed, side, low, high;
    } rows[] = {{2, 1, -1, -0.5f},
                {2, -1, 0.5f, 1},
                {2, 0, -0.1f, 0.1f},
                {8, 1, -0.6f, 0.4f},
                {8, -1, -0.4f, 0.6f}};
    for (const row &w : rows) {
        move(r, 0, 0, 0, 0, -w.speed);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        follow(ap_line(20, (float)p[0], (float)p[2] - 5, 7 * w.side, w.side ? -7 : -10, 20), 1, 0);
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        r->front_contact.point_velocity[0] = r->front_contact.point_velocity[1] =
            r->front_contact.point_velocity[2] = 0;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_follow(r);
        EXPECT_GE(r->controls.steer, w.low) << w.speed << " ft/s, side " << w.side;
        EXPECT_LE(r->controls.steer, w.high) << w.speed << " ft/s, side " << w.side;
    }
}

TEST_F(Drive, AtWalkingPaceARiderStoppedAheadWhoIsNotRacingOnIsPassed)
{
    // The line straight on, another rider stopped 4 ft ahead and 1 ft to the
    // right: recovering or parked past the line, the bars turn to pass him on
    // the left (a steer to the right); racing along his line, or rolling at
    // 5 ft/s, he is queued behind and the bars stay with the line.
    struct row {
        int pilot, finished;
        float his_speed, low, high;
    } rows[] = {
        {3, 0, 0, 0.5f, 1}, {0, 1, 0, 0.5f, 1}, {0, 0, 0, -0.1f, 0.1f}, {3, 0, 5, -0.1f, 0.1f}};
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    for (const row &w : rows) {
        move(r, 0, 0, 0, 0, -2);
        move(o, 1, -4, 0, 0, -w.his_speed);
        o->pilot_state = w.pilot;
        o->finished = w.finished;
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        follow(ap_line(20, (float)p[0], (float)p[2] - 5, 0, -10, 20), 1, 0);
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_follow(r);
        SCOPED_TRACE(testing::Message() << "pilot " << w.pilot << ", finished " << w.finished
                                        << ", at " << w.his_speed << " ft/s");
        EXPECT_GE(r->controls.steer, w.low);
        EXPECT_LE(r->controls.steer, w.high);
    }
    o->pilot_state = 0;
    o->finished = 0;
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, AFrontWheelSkiddingTooFastToSteerCutsTheThrottle)
{
    // Short of its line's speed, on the ground: full throttle with a gripping
    // front wheel, none once it skids too fast for the lean steering, which
    // lets go at 4 ft/s.
    struct row {
        float skid, throttle;
    } rows[] = {{0, 1}, {2, 0.5f}, {4, 0}, {8, 0}};
    for (const row &w : rows) {
        move(r, 0, 0, 0, 0, -20);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        follow(ap_line(20, (float)p[0], (float)p[2] - 5, 0, -10, 40), 1, 0);
        r->pilot_timer = 0;
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        r->front_contact.point_velocity[0] = w.skid;
        r->front_contact.point_velocity[1] = r->front_contact.point_velocity[2] = 0;
        r->controls.gear = 2;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_follow(r);
        EXPECT_NEAR(r->controls.throttle, w.throttle, 0.02f) << w.skid;
    }
}

TEST_F(Drive, StuckRobotPressedAgainstAnotherMakesNoProgress)
{
    // Stuck for 2 s, the next sample 5 ft ahead: reached either way, but it
    // counts as progress only when no rider touched this one in the last second.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 5, 0, -10, 30);
    struct row {
        int touched_ago, progress;
    } rows[] = {{10, 0}, {127, 0}, {128, 1}, {-1, 1}};
    for (const row &w : rows) {
        follow(line, 0, 3);
        sim_state.tick = 20 * 128;
        r->tick_of_last_progress = sim_state.tick - 256;
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        autopilot_step(r);
        EXPECT_EQ(r->horizon_index, 1) << w.touched_ago;
        EXPECT_EQ(r->pilot_state, 2) << w.touched_ago;
        EXPECT_EQ(r->tick_of_last_progress == sim_state.tick, w.progress) << w.touched_ago;
    }
}

TEST_F(Drive, ARobotLockedIntoAnotherLetsGoOfHim)
{
    // Stuck and touching another rider: 6 s after its last progress its
    // rider contacts stop for 2 s; sooner, or not touching now, they go on.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 50, 0, -10, 30);
    struct row {
        float since; // s since the last progress
        int touched_ago, off;
    } rows[] = {{5.9f, 0, 0}, {6.1f, 0, 1}, {6.1f, 2, 1}, {6.1f, 3, 0}, {30, 0, 1}, {30, -1, 0}};
    for (const row &w : rows) {
        follow(line, 0, 3);
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick - (int)(w.since * 128);
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        r->contacts_off_until_tick = 0;
        autopilot_step(r);
        EXPECT_EQ(r->contacts_off_until_tick, w.off ? sim_state.tick + 256 : 0)
            << w.since << " s, " << w.touched_ago;
    }
}

TEST_F(Drive, ContactsStayOffWhileTheBikesAreStillInsideEachOther)
{
    // Contacts off until the next tick, another rider's frame d ft away:
    // within 6 ft they stay off, farther they come back as planned; a robot
    // whose contacts are on keeps them on.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    follow(ap_line(20, x, z - 50, 0, -10, 30), 0, 0);
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    struct row {
        float d;
        int off_for, extended;
    } rows[] = {{1, 1, 1}, {5.9f, 1, 1}, {6.1f, 1, 0}, {1, 0, 0}, {1, 100, 0}};
    for (const row &w : rows) {
        sim_state.tick = 100 * 128;
        move(o, x + w.d, z, 0, 0, 0);
        int until = w.off_for ? sim_state.tick + w.off_for : 0;
        r->contacts_off_until_tick = until;
        r->tick_of_last_progress = sim_state.tick;
        autopilot_step(r);
        EXPECT_EQ(r->contacts_off_until_tick, w.extended ? sim_state.tick + 2 : until)
            << w.d << " ft, off for " << w.off_for;
    }
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, TowDrawsARobotAwayFromTheRiderItTouches)
{
    // The line 30 ft ahead; the other rider d ft to the right of the frame.
    // Two bikes side by side touch with their frames 5-6 ft apart.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    const dReal *q = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    line_sample s = {(float)q[0], 0, (float)q[2] - 30, 10, 0};
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    sim_state.tick = 1000;
    struct row {
        float d;
        int touched_ago;
        float vx;
    } rows[] = {{2, -1, 0}, {2, 0, -5},    {2, 2, -5},  {2, 3, 0},
                {6, 0, -5}, {7.9f, 0, -5}, {8.1f, 0, 0}};
    for (const row &w : rows) {
        move(o, x + w.d, z, 0, 0, 0);
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        float v[3];
        ap_tow_velocity(r, &s, v);
        EXPECT_NEAR(v[0], w.vx, 1e-3) << w.d << " ft, " << w.touched_ago;
        EXPECT_NEAR(v[2], -5, 1e-3) << w.d << " ft, " << w.touched_ago;
    }
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, RidingBackAtWalkingPaceTheBarsTurnTowardTheLine)
{
    // Stuck, on the ground with the foot down, the line 45 degrees off to one
    // side. At 12 ft/s the lean steers: upright, the robot asks to lean
    // toward the line; leaning toward it past the lean the slow drive allows,
    // it asks to stand up. At 2 ft/s no lean turns the bike, and asking to
    // lean toward the line would turn the bars away from it: the bars turn
    // toward the line, a steer the other way.
    struct row {
        float speed, lean, side, low, high;
    } rows[] = {{2, 0, 1, -1, -0.5f},   {2, 0, -1, 0.5f, 1},      {12, 0, 1, 0.5f, 1},
                {12, 0, -1, -1, -0.5f}, {12, 0.4f, 1, -1, -0.5f}, {12, 0.4f, -1, 0.5f, 1}};
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    for (const row &w : rows) {
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, -w.lean * w.side);
        dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
        move(r, x, z, 0, 0, -w.speed);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetAngularVel(r->rider_bodies[i], 0, 0, 0);
        follow(ap_line(20, x + 7 * w.side, z - 7, 7 * w.side, -7, 20), 0, 3);
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick - 128;
        autopilot_step(r);
        SCOPED_TRACE(testing::Message()
                     << w.speed << " ft/s, lean " << w.lean << ", side " << w.side);
        EXPECT_EQ(r->pilot_state, 3);
        EXPECT_GE(r->controls.steer, w.low);
        EXPECT_LE(r->controls.steer, w.high);
    }
}

TEST_F(Drive, AFinishedRobotThatStopsShortOfItsLineParks)
{
    // 4 s without progress, the line 100 ft on: a racing robot goes into the
    // stuck recovery, a finished one parks (its line is gone) instead.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 100, 0, -10, 30);
    for (int finished = 0; finished < 2; finished++) {
        follow(line, 0, 0);
        r->finished = finished;
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick - 4 * 128;
        autopilot_step(r);
        autopilot_step(r);
        EXPECT_EQ(r->followed_recording.count, finished ? 0 : 20) << finished;
        EXPECT_EQ(rider_parked(r), finished);
    }
    r->finished = 0;
}

TEST_F(Drive, AFinishedRobotHeldUpPastTheLineParksThere)
{
    // Brought down to walking pace by riders stopped ahead, a finished robot
    // parks where it is once it has had time to pull off; it does not creep
    // on into them. Just past the line, or still riding, it keeps its line,
    // unless it has just touched another rider.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 100, 0, -10, 30);
    struct row {
        float since_line, speed;
        int touched, parks;
    } rows[] = {{4, 3, 0, 1}, {1, 3, 0, 0}, {4, 10, 0, 0}, {1, 10, 1, 1}};
    for (const row &w : rows) {
        follow(line, 0, 0);
        r->finished = 1;
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick;
        r->gate_ticks.count = 0;
        int at = sim_state.tick - (int)(w.since_line * 128);
        util_array_append(&r->gate_ticks, &at);
        r->gates_passed = 1;
        r->last_rider_hit_tick = w.touched ? sim_state.tick - 10 : -1;
        move(r, (float)p[0], (float)p[2], 0, 0, -w.speed);
        autopilot_step(r);
        EXPECT_EQ(rider_parked(r), w.parks)
            << w.since_line << " s, " << w.speed << " ft/s, touched " << w.touched;
    }
    r->finished = r->gates_passed = 0;
    r->last_rider_hit_tick = -1;
    r->gate_ticks.count = 0;
}

TEST_F(Drive, ARobotParkedAheadIsARiderInTheWay)
{
    // A parked robot 15 ft straight ahead: this one, at 30 ft/s, 10 s
    // after the drop, slows to a stop behind him rather than ride into him.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    move(o, x, z - 15, 0, 0, 0);
    o->personality_index = 1;
    o->finished = 1;
    ASSERT_TRUE(rider_parked(o));
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    sim_state.tick = 10 * 128;
    EXPECT_NEAR(ap_avoid_ahead(r, 30), 0, 1e-3);
    o->finished = 0;
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, TheTowWaitsForACrashedRiderToBeBackOnHisBike)
{
    // 20 s without progress: the tow lifts the frame by half the weight and
    // pulls the front wheel, but not while the crash timer runs, whose
    // count-down needs the rider's body nearly still.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 40, 0, -10, 30);
    struct row {
        int crash_timer, towed;
    } rows[] = {{0, 1}, {300, 0}, {512, 0}};
    for (const row &w : rows) {
        follow(line, 0, 3);
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick - 20 * 128;
        r->crash_timer = w.crash_timer;
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetForce(r->rider_bodies[i], 0, 0, 0);
        autopilot_step(r);
        const dReal *lift = dBodyGetForce(r->rider_bodies[RIDER_FRAME]);
        const dReal *pull = dBodyGetForce(r->rider_bodies[RIDER_FRONT_WHEEL]);
        EXPECT_NEAR(lift[1], w.towed ? 16 * r->total_mass : 0, 1e-3) << w.crash_timer;
        EXPECT_EQ(pull[0] != 0 || pull[2] != 0, w.towed) << w.crash_timer;
    }
    r->crash_timer = 0;
}

TEST_F(Drive, ABikeLyingOnItsSideIsTowedAtOnce)
{
    // 2 s without progress a recovering robot still rides back to its line,
    // unless its bike lies on its side and barely moves with the rider on
    // it: it cannot ride back up, so the tow comes at once. A robot riding
    // its line when its bike goes down recovers at once, and so is towed.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 40, 0, -10, 30);
    struct row {
        float roll, speed;
        int crash_timer, pilot, towed;
    } rows[] = {{0, 0, 0, 3, 0},     {0.4f, 0, 0, 3, 0},  {1.3f, 0, 0, 3, 1},
                {-1.3f, 0, 0, 3, 1}, {1.3f, 10, 0, 3, 0}, {1.3f, 0, 300, 3, 0},
                {0, 0, 0, 0, 0},     {1.3f, 0, 0, 0, 1},  {1.3f, 10, 0, 0, 0}};
    for (const row &w : rows) {
        follow(line, 0, w.pilot);
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick - 2 * 128;
        r->crash_timer = w.crash_timer;
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, w.roll);
        dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
        move(r, (float)p[0], (float)p[2], 0, 0, -w.speed);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetForce(r->rider_bodies[i], 0, 0, 0);
        autopilot_step(r);
        const dReal *lift = dBodyGetForce(r->rider_bodies[RIDER_FRAME]);
        EXPECT_NEAR(lift[1], w.towed ? 16 * r->total_mass : 0, 1e-3)
            << w.roll << " " << w.speed << " pilot " << w.pilot;
    }
    dMatrix3 m;
    dRSetIdentity(m);
    dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
    r->crash_timer = 0;
}

TEST_F(Drive, ALyingBikeIsTurnedBackUpRacingOrFinished)
{
    // A bike on its side with the rider on it: the robot turns it back
    // toward upright, whether racing (the tow) or finished (parked where it
    // lies); not a bike that only leans, nor one whose rider is off it.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    std::vector<line_sample> line = ap_line(20, (float)p[0], (float)p[2] - 40, 0, -10, 30);
    struct row {
        float roll;
        int crash_timer, finished, righted;
    } rows[] = {{1.3f, 0, 0, 1}, {-1.3f, 0, 0, 1},  {1.3f, 0, 1, 1},  {-1.3f, 0, 1, 1},
                {0.2f, 0, 1, 0}, {1.3f, 300, 0, 0}, {1.3f, 300, 1, 0}};
    for (const row &w : rows) {
        follow(line, 0, 0);
        r->finished = w.finished;
        sim_state.tick = 100 * 128;
        r->tick_of_last_progress = sim_state.tick;
        r->crash_timer = w.crash_timer;
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, w.roll);
        dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
        move(r, (float)p[0], (float)p[2], 0, 0, 0);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetTorque(r->rider_bodies[i], 0, 0, 0);
        autopilot_step(r);
        dVector3 up;
        dBodyVectorToWorld(r->rider_bodies[RIDER_FRAME], 0, 1, 0, up);
        const dReal *t = dBodyGetTorque(r->rider_bodies[RIDER_FRAME]);
        // The turn that brings the up axis toward the vertical: up x (0, 1, 0).
        double toward = -up[2] * t[0] + up[0] * t[2];
        double size = sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (w.righted) {
            EXPECT_GT(toward, 0.9 * size * hypot(up[0], up[2])) << w.roll << " " << w.finished;
        } else {
            EXPECT_EQ(size, 0) << w.roll << " " << w.crash_timer << " " << w.finished;
        }
        if (w.finished && w.righted) {
            EXPECT_EQ(r->followed_recording.count, 0) << "a finished robot parks where it lies";
        }
    }
    dMatrix3 m;
    dRSetIdentity(m);
    dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
    r->crash_timer = r->finished = 0;
}

TEST_F(Drive, RecoveryHeadsForTheGateWhenTheWayToTheLineWouldMissIt)
{
    // Gate 0 at z = -100 facing -z, radius 20; the front wheel 20 ft before
    // it. The aim turns to the gate's centre only when the straight way to S
    // crosses the gate line more than 15 ft off centre.
    ap_gates(2, 2);
    const dReal *q = dBodyGetPosition(r->rider_bodies[RIDER_FRONT_WHEEL]);
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    struct row {
        float wheel_z, sx, sz;
        int to_gate;
    } rows[] = {
        {-80, 0, -130, 0},   // straight through
        {-80, 20, -120, 0},  // crosses 10 ft off centre
        {-80, 40, -120, 1},  // crosses 20 ft off centre, outside the gate
        {-80, 32, -120, 1},  // 16 ft off: inside the gate, but only just
        {-80, 60, -95, 0},   // S before the gate line
        {-105, 40, -140, 0}, // already past the gate line
    };
    for (const row &w : rows) {
        move(r, (float)p[0] - (float)q[0], w.wheel_z + (float)p[2] - (float)q[2], 0, 0, 0);
        line_sample s = {w.sx, 3, w.sz, 10, 0};
        line_sample a = ap_recovery_aim(r, &s);
        EXPECT_FLOAT_EQ(a.x, w.to_gate ? 0 : w.sx) << w.sx << " " << w.sz;
        EXPECT_FLOAT_EQ(a.z, w.to_gate ? -100 : w.sz) << w.sx << " " << w.sz;
        EXPECT_FLOAT_EQ(a.speed, 10);
    }
    ap_no_gates();
    line_sample s = {40, 3, -120, 10, 0};
    EXPECT_FLOAT_EQ(ap_recovery_aim(r, &s).x, 40) << "no gates";
}

TEST_F(Drive, RecoveringRobotCrawlsWhileItTouchesARider)
{
    sim_state.tick = 1000;
    struct row {
        float speed, roll;
        int touched_ago;
        float want;
    } rows[] = {{12, 0, -1, 15},   {8, 0.1f, -1, 15},  {8, 0.2f, -1, 5}, {8, 0.3f, -1, 2},
                {8, -0.3f, -1, 2}, {12, 0.3f, -1, 15}, {12, 0, 10, 3},   {8, 0.2f, 10, 3},
                {8, 0.3f, 10, 2},  {12, 0, 127, 3},    {12, 0, 128, 15}};
    for (const row &w : rows) {
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        EXPECT_FLOAT_EQ(ap_recovery_speed(r, w.speed, w.roll), w.want)
            << w.speed << " " << w.roll << " " << w.touched_ago;
    }
}

TEST_F(Drive, RecoveringRobotCrawlsBesideARider)
{
    // Another rider's frame beside this one, d ft away across its way: within
    // 6 ft the slow drive keeps under the 5 ft/s of a run-in; a robot parked
    // past the finish no longer counts.
    sim_state.tick = 1000;
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    o->personality_index = 1;
    struct row {
        float d;
        int parked, touched_ago;
        float want;
    } rows[] = {{3, 0, -1, 4.8f}, {5.9f, 0, -1, 4.8f}, {6.1f, 0, -1, 15},
                {3, 1, -1, 15},   {3, 0, 10, 3},       {20, 0, 10, 3}};
    for (const row &w : rows) {
        move(o, x + w.d, z, 0, 0, 0);
        o->finished = w.parked;
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        EXPECT_FLOAT_EQ(ap_recovery_speed(r, 12, 0), w.want)
            << w.d << " " << w.parked << " " << w.touched_ago;
    }
    o->finished = 0;
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, RidingBackOnAClearTrackStraightAtTheLineGoesFaster)
{
    // Stuck at 20 ft/s on the ground, the line 35 ft on: upright, heading at
    // it and with nobody within 15 ft the slow drive keeps the throttle open
    // (it rides back at 25 ft/s); leaning, with the line well aside, or
    // another rider near, it brakes to its 15 ft/s.
    struct row {
        float aside, lean, other; // ft, rad, ft to the side (0 none)
        int open;
    } rows[] = {{0, 0, 0, 1},    {5, 0, 0, 1},  {20, 0, 0, 0},
                {0, 0.3f, 0, 0}, {0, 0, 10, 0}, {0, 0, 16, 1}};
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    for (const row &w : rows) {
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, w.lean);
        dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
        move(r, x, z, 0, 0, -20);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetAngularVel(r->rider_bodies[i], 0, 0, 0);
        move(o, x + (w.other > 0 ? w.other : 500), z, 0, 0, 0);
        follow(ap_line(20, x + w.aside, z - 35, 0, -7, 20), 0, 3);
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick - 128;
        autopilot_step(r);
        EXPECT_EQ(r->controls.throttle == 1 && r->controls.rear_brake == 0, w.open)
            << w.aside << " ft aside, lean " << w.lean << ", rider " << w.other << " ft";
    }
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST_F(Drive, RidingBackAt14FtPerSecondTheBikeLeansHalfARadianIntoTheTurn)
{
    // Stuck, the line straight off to one side, the bike leaning 0.3 toward
    // it: at 14 ft/s the slow drive still asks for more lean (it may lean
    // 0.5 from 14 ft/s on), so the bars countersteer away from the turn.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    for (float side : {1.0f, -1.0f}) {
        dMatrix3 m;
        dRFromAxisAndAngle(m, 0, 0, 1, -0.3f * side);
        dBodySetRotation(r->rider_bodies[RIDER_FRAME], m);
        move(r, x, z, 0, 0, -14);
        for (int i = 0; i < RIDER_BODY_COUNT; i++)
            dBodySetAngularVel(r->rider_bodies[i], 0, 0, 0);
        follow(ap_line(20, x + 25 * side, z, 7 * side, 0, 20), 0, 3);
        r->rear_contact.depth = 0.1f;
        r->front_contact.depth = 0.1f;
        sim_state.tick = 60 * 128;
        r->tick_of_last_progress = sim_state.tick - 128;
        autopilot_step(r);
        EXPECT_GE(r->controls.steer * side, 0.9f) << side;
    }
}

TEST_F(Drive, CrawlingBackToTheLineKeepsOffTheRiderInFront)
{
    // 10 s after the drop, at 10 ft/s, the other rider 15 ft ahead at 4 ft/s:
    // the slow drive's 15 ft/s becomes 3/4 of his speed, unless he is a stuck
    // robot this one touched within the last second.
    const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
    float x = (float)p[0], z = (float)p[2];
    move(r, x, z, 0, 0, -10);
    move(o, x, z - 15, 0, 0, -4);
    world_state.slot_riders[0] = r;
    world_state.slot_riders[1] = o;
    sim_state.tick = 10 * 128;
    struct row {
        int his_state, touched_ago;
        float want;
    } rows[] = {{0, -1, 3}, {0, 10, 3}, {3, -1, 3}, {3, 10, 15}, {3, 127, 15}, {3, 128, 3}};
    for (const row &w : rows) {
        o->pilot_state = w.his_state;
        r->last_rider_hit_tick = w.touched_ago < 0 ? -1 : sim_state.tick - w.touched_ago;
        EXPECT_NEAR(ap_avoid_ahead(r, 15), w.want, 1e-3) << w.his_state << " " << w.touched_ago;
    }
    world_state.slot_riders[0] = world_state.slot_riders[1] = nullptr;
}

TEST(Footprints, OverlapWhateverTheirHeadings)
{
    // Own footprint at the origin travelling -z at 30 ft/s: 4 ft wide, from
    // 34 ft ahead to 4 ft behind. The other one at (x, z) with heading a
    // (radians from -z toward +x) and his own speed.
    float own[4][3], centre[3] = {0, 0, 0};
    autopilot_footprint(own, centre, kStraight, -2, -34, 2, 4);
    struct row {
        float x, z, a, v;
        int overlap;
        const char *what;
    } rows[] = {
        {0.5f, -20, 0, 20, 1, "straight ahead on the same heading"},
        {0, -20, 0, 20, 1, "exactly in line"},
        {3, -20, 0.02f, 30, 1, "beside, a little off our heading"},
        {10, -15, -1.57f, 10, 1, "crossing in front"},
        {0, -10, 0, 0, 1, "standing still inside ours"},
        {5, -20, 0, 20, 0, "a lane over"},
        {0, -60, 0, 20, 0, "too far ahead"},
        {0, 12, 3.14f, 30, 0, "behind, coming the other way"},
    };
    for (const row &w : rows) {
        float c = cosf(w.a), s = sinf(w.a);
        // -z rotated by a toward +x; x-axis = (z.z, 0, -z.x).
        float b[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
        float his[4][3], at[3] = {w.x, 0, w.z};
        autopilot_footprint(his, at, b, -2, -(4 + w.v), 2, 4);
        EXPECT_EQ(autopilot_footprints_overlap(own, his), w.overlap) << w.what;
        EXPECT_EQ(autopilot_footprints_overlap(his, own), w.overlap) << w.what;
    }
}
