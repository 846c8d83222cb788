// Recorded demos: a recorded race plays back with the same riders and
// poses, the file size follows from header and ticks, bad headers are
// refused, and the seek.
#include "sim/pose_history.h"
#include "tests/game/race_fixture.h"

namespace {

const int kTicks = 120;

struct RaceDemo : RaceTrack {
    std::vector<float> recorded; // frame x, y, z of slots 0 and 1 per tick

    void note_frames(std::vector<float> *out)
    {
        for (int s = 0; s < 2; s++)
            for (int i = 0; i < 3; i++)
                out->push_back((float)frame_pos(s)[i]);
    }
    // Two robots on full throttle, recorded for kTicks ticks; the test holds
    // their controls in place of the auto pilot.
    void record_race()
    {
        ts_wire({race_test_small_roster,
                 {"sim.autopilot_step", "the test holds the robots' controls",
                  [](ts_wiring *w) { w->sim.autopilot_step = nullptr; }}});
        race_with({{0, GATE_ROBOT}, {1, GATE_ROBOT}}, 1);
        ASSERT_TRUE(demo_recording());
        for (int s = 0; s < 2; s++) {
            rider_set_clutch(race_rider(s), 1);
            rider_set_throttle(race_rider(s), 0.5f + 0.5f * s);
        }
        note_frames(&recorded);
        for (int t = 0; t < kTicks; t++) {
            world_tick();
            note_frames(&recorded);
        }
        demo_record_close();
    }
    void play()
    {
        memset(kinds, 0, sizeof kinds);
        race_reset(kinds, 1, 0, 0, 1, 0);
    }
    std::string demos(const std::string &name) { return "Trelvane/demos/" + name; }
};

TEST_F(RaceDemo, PlaybackRepeatsTheRace)
{
    record_race();
    std::string bikes[2] = {rider_bike_name(race_rider(0)), rider_bike_name(race_rider(1))};
    std::string numbers[2] = {rider_number(race_rider(0)), rider_number(race_rider(1))};
    play();
    ASSERT_TRUE(demo_playing());
    const demo_header *h = demo_playback_header();
    EXPECT_EQ(h->riders, 2);
    EXPECT_EQ(file_size(demos("default.qzdemo")), h->body_start + (kTicks + 1) * 2 * 39);
    for (int s = 0; s < 2; s++) {
        ASSERT_NE(race_rider(s), nullptr);
        EXPECT_EQ(race_slot_kind(s), WORLD_KIND_REPLAY);
        EXPECT_EQ(bikes[s], rider_bike_name(race_rider(s)));
        EXPECT_EQ(numbers[s], rider_number(race_rider(s)));
    }
    std::vector<float> played;
    note_frames(&played);
    for (int t = 0; t < kTicks; t++) {
        world_tick();
        note_frames(&played);
    }
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < played.size(); i++)
        ASSERT_NEAR(played[i], recorded[i], 0.01) << i;
    // The faster robot really moved.
    EXPECT_GT(fabsf(recorded.back() - recorded[5]) +
                  fabsf(recorded[recorded.size() - 3] - recorded[3]),
              1);
}

// A refused demo is closed and the race uses the Track choice: the track
// stays loaded and, with no gate given, one robot starts.
TEST_F(RaceDemo, BadHeadersRaceTheTrackChoice)
{
    struct {
        const char *text;
    } cases[] = {
        {"QZ06 0 0 1 1792\ntk\n"},            // unknown version
        {"QZ05 161 0 1 1792\ntk\n"},          // too many riders
        {"QZ05 0 0 1 1792\n../../etc\n"},     // outside the data folders
        {"QZ05 0 0 1 1792\nunlisted\n"},      // not in the track list
        {"QZ05 1 0 1 1792\ntk\nkx125||||\n"}, // number line missing
        {"QZ05 0 0 1 1792\ntk"},              // unterminated track line
        {"QZ05 0 0 10001 1792\ntk\n"},        // too many laps
        {"QZ05 0 99999999999 1 1792\ntk\n"},  // a length past any int
        {"QZ05 0 0 1 -5\ntk\n"},              // a negative gate drop
    };
    mkdir((root + "/data/demos").c_str(), 0755);
    mkdir((root + "/data/unlisted").c_str(), 0755);
    for (auto c : cases) {
        race_with({{0, GATE_ROBOT}});
        ASSERT_TRUE(race.loaded);
        write("data/demos/bad.qzdemo", c.text);
        demo_choose("@demos/bad.qzdemo");
        play();
        EXPECT_FALSE(demo_playing()) << c.text;
        EXPECT_TRUE(race.loaded) << c.text;
        EXPECT_STREQ(race.track_dir, "tk") << c.text;
        EXPECT_EQ(riders(), 1) << c.text;
        EXPECT_EQ(race_slot_kind(0), WORLD_KIND_ROBOT) << c.text;
    }
}

