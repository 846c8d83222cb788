// Riding the built default track: seeding lines from course-following laps,
// reading them back at set-up, and robots racing along them. Skipped when
// the track was not built.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "autopilot/autopilot.h"
#include "base/fs.h"
#include "game/rules/cfg.h"
#include "sim/rider.h"
#include "sim/rider_controls.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"
#include "tests/autopilot/robot_lineup.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_need.h"

namespace {

const char kBike[] = "crf250(2009)";

struct TrackRide : ::testing::Test {
    std::string home, folder;
    void SetUp() override
    {
        ts_folders folders;
        TS_NEED(ts_folders_open_game(&folders, "ap"), "default track not built");
        home = folders.home;
        folder = folders.user + "/rabbithill";
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        fs_shutdown();
        ASSERT_EQ(sim_open(), 1);
        robot_line_up("rabbithill", kBike, 0);
        ASSERT_TRUE(::race.loaded);
    }
    void TearDown() override
    {
        if (home.empty())
            return;
        race_free_riders();
        line_library.skill = -1;
        race_track_free();
        sim_close();
        fs_shutdown();
    }
    static int used(int m)
    {
        int n = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            n += line_segment_slots(m)[j].count > 0;
        return n;
    }
    std::string read(const std::string &path)
    {
        std::string s;
        FILE *f = fopen(path.c_str(), "rb");
        for (int c; f && (c = fgetc(f)) != EOF;)
            s += (char)c;
        if (f)
            fclose(f);
        return s;
    }
};

} // namespace

TEST_F(TrackRide, SeededLinesCoverEverySegmentAndReadBackTheSame)
{
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    int segments = line_library_segments();
    ASSERT_GT(segments, 0);
    std::vector<int> counts;
    for (int m = 0; m < segments; m++) {
        counts.push_back(used(m));
        EXPECT_GT(counts.back(), 0) << "segment " << m;
    }
    std::string novice = read(folder + "/lines_novice");
    EXPECT_TRUE(novice == read(folder + "/lines_expert"));
    // The lines file read at set-up gives the same recordings (none of the
    // seeded segments is over-full, so pruning keeps them all).
    line_library_empty();
    EXPECT_EQ(autopilot_lines_setup("rabbithill", 0), 1);
    for (int m = 0; m < segments; m++)
        EXPECT_EQ(used(m), counts[m]) << "segment " << m;
    // Seeding again writes the same bytes.
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    EXPECT_TRUE(read(folder + "/lines_novice") == novice);
}

TEST_F(TrackRide, SeededStartLinesFileIntoTheNarrowingTrack)
{
    // Forty abreast meet the narrowing track together unless the start lines
    // reach it one after another: each start place has its line, and the
    // lines' times from the row to the second gate spread the field out,
    // with at most a fifth of them arriving within any 0.4 s.
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    std::vector<int> arrive;
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *sl = &line_segment_slots(0)[j];
        if (sl->count > 0)
            arrive.push_back(sl->ticks_after);
    }
    ASSERT_GE(arrive.size(), (size_t)current_track.start_gate_count);
    std::sort(arrive.begin(), arrive.end());
    EXPECT_GE(arrive.back() - arrive.front(), 3 * 128);
    int most = 0;
    for (size_t i = 0; i < arrive.size(); i++) {
        size_t k = i;
        while (k < arrive.size() && arrive[k] - arrive[i] < 51)
            k++;
        most = std::max(most, (int)(k - i));
    }
    EXPECT_LE(most, 8);
    printf("start lines reach the second gate over %.1f s, at most %d within 0.4 s\n",
           (arrive.back() - arrive.front()) / 128.0, most);
}

TEST_F(TrackRide, EveryStartLineGoesOnInItsLane)
{
    // A robot only joins a recording that starts where its own goes on; with
    // none there it may pick any, and cuts across the field to reach it.
    // Each line from a start place to the first gate is continued from
    // where it ends.
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    const float reach = 5; // ft: what a robot counts as going on
    for (int j = 0; j < LINE_SLOTS; j++) {
        const line_slot *a = &line_segment_slots(0)[j];
        if (a->count < 2)
            continue;
        const line_sample *e = &a->samples[a->count - 1], *d = e - 1;
        float px = 2 * e->x - d->x, pz = 2 * e->z - d->z, nearest = 1e9f;
        for (int k = 0; k < LINE_SLOTS; k++) {
            const line_slot *b = &line_segment_slots(1)[k];
            if (b->count > 0)
                nearest = std::min(nearest, hypotf(b->samples[0].x - px, b->samples[0].z - pz));
        }
        EXPECT_LE(nearest, reach) << "line from (" << a->samples[0].x << ", " << a->samples[0].z
                                  << ")";
    }
}

