// Race set-up: who stands on which gate, the line-up, placing, the time
// trial and a failed track load.
#include "net/net.h"
#include "sim/rider_controls.h"
#include "sim/starting_gate.h"
#include "tests/game/cfg_test_support.h"
#include "tests/game/race_fixture.h"

namespace {

// The settings read from "@config" at start ride the first race, though no
// setup menu was ever opened.
TEST_F(RaceTrack, SettingsReadAtStartRideTheFirstRace)
{
    rider_player_settings = rider_settings{}; // as at program start
    mkdir((root + "/Trelvane").c_str(), 0755);
    write("Trelvane/config",
          "leveling=37\nmax_steering_force=220\nbrake_torque=123\nauto_dab=Yes\n");
    ASSERT_EQ(cfg_read(), 1);
    race_with({{0, GATE_HUMAN}});
    rider *r = race_rider(0);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->setup.leveling, 37);
    EXPECT_FLOAT_EQ(r->setup.max_steering_force, 220);
    EXPECT_FLOAT_EQ(r->setup.brake_torque, 123);
    EXPECT_TRUE(r->rider_options & RIDER_OPT_AUTO_DAB);
    cfgtest::restore_defaults();
}

TEST_F(RaceTrack, FirstHumanStaysLaterOnesEmpty)
{
    race_with({{3, GATE_HUMAN}, {7, GATE_HUMAN}});
    ASSERT_TRUE(race.loaded);
    EXPECT_EQ(race.viewed_slot, 3);
    ASSERT_NE(race_rider(3), nullptr);
    EXPECT_EQ(race_slot_kind(3), WORLD_KIND_LOCAL);
    EXPECT_EQ(race_rider(7), nullptr);
    EXPECT_EQ(riders(), 1);
    const dReal *p = frame_pos(3);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(starting_gate.start_position[i], (float)p[i]);
}

TEST_F(RaceTrack, NoGatesGivesOneRobotOnGateZero)
{
    race.viewed_slot = 9;
    race_with({});
    EXPECT_EQ(riders(), 1);
    EXPECT_EQ(race_slot_kind(0), WORLD_KIND_ROBOT);
    EXPECT_EQ(race.viewed_slot, 0);
}

TEST_F(RaceTrack, RobotKindsPickTheirBikes)
{
    struct {
        std::vector<std::pair<int, int>> gates;
        std::vector<const char *> numbers;
    } cases[] = {
        // Two "125" rows only: the third 125 gate takes the row at the front.
        {{{0, GATE_ROBOT_125}, {1, GATE_ROBOT_125}, {2, GATE_ROBOT_125}}, {"2", "2", "4"}},
        {{{0, GATE_ROBOT_250}, {1, GATE_ROBOT_250}}, {"4", "4"}},
        {{{1, GATE_ROBOT_NUMBER + 41}}, {nullptr, "41"}},
        // More robots than the roster: the rest stay empty.
        {{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}, {"", "", "", "", nullptr, nullptr}},
    };
    for (auto &c : cases) {
        memset(kinds, 0, sizeof kinds);
        for (auto g : c.gates)
            kinds[g.first] = g.second;
        race_reset(kinds, 0, 0, 0, 1, 0);
        for (size_t i = 0; i < c.numbers.size(); i++) {
            rider *r = race_rider((int)i);
            if (!c.numbers[i]) {
                EXPECT_EQ(r, nullptr) << i;
                continue;
            }
            ASSERT_NE(r, nullptr) << i;
            EXPECT_EQ(race_slot_kind((int)i), WORLD_KIND_ROBOT);
            std::string n = c.numbers[i];
            // "2"/"4": a bike of that stroke class; else an exact number.
            const char *want = n == "2" ? "125" : n == "4" ? "250" : nullptr;
            if (want) {
                EXPECT_NE(strstr(rider_bike_name(r), want), nullptr) << rider_bike_name(r);
            } else if (!n.empty()) {
                EXPECT_STREQ(rider_number(r), n.c_str());
            }
        }
    }
}