TEST_F(RaceDemo, OldShortHeaderIsRead)
{
    mkdir((root + "/data/demos").c_str(), 0755);
    write("data/demos/old.qzdemo",
          "QZ4 1 500\ntk\nkx125|@a|@b|@c|@d|e\n123456\n" + std::string(26 * 3, '\0'));
    demo_choose("@demos/old.qzdemo");
    play();
    ASSERT_TRUE(demo_playing());
    const demo_header *h = demo_playback_header();
    EXPECT_EQ(h->version, 4);
    EXPECT_EQ(race.length, 500);
    EXPECT_EQ(race.laps, 0);
    EXPECT_EQ(sim_state.gate_drop_tick, 1792);
    EXPECT_STREQ(demo_riders[0].bike, "kx125");
    EXPECT_STREQ(demo_riders[0].head, "@d");
    EXPECT_STREQ(demo_riders[0].wheels, "@c");
    EXPECT_STREQ(demo_riders[0].number, "123");
    EXPECT_EQ(riders(), 1);
    EXPECT_EQ(race_slots.presence[0], 1.0f);
    // Seeking steps over 26-byte records: frames 1 and 2 are the last two.
    demo_seek(3.0f / 128, 0);
    EXPECT_EQ(sim_state.tick, 3);
    EXPECT_EQ(race_slots.presence[0], 1.0f);
    world_tick();
    EXPECT_EQ(race_slots.presence[0], 0.0f);
    demo_seek(-1, 0);
    EXPECT_EQ(sim_state.tick, 2);
    // Then frame 2 and the end: presence drops.
    world_tick();
    EXPECT_EQ(race_slots.presence[0], 1.0f);
    world_tick();
    EXPECT_EQ(race_slots.presence[0], 0.0f);
}

TEST_F(RaceDemo, RewindTakesBackGatesAndSkipMovesOn)
{
    record_race();
    play();
    while (sim_state.tick < 100)
        world_tick();
    rider *r = race_rider(0);
    timing_set_gate_tick(r, 0, 1);
    timing_set_gate_tick(r, 1, 50);
    r->gates_passed = 2;
    demo_seek(-1, 0);
    EXPECT_EQ(sim_state.tick, 2);
    EXPECT_EQ(timing_gates_passed(r), 1);
    // Frame 1 was the last one read.
    EXPECT_NEAR(frame_pos(0)[2], recorded[6 + 2], 0.01);
    demo_seek(0.5f, 0);
    EXPECT_EQ(sim_state.tick, 66);
    EXPECT_NEAR(frame_pos(0)[2], recorded[65 * 6 + 2], 0.01);
    demo_seek(0.25f, 1); // re-simulated
    EXPECT_EQ(sim_state.tick, 98);
}

TEST_F(RaceDemo, NoSeekWhileSomeoneRides)
{
    record_race();
    play();
    world_state.slot_kinds[0] = WORLD_KIND_ROBOT;
    world_tick();
    demo_seek(-1, 0);
    EXPECT_EQ(sim_state.tick, 1);
}

} // namespace