TEST_F(TrackRide, SeededLinesRollTheRhythmSectionToItsLastBump)
{
    // Speeding up onto the last bump of the rhythm section launches the
    // rider off it: the lines stay at a rolling pace until it is behind them.
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    // The section's last 75 ft before its last crest, as an x-z box.
    const float box[4] = {595, 640, 645, 720};
    float fastest = 0;
    for (int m = 0; m < line_library_segments(); m++)
        for (int j = 0; j < LINE_SLOTS; j++) {
            const line_slot *sl = &line_segment_slots(m)[j];
            for (int k = 0; k < sl->count; k++) {
                const line_sample *q = &sl->samples[k];
                if (q->x > box[0] && q->x < box[1] && q->z > box[2] && q->z < box[3])
                    fastest = std::max(fastest, fabsf(q->speed));
            }
        }
    EXPECT_GT(fastest, 0);
    EXPECT_LE(fastest, 30);
}

TEST_F(TrackRide, RobotsRaceTwoLapsAlongSeededLines)
{
    ASSERT_EQ(autopilot_seed_lines(folder.c_str(), kBike, 3, 6), 1);
    ASSERT_EQ(autopilot_lines_setup("rabbithill", 0), 1);
    const int robots = 8;
    robot_line_up("rabbithill", kBike, robots);
    // The two doubles, as x-z boxes from the foot of the take-off to the
    // foot of the landing.
    const float doubles[2][4] = {{812, 848, 700, 815}, {1088, 1126, 770, 890}};
    int crashes = 0, finished = 0, down[robots] = {}, on_doubles = 0;
    for (int t = 0; t < 400 * 128 && finished < robots; t++) {
        world_tick();
        finished = 0;
        for (int s = 0; s < robots; s++) {
            rider *r = world_state.slot_riders[s];
            finished += r->finished;
            if (r->crash_timer > 0 && !down[s]) {
                crashes++;
                const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
                for (const auto &b : doubles)
                    on_doubles += p[0] > b[0] && p[0] < b[1] && p[2] > b[2] && p[2] < b[3];
            }
            down[s] = r->crash_timer > 0;
        }
    }
    // The doubles are flown, not cased: nobody falls on them.
    EXPECT_EQ(on_doubles, 0);
    // Most finish, and the falls and the gates missed stay few per robot. A
    // gate is missed when the robot went on past it; a robot a lap down when
    // the race ended has not missed the gates it never reached.
    int gates = current_track.first_lap_count + current_track.normal_lap_count, missed = 0;
    for (int s = 0; s < robots; s++) {
        rider *r = world_state.slot_riders[s];
        for (int g = 0; g < gates && g < r->gates_passed; g++)
            missed += g >= r->gate_ticks.count || ((int *)r->gate_ticks.items)[g] <= 0;
    }
    // The learned normal lap: the fastest recording of each normal segment.
    int learned = 0, lap2 = 0, lap2_sum = 0, lap2_count = 0, f = current_track.first_lap_count;
    for (int m = line_library.first; m < line_library_segments(); m++) {
        int best = LINE_NO_TIME;
        for (int j = 0; j < LINE_SLOTS; j++)
            if (line_segment_slots(m)[j].count > 0 && line_segment_slots(m)[j].ticks_next < best)
                best = line_segment_slots(m)[j].ticks_next;
        learned += best;
    }
    for (int s = 0; s < robots; s++) {
        rider *r = world_state.slot_riders[s];
        if (r->gate_ticks.count >= gates && ((int *)r->gate_ticks.items)[gates - 1] > 0 &&
            ((int *)r->gate_ticks.items)[f - 1] > 0) {
            int t = ((int *)r->gate_ticks.items)[gates - 1] - ((int *)r->gate_ticks.items)[f - 1];
            lap2 = std::max(lap2, t);
            lap2_sum += t, lap2_count++;
        }
    }
    printf("finished %d of %d, %d falls, %d gates missed, second lap mean %.1f s, slowest "
           "%.1f s, learned lap %.1f s\n",
           finished, robots, crashes, missed, lap2_count ? lap2_sum / 128.0 / lap2_count : 0,
           lap2 / 128.0, learned / 128.0);
    // Bounds a little above what the robots now do: all finish, a fall or a
    // missed gate at most for each, second laps a fifth over the learned one
    // on average. A fall and its recovery cost a robot about 25 s, so the
    // slowest may be half as long again.
    EXPECT_GE(finished, robots - 1);
    EXPECT_LE(crashes, robots);
    EXPECT_LE(missed, robots);
    ASSERT_GT(lap2_count, 0);
    EXPECT_LE(lap2_sum / lap2_count, learned * 6 / 5);
    EXPECT_LE(lap2, learned * 3 / 2);
    // With learning on, the next set-up writes what the robots found out.
    line_library.learning = 1;
    autopilot_lines_leave();
    line_library.learning = 0;
    EXPECT_EQ(autopilot_lines_setup("rabbithill", 0), 1);
    int tests = 0, falls = 0;
    for (int i = 0; i < line_library_segments() * LINE_SLOTS; i++) {
        tests += line_library.slots[i].tests;
        falls += line_library.slots[i].crashes;
    }
    EXPECT_GT(tests, 0);
    EXPECT_GT(falls, 0);
}