TEST_F(RaceTrack, LineupRepeatsFromTheLastTick)
{
    int first[RACE_LINEUP];
    for (int run = 0; run < 2; run++) {
        sim_state.tick = 4321;
        race_with({{0, GATE_ROBOT}});
        if (run == 0)
            memcpy(first, race.lineup, sizeof first);
    }
    EXPECT_EQ(memcmp(first, race.lineup, sizeof first), 0);
    int seen[4] = {};
    for (int i = 0; i < 4; i++)
        seen[race.lineup[i]]++;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(seen[i], 1);
    EXPECT_GE(sim_state.gate_drop_tick, 13 * 128);
    EXPECT_LT(sim_state.gate_drop_tick, 15 * 128);
    EXPECT_EQ(sim_state.tick, 0);
}

TEST_F(RaceTrack, RidersStandClearOnTheGrid)
{
    race_with({{0, GATE_HUMAN}, {1, GATE_ROBOT}, {5, GATE_ROBOT}});
    // Gate 1, and slot 5 in the second row behind gate 1.
    struct {
        int slot;
        float x, z;
    } cases[] = {{0, 100, 200.625f}, {1, 105, 200.625f}, {5, 105, 210.625f}};
    const dReal *rest = frame_pos(0);
    float dz = (float)rest[2] - 200.625f;
    for (auto c : cases) {
        const dReal *p = frame_pos(c.slot);
        EXPECT_NEAR(p[0], c.x, 0.01) << c.slot;
        EXPECT_NEAR(p[2] - dz, c.z, 0.01) << c.slot;
        EXPECT_EQ(rider_collide_terrain(race_rider(c.slot), current_terrain), 0) << c.slot;
    }
    dJointGroupEmpty(sim_state.contact_group);
}

TEST_F(RaceTrack, LapsOnlyRaceKnowsItsLaps)
{
    race_with({{0, GATE_ROBOT}}, 0, 3);
    EXPECT_EQ(race.half_way_lap, 2);
    EXPECT_EQ(race.final_lap, 3);
    race_reset(kinds, 0, 0, 1280, 2, 0);
    EXPECT_EQ(race.half_way_lap, RACE_NOT_FIXED);
    EXPECT_EQ(race.final_lap, RACE_NOT_FIXED);
}

TEST_F(RaceTrack, TimeTrialStartsBeforeTheFirstLapLine)
{
    race_reset(nullptr, 0, 0, 0, 1, 0);
    EXPECT_EQ(race.time_trial, 1);
    EXPECT_EQ(sim_state.tick, RACE_TRIAL_START_TICK);
    EXPECT_GT(sim_state.tick, sim_state.gate_drop_tick);
    EXPECT_EQ(riders(), 1);
    // Two gates before the end of the three-gate first lap: checkpoint 1.
    EXPECT_EQ(timing_gates_passed(race_rider(0)), 1);
    const dReal *p = frame_pos(0);
    EXPECT_NEAR(p[0], 100, 0.01);
    EXPECT_NEAR(p[2], 100, 5);
}

TEST_F(RaceTrack, FailedTrackLoadLeavesNoRace)
{
    race_with({{0, GATE_ROBOT}});
    ASSERT_TRUE(race.loaded);
    cfg_configured_track_name = "nosuchtrack";
    race_with({{0, GATE_ROBOT}});
    EXPECT_FALSE(race.loaded);
    EXPECT_EQ(riders(), 0);
    EXPECT_EQ(current_track.checkpoint_count, 0);
}

} // namespace

namespace {

TEST_F(RaceTrack, FullFieldFromTheAutoPilotRoster)
{
    ts_wire(); // the game's own field
    for (int i = 0; i < TRACK_SLOTS; i++)
        kinds[i] = GATE_ROBOT;
    race_reset(kinds, 0, 0, 0, 1, 0);
    // Eighty robots; the gates beyond the roster stay empty.
    EXPECT_EQ(riders(), RACE_LINEUP);
    EXPECT_EQ(race_rider(RACE_LINEUP), nullptr);
    int numbers[100] = {};
    for (int i = 0; i < RACE_LINEUP; i++) {
        rider *r = race_rider(i);
        ASSERT_NE(r, nullptr);
        EXPECT_GE(r->personality_index, 1);
        numbers[atoi(rider_number(r))]++;
    }
    for (int n = 20; n < 100; n++)
        EXPECT_EQ(numbers[n], 1) << n;
}

} // namespace