namespace {

TEST_F(RaceDemo, MissingDemoLeavesTheTrackChoice)
{
    demo_choose("@demos/none.qzdemo");
    play();
    EXPECT_TRUE(race.loaded);
    EXPECT_FALSE(demo_playing());
    EXPECT_EQ(riders(), 1);
    EXPECT_EQ(race_slot_kind(0), WORLD_KIND_ROBOT);
}

// Passes the player's next gate every 200 ticks.
void gate_every_200(rider *r)
{
    if (sim_state.tick % 200 == 0)
        timing_pass_gate(r);
}

TEST_F(RaceDemo, TimeTrialLapMakesTheGhost)
{
    race_reset(nullptr, 1, 1, 0, 1, 0);
    ASSERT_TRUE(race.loaded);
    // No fast lap yet; the run-up to the lap line is not recorded.
    EXPECT_FALSE(demo_playing());
    EXPECT_FALSE(demo_recording());
    ts_wire({race_test_small_roster,
             {"sim.autopilot_learn", "the player passes his gates on the test's schedule",
              [](ts_wiring *w) { w->sim.autopilot_learn = gate_every_200; }}});
    rider *player = race_rider(0);
    while (timing_gates_passed(player) < 3 && sim_state.tick < RACE_TRIAL_START_TICK + 1000)
        world_tick();
    ts_wire({race_test_small_roster});
    // The lap line was gate 2: the attempt became the ghost on slot 1.
    EXPECT_GT(file_size("Trelvane/tk/fastlap.qzdemo"), 0);
    EXPECT_TRUE(demo_playing());
    EXPECT_TRUE(demo_recording());
    ASSERT_NE(race_rider(1), nullptr);
    EXPECT_EQ(race_slot_kind(1), WORLD_KIND_REPLAY);
    EXPECT_EQ(timing_gates_passed(race_rider(1)), 2);
    EXPECT_EQ(timing_gates_passed(player), 2);
}

TEST_F(RaceDemo, OnlineFramesComeFromTheHistory)
{
    race_with({{0, GATE_ROBOT}, {1, GATE_ROBOT}});
    world_state.online = 1;
    world_state.own_slot = 0;
    world_state.own_start_gate = 0;
    world_state.slot_kinds[1] = WORLD_KIND_REPLAY;
    world_state.last_state_tick[1] = 0;
    pose_history_reset();
    ASSERT_TRUE(demo_record_open());
    sim_state.tick = 100; // nothing 127 ticks back yet
    demo_record_frame();
    sim_state.tick = 300;
    demo_record_frame();
    demo_record_close();
    world_state.online = 0;
    FILE *f = fopen((root + "/" + demos("default.qzdemo")).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[256];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(strncmp(line, "QZ05 2 ", 7), 0) << line;
    for (int i = 0; i < 5; i++)
        ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    uint8_t body[100];
    ASSERT_EQ(fread(body, 1, sizeof body, f), 78u);
    fclose(f);
    // The own rider keeps his place; the silent one loses place and engine.
    int own = 0, silent = 0;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 37, 38}) {
        own += body[i];
        silent += body[39 + i];
    }
    EXPECT_GT(own, 0);
    EXPECT_EQ(silent, 0);
    EXPECT_NE(body[39 + 9], 0); // the rest of his state stays
}

} // namespace

namespace {

TEST_F(RaceDemo, SurplusRecordsAreSkipped)
{
    record_race();
    // Only gate 0 is free for a replayed rider (the others wait for the
    // network): the second recorded rider's records are read and dropped.
    for (int i = 0; i < TRACK_SLOTS; i++)
        kinds[i] = i ? GATE_NETWORK : GATE_EMPTY;
    race_reset(kinds, 1, 0, 0, 1, 0);
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(riders(), 1);
    for (int t = 1; t <= kTicks; t++) {
        world_tick();
        for (int i = 0; i < 3; i++)
            ASSERT_NEAR(frame_pos(0)[i], recorded[t * 6 + i], 0.01) << t;
    }
}

} // namespace

namespace {

TEST_F(RaceDemo, NamedRecordingIsRenamed)
{
    struct {
        const char *name;
        const char *file;
    } cases[] = {
        {"mine.qzdemo", "mine.qzdemo"},
        {"../escape.qzdemo", "default.qzdemo"}, // refused: stays the default
    };
    for (auto c : cases) {
        race_with({{0, GATE_ROBOT}}, 1);
        demo_name_recording(c.name);
        demo_record_close();
        EXPECT_GT(file_size(demos(c.file)), 0) << c.name;
        remove((root + "/" + demos(c.file)).c_str());
    }
    EXPECT_EQ(file_size("Trelvane/escape.qzdemo"), -1);
}

} // namespace

