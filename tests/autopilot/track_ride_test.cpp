// Riding the built default track: seeding lines from course-following laps,
// then robots racing along them. Skipped when the track was not built.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>

#include "autopilot/autopilot.h"
#include "base/fs.h"
#include "platform/wenk.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "sim/world_tick.h"
#include "terrain/track.h"

namespace {

std::string data_dir() { return std::string(TRELVANE_SOURCE_DIR) + "/build/data"; }

struct TrackRide : ::testing::Test {
    std::string home;
    void SetUp() override
    {
        struct stat st;
        if (stat((data_dir() + "/rabbithill/timing_gates").c_str(), &st) != 0)
            GTEST_SKIP() << "default track not built";
        char tmpl[] = "/tmp/trelvane-ap-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        setenv("QZ_HOME", data_dir().c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        fs_shutdown();
        ASSERT_EQ(sim_open(), 1);
        autopilot_install_hooks();
        if (getenv("AP_TRACE")) wenk_set_debug_level(1);
        char folder[] = "rabbithill", name[256];
        ASSERT_EQ(track_load(folder, name, sizeof name), 1);
    }
    void TearDown() override
    {
        if (home.empty())
            return;
        track_free();
        sim_close();
        ASSERT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
        fs_shutdown();
    }
};

} // namespace

TEST_F(TrackRide, SeedingLearnsLinesForEverySegment)
{
    ASSERT_EQ(autopilot_seed_lines(home.c_str(), "crf250(2009)", 2, 1), 1);
    int segments = line_library_segments(), filled = 0;
    for (int m = 0; m < segments; m++) {
        line_slot *s = line_segment_slots(m);
        int used = 0;
        for (int j = 0; j < LINE_SLOTS; j++)
            used += s[j].count > 0;
        filled += used > 0;
        printf("segment %d: %d\n", m, used);
    }
    EXPECT_EQ(filled, segments);
}

namespace {

int standings_order[WORLD_SLOTS], standings_n;

// Most gates first, then the earlier tick at the last gate.
void update_standings(void)
{
    standings_n = 0;
    for (int s = 0; s < WORLD_SLOTS; s++)
        if (world_state.slot_riders[s])
            standings_order[standings_n++] = s;
    auto key = [](int s) {
        rider *r = world_state.slot_riders[s];
        int g = r->gates_passed;
        int t = g > 0 && g <= r->gate_ticks.count ? ((int *)r->gate_ticks.items)[g - 1] : 0;
        return std::make_pair(-g, t);
    };
    std::sort(standings_order, standings_order + standings_n,
              [&](int a, int b) { return key(a) < key(b); });
}
int standings_count(void) { return standings_n; }
int standings_slot(int p) { return p >= 0 && p < standings_n ? standings_order[p] : -1; }
int final_lap(void) { return 2; }

} // namespace

TEST_F(TrackRide, RobotsRaceAlongSeededLines)
{
    ASSERT_EQ(autopilot_seed_lines(home.c_str(), "crf250(2009)", 2, 2), 1);
    autopilot_hook = {update_standings, standings_count, standings_slot, final_lap, nullptr};
    int robots = getenv("AP_ROBOTS") ? atoi(getenv("AP_ROBOTS")) : 8;
    sim_state.tick = 0;
    sim_state.gate_drop_tick = 13 * 128;
    for (int s = 0; s < robots && s < current_track.start_gate_count; s++) {
        const robot_roster_row *row = &robot_roster[s % AUTOPILOT_ROSTER];
        (void)row;
        rider *r = rider_create("crf250(2009)", s, "1", nullptr, nullptr, nullptr, nullptr);
        const start_gate *g = &current_track.start_gates[s];
        float y = terrain_height_at(current_terrain, g->x, g->z);
        for (int k = 0; k < 400; k++, y += 0.25f) {
            rider_reset_pose(r);
            rider_rotate(r, 0, 1, 0, g->angle);
            rider_translate(r, g->x, y, g->z);
            if (!rider_collide_terrain(r, current_terrain))
                break;
        }
        autopilot_set_personality(r, s % 3 == 0 ? "kesh" : s % 3 == 1 ? "vollan" : "pell");
        world_state.slot_riders[s] = r;
        world_state.slot_kinds[s] = WORLD_KIND_ROBOT;
    }
    world_tick_reset();
    int crashes = 0, finished = 0;
    for (int t = 0; t < 400 * 128 && finished < robots; t++) {
        world_tick();
        finished = 0;
        for (int s = 0; s < robots; s++) {
            rider *r = world_state.slot_riders[s];
            finished += r->finished;
            crashes += r->crash_timer == RIDER_CRASH_TICKS;
        }
        if (getenv("AP_TRACE") && sim_state.tick % 512 == 0) {
            rider *r = world_state.slot_riders[0];
            const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
            const dReal *v = dBodyGetLinearVel(r->rider_bodies[RIDER_FRAME]);
            printf("t=%d gp=%d pos=%.0f %.0f v=%.1f h=%d/%d state=%d thr=%.2f steer=%.2f\n",
                   sim_state.tick / 128, r->gates_passed, p[0], p[2], hypot(v[0], v[2]),
                   r->horizon_index, r->followed_recording.count, r->pilot_state,
                   r->controls.throttle, r->controls.steer);
        }
    }
    printf("finished %d of %d, crashes %d, tick %d\n", finished, robots, crashes, sim_state.tick);
    for (int s = 0; s < robots; s++) {
        rider_free(world_state.slot_riders[s]);
        world_state.slot_riders[s] = nullptr;
    }
    EXPECT_EQ(finished, robots);
}