namespace {

TEST_F(RaceTrack, DugTrackReloadsOnlyOnline)
{
    struct {
        int online;
        float height_after;
        int locked;
    } cases[] = {{0, 5, 0}, {1, 0, 1}};
    for (auto c : cases) {
        race_with({{0, GATE_ROBOT}});
        current_terrain->heights[0] = 5;
        current_terrain->heights_changed = 1;
        world_state.online = c.online;
        net_server_track = c.online ? "tk" : nullptr; // online the server names the track
        race_with({{0, GATE_ROBOT}});
        world_state.online = 0;
        net_server_track = nullptr;
        EXPECT_EQ(current_terrain->heights[0], c.height_after) << c.online;
        EXPECT_EQ(current_terrain->deformation_locked, c.locked) << c.online;
    }
}

} // namespace

namespace {

// A network race as the client sets it up: the connection's rider info,
// own start gate, gate drop and track, and the network gate kinds.
struct OnlineRace : RaceTrack {
    void SetUp() override
    {
        RaceTrack::SetUp();
        net_rider_info_clear();
        world_state.online = 1;
        net_server_track = "tk";
        net_conn.gate_drop_tick = 4321;
        cfg_configured_track_name = "nosuchtrack"; // the player's own Track setting plays no part
        world_state.own_slot = 3;
        kinds[3] = GATE_HUMAN;
        kinds[6] = GATE_NETWORK;
        set_info(3, "crf450(2011)|||||\n42\nMe");
        set_info(6, "kx125|||||\n7\nThem");
    }
    void TearDown() override
    {
        world_state.online = 0;
        world_state.own_slot = -1;
        world_state.own_start_gate = TRACK_NO_SLOT;
        net_server_track = nullptr;
        net_conn.gate_drop_tick = 0;
        net_rider_info_clear();
        RaceTrack::TearDown();
    }
    void set_info(int slot, const char *text)
    {
        char buffer[128];
        snprintf(buffer, sizeof buffer, "%s", text);
        net_parse_rider_info(slot, buffer);
    }
};

TEST_F(OnlineRace, ServersTrackGateDropAndRiders)
{
    world_state.own_start_gate = 1;
    race_reset(kinds, 0, 0, 1234, 2, 0);
    ASSERT_TRUE(race.loaded);
    EXPECT_STREQ(race.track_dir, "tk");
    EXPECT_EQ(sim_state.gate_drop_tick, 4321);
    EXPECT_EQ(race.length, 1234);
    EXPECT_EQ(race.laps, 2);
    EXPECT_EQ(race.viewed_slot, 3);
    EXPECT_EQ(current_terrain->deformation_locked, 1);
    // The own rider rides his rider info from his start gate.
    rider *own = race_rider(3);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(race_slot_kind(3), WORLD_KIND_LOCAL);
    EXPECT_STREQ(rider_number(own), "42");
    EXPECT_STREQ(rider_bike_name(own), "crf450(2011)");
    EXPECT_NEAR(frame_pos(3)[0], 105, 0.01); // start gate 1
    // The remote rider is replayed and parked until his states come.
    rider *them = race_rider(6);
    ASSERT_NE(them, nullptr);
    EXPECT_EQ(race_slot_kind(6), WORLD_KIND_REPLAY);
    EXPECT_STREQ(rider_number(them), "7");
    EXPECT_NEAR(frame_pos(6)[0], 25 * 6 + 25, 0.01);
    EXPECT_NEAR(frame_pos(6)[2], 25, 5);
    EXPECT_EQ(riders(), 2);
}

TEST_F(OnlineRace, WarmUpPutsTheOwnRiderOnHisSlotsPlace)
{
    world_state.own_start_gate = TRACK_NO_SLOT;
    race_reset(kinds, 0, 0, 0, 1, 0);
    ASSERT_NE(race_rider(3), nullptr);
    EXPECT_NEAR(frame_pos(3)[0], 115, 0.01); // slot 3's gate
}

} // namespace