namespace {

// Skin names that would leave the data folders are dropped from the header:
// the part stays untextured, the rest of the rider plays.
TEST_F(RaceDemo, RiderNamesLeavingTheDataFoldersAreRefused)
{
    mkdir((root + "/data/demos").c_str(), 0755);
    write("data/demos/hostile.qzdemo",
          "QZ05 1 0 1 1792\ntk\nkx125|/etc/passwd|@ok.png|@../../x.png|"
          "plain.png\n7\n");
    demo_choose("@demos/hostile.qzdemo");
    play();
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(demo_riders[0].body, nullptr);
    EXPECT_STREQ(demo_riders[0].bike_gfx, "@ok.png");
    EXPECT_EQ(demo_riders[0].wheels, nullptr);
    EXPECT_EQ(demo_riders[0].head, nullptr);
    EXPECT_EQ(riders(), 1);
}

// The chosen demo plays once: the next race set-up with playback plays the
// default demo, not the chosen one again.
TEST_F(RaceDemo, ChosenDemoIsForgottenOnceOpened)
{
    record_race();
    mkdir((root + "/data/demos").c_str(), 0755);
    write("data/demos/other.qzdemo", "QZ05 0 0 1 1792\ntk\n");
    demo_choose("@demos/other.qzdemo");
    play();
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(demo_playback_header()->riders, 0);
    play();
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(demo_playback_header()->riders, 2); // the default recording
}

// The previous complete recording stays "default.qzdemo" until the new one
// is closed; the new one is written under "unfinished.qzdemo", which an
// interrupted race leaves behind (moved aside by the next recording).
TEST_F(RaceDemo, RecordingKeepsTheLastCompleteDemo)
{
    record_race();
    long complete = file_size(demos("default.qzdemo"));
    ASSERT_GT(complete, 0);
    race_with({{0, GATE_ROBOT}}, 1);
    ASSERT_TRUE(demo_recording());
    world_tick();
    EXPECT_EQ(file_size(demos("default.qzdemo")), complete);
    EXPECT_GT(file_size(demos("unfinished.qzdemo")), 0);
    // A crash now: the recording is never closed. The next one keeps it.
    fs_close(demo_io.record);
    demo_io.record = nullptr;
    long cut = file_size(demos("unfinished.qzdemo"));
    race_with({{0, GATE_ROBOT}}, 1);
    EXPECT_EQ(file_size(demos("unfinished-1.qzdemo")), cut);
    demo_record_close();
    EXPECT_EQ(file_size(demos("unfinished.qzdemo")), -1);
    EXPECT_NE(file_size(demos("default.qzdemo")), complete);
    // The cut recording plays.
    demo_choose("@demos/unfinished-1.qzdemo");
    play();
    EXPECT_TRUE(demo_playing());
    EXPECT_EQ(riders(), 1);
}

} // namespace

namespace {

// The most laps a header may give still leave the finishing gate within
// range (found by fuzzing: a lap count near the int limit overflowed the
// finish check of the standings).
TEST_F(RaceDemo, ManyLapsKeepTheStandingsInRange)
{
    mkdir((root + "/data/demos").c_str(), 0755);
    write("data/demos/laps.qzdemo",
          "QZ05 1 0 10000 1792\ntk\nkx125||||\n7\n" + std::string(39 * 4, '\x40'));
    demo_choose("@demos/laps.qzdemo");
    play();
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(race.laps, 10000);
    rider *r = race_rider(0);
    ASSERT_NE(r, nullptr);
    timing_pass_gate(r);
    race_update_standings();
    EXPECT_EQ(timing_check_finished(r), 0);
    // A lap count that wrapped negative (a server's 32-bit laps) neither.
    for (int lap : {-2147483647 - 1, -1316134812, 999999}) {
        race.final_lap = lap;
        EXPECT_EQ(timing_check_finished(r), 0) << lap;
    }
}

} // namespace
