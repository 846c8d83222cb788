// Picking the next segment's recording: a robot only takes a recording that
// continues its own from where it ends, however good another one's time.
#include "autopilot/autopilot_private.h"
#include "sim/rider.h"
#include "sim/sim.h"
#include "tests/autopilot/ap_fixture.h"

namespace {

struct Pick : ::testing::Test {
    rider *r = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(sim_open(), 1);
        ap_gates(2, 3);
        ASSERT_EQ(line_library_alloc(5), 1);
        r = rider_create("kx125", 0, "1", nullptr, nullptr, nullptr, nullptr);
        r->personality_index = 2;
        sim_state.tick = 100 * 128; // long after any slot was last picked
    }
    void TearDown() override
    {
        rider_free(r);
        ap_no_gates();
        sim_close();
    }
    // Frame at (x, 10, z).
    void place(float x, float z)
    {
        const dReal *p = dBodyGetPosition(r->rider_bodies[RIDER_FRAME]);
        rider_translate(r, x - (float)p[0], 10 - (float)p[1], z - (float)p[2]);
    }
    void follow(const std::vector<line_sample> &line)
    {
        r->followed_recording.count = 0;
        for (const line_sample &s : line)
            util_array_append(&r->followed_recording, &s);
        r->horizon_index = (int)line.size() - 5;
    }
    // The first sample of what was appended to the followed recording.
    const line_sample *appended(int before)
    {
        if (r->followed_recording.count <= before)
            return nullptr;
        return &((const line_sample *)r->followed_recording.items)[before];
    }
};

// n samples on the circle of radius R about (cx, cz), from angle a0 by da.
std::vector<line_sample> arc(int n, float cx, float cz, float R, float a0, float da, float v)
{
    std::vector<line_sample> s;
    for (int i = 0; i < n; i++) {
        float a = a0 + da * (float)i;
        s.push_back({cx + R * cosf(a), 0, cz + R * sinf(a), v, 0});
    }
    return s;
}

} // namespace

// A recording starting on the followed line's circle but far round it
// matched as well as the one continuing it; with a better time it was
// taken, and the join swept the robot across the track.
TEST_F(Pick, ARecordingFarFromTheFollowedLinesEndIsNotJoined)
{
    const float R = 300, step = 6 / R;
    std::vector<line_sample> mine = arc(20, R, 0, R, 3.14159265f, step, 30);
    const line_sample &end = mine.back();
    place(end.x, end.z);
    follow(mine);
    struct row {
        const char *what;
        int far_only; // only the far recording is there
    } rows[] = {
        {"the continuing recording is picked over the faster far one", 0},
        {"without one that continues, the far one is still picked", 1},
    };
    for (const row &w : rows) {
        line_library_empty();
        float a_end = 3.14159265f + step * 19;
        // On the same circle, 100 ft round it.
        ap_put(1, 0, arc(20, R, 0, R, a_end + 100 / R, step, 30), 320, 640);
        if (!w.far_only)
            ap_put(1, 1, arc(20, R, 0, R, a_end + step, step, 30), 640, 1280);
        for (int m = 2; m < 5; m++)
            ap_put(m, 0, ap_line(20, 0, -100.0f * m, 0, -6, 30));
        follow(mine);
        r->next_segment = 1;
        int before = r->followed_recording.count;
        ap_pick(r);
        const line_sample *a = appended(before);
        ASSERT_NE(a, nullptr) << w.what;
        float next_x = 2 * end.x - mine[18].x, next_z = 2 * end.z - mine[18].z;
        float gap = hypotf(a->x - next_x, a->z - next_z);
        if (w.far_only)
            EXPECT_GT(gap, 50) << w.what;
        else
            EXPECT_LT(gap, 5) << w.what;
    }
}