TEST_F(TrackRide, AThrottleHeldFromTheMiddleOfTheRowRidesThroughTheDefaultField)
{
    // New Race's default slots (the player on gate 20, robots on 18 to 23)
    // on the shipped lines, the robots from the fixture's roster; the player
    // holds the throttle from 1 s after the drop and rides straight. The
    // robots filing into the lanes ahead of him must not be dawdling there
    // when he arrives at full speed.
    int kinds[TRACK_SLOTS] = {};
    for (int i = 0; i < CFG_GATE_SLOTS && i < TRACK_SLOTS; i++)
        kinds[i] = cfg_slot[i].index;
    const int me = 19;
    ASSERT_EQ(kinds[me], GATE_HUMAN);
    int down = 0, races = 24;
    for (int seed = 1; seed <= races; seed++) {
        race_free_riders();
        sim_state.tick = seed; // the line-up's shuffle and the robots' draws
        race_reset(kinds, 0, 0, 0, 1, 0);
        rider *r = world_state.slot_riders[me];
        ASSERT_NE(r, nullptr);
        int drop = sim_state.gate_drop_tick;
        while (sim_state.tick < drop + 7 * 128) {
            int held = sim_state.tick >= drop + 128;
            rider_set_throttle(r, held);
            rider_set_clutch(r, held);
            world_tick();
        }
        dVector3 up;
        dBodyVectorToWorld(r->rider_bodies[RIDER_FRAME], 0, 1, 0, up);
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        const start_gate *g = &current_track.start_gates[me];
        EXPECT_GT(hypot(p[0] - g->x, p[2] - g->z), 150) << "seed " << seed;
        down += up[1] < 0.8 || r->crash_timer > 0;
    }
    // He catches the robots filing into the lanes ahead in nearly every race,
    // and about one in five knocks him down: the crush of a real start. More
    // is the field riding into his path.
    EXPECT_LE(down, races / 4) << down << " of " << races << " races";
}

TEST_F(TrackRide, WithoutALinesFileRobotsStayOnTheGate)
{
    // The built data carries lines files: the track stays loaded while the
    // data folder becomes an empty one.
    std::string bare = home + "/data";
    ASSERT_EQ(system(("mkdir -p '" + bare + "/rabbithill'").c_str()), 0);
    setenv("QZ_HOME", bare.c_str(), 1);
    fs_shutdown();
    EXPECT_EQ(autopilot_lines_setup("rabbithill", 2), 0);
    robot_line_up("rabbithill", kBike, 4);
    float start[4][3];
    for (int s = 0; s < 4; s++)
        for (int k = 0; k < 3; k++)
            start[s][k] =
                (float)dBodyGetPosition(world_state.slot_riders[s]->rider_bodies[RIDER_FRAME])[k];
    for (int t = 0; t < 20 * 128; t++)
        world_tick();
    for (int s = 0; s < 4; s++) {
        const dReal *p = dBodyGetPosition(world_state.slot_riders[s]->rider_bodies[RIDER_FRAME]);
        EXPECT_LT(hypot(p[0] - start[s][0], p[2] - start[s][2]), 2) << s;
        EXPECT_EQ(world_state.slot_riders[s]->gates_passed, 0);
    }
}
