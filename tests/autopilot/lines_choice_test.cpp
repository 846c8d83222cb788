// Choosing recordings: crossing tests, eviction by expected time, pruning at
// set-up, personalities and the roster.
#include "sim/rider.h"
#include "sim/sim.h"
#include "tests/autopilot/ap_fixture.h"

namespace {

struct Library : ::testing::Test {
    void SetUp() override
    {
        ap_gates(2, 3);
        ASSERT_EQ(line_library_alloc(5), 1);
    }
    void TearDown() override { ap_no_gates(); }
};

int used(const line_slot *s)
{
    int n = 0;
    for (int j = 0; j < LINE_SLOTS; j++)
        n += s[j].count > 0;
    return n;
}

} // namespace

TEST(Straddles, OppositeSidesOfTheLineInXZ)
{
    struct row {
        float c[2], d[2];
        int expect;
    } rows[] = {
        {{5, -1}, {5, 1}, 1},   // across the x axis
        {{5, 1}, {6, 2}, 0},    // both above
        {{-5, -1}, {-5, 3}, 1}, // beyond the segment still counts: it is a line
        {{5, 2}, {5, -0.5f}, 1},
    };
    line_sample a = {0, 0, 0, 0, 0}, b = {10, 0, 0, 0, 0};
    for (const row &r : rows) {
        line_sample c = {r.c[0], 0, r.c[1], 0, 0}, d = {r.d[0], 0, r.d[1], 0, 0};
        EXPECT_EQ(lines_segment_straddles(&a, &b, &c, &d), r.expect) << r.c[0] << " " << r.c[1];
    }
}

TEST_F(Library, EvictionPrefersTheSlowestExpectedTime)
{
    line_slot *s = line_segment_slots(0);
    // Untested slots sharing a start point: expected time = two-gate time x 5/4.
    ap_put(0, 0, ap_line(4, 0, 0, 0, -5, 30), 600, 1200);
    ap_put(0, 1, ap_line(4, 0.5f, 0, 0, -5, 30), 600, 1400);
    ap_put(0, 2, ap_line(4, 1, 0, 0, -5, 30), 600, 1300);
    EXPECT_EQ(autopilot_choose_evict_slot(s), 1);
    // A crash adds 5 s.
    s[2].crashes = 1;
    EXPECT_EQ(autopilot_choose_evict_slot(s), 2);
    // A recording with its own start point counts only 3/4 of its time.
    ap_put(0, 3, ap_line(4, 50, 0, 0, -5, 30), 600, 2000);
    EXPECT_EQ(line_expected_ticks(&s[3], s), 2500 * 3 / 4);
    EXPECT_EQ(autopilot_choose_evict_slot(s), 2);
    // Proven slots (fewer crashes than tests) are kept while fewer than 23.
    s[1].tests = 1, s[1].sum_after = 99999;
    EXPECT_EQ(autopilot_choose_evict_slot(s), 2);
    line_slot empty[LINE_SLOTS] = {};
    EXPECT_EQ(autopilot_choose_evict_slot(empty), -1);
}

TEST_F(Library, PruningLeavesAFirstLapSegmentWith43)
{
    // 45 parallel lines along -z: nothing crosses, so one pass drops only
    // the slowest.
    for (int j = 0; j < LINE_SLOTS; j++)
        ap_put(0, j, ap_line(6, (float)j * 3, 0, 0, -10, 30), 600, 1200 + j);
    lines_prune_segment(line_segment_slots(0));
    EXPECT_EQ(used(line_segment_slots(0)), 44);
    EXPECT_EQ(line_segment_slots(0)[44].count, 0);
    // One line crossing many goes too.
    for (int j = 0; j < LINE_SLOTS; j++)
        ap_put(0, j, ap_line(6, (float)j * 3, 0, 0, -10, 30), 600, 1200 + j);
    ap_put(0, 10, ap_line(6, 0, -1, 20, -10, 30), 600, 1000);
    lines_prune_segment(line_segment_slots(0));
    EXPECT_EQ(used(line_segment_slots(0)), 43);
    EXPECT_EQ(line_segment_slots(0)[10].count, 0); // the crossing one went
    EXPECT_EQ(line_segment_slots(0)[44].count, 0); // and the slowest
}

TEST(Personality, NamesPickRowsOneToFour)
{
    ASSERT_EQ(sim_open(), 1);
    rider *r = rider_create("kx125", 0, "1", nullptr, nullptr, nullptr, nullptr);
    struct row {
        const char *name;
        int index;
    } rows[] = {{"kesh", 1}, {"vollan", 2}, {"pell", 3}, {"tester", 4}, {"empty", 1}, {"Pell", 1}};
    for (const row &w : rows) {
        r->personality_index = 0;
        autopilot_set_personality(r, w.name);
        EXPECT_EQ(r->personality_index, w.index) << w.name;
    }
    rider_free(r);
    sim_close();
}

TEST(Roster, EightyRowsWithTheirTellingRows)
{
    struct row {
        int i;
        robot_roster_row r;
    } rows[] = {
        {0,
         {"20", "vollan", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr,
          nullptr}},
        {3,
         {"23", "vollan", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png",
          "@wheels-alt1.png"}},
        {23, {"43", "kesh", "crf250", nullptr, nullptr, nullptr, nullptr}},
        {39, {"59", "kesh", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr}},
        {60,
         {"80", "pell", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png",
          "@crf250-alt1.png", "@wheels-alt1.png"}},
        {61,
         {"81", "pell", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png",
          "@crf250-alt2.png", "@wheels-alt2.png"}},
    };
    auto same = [](const char *a, const char *b) {
        return (!a && !b) || (a && b && !strcmp(a, b));
    };
    for (const row &w : rows) {
        const robot_roster_row &g = robot_roster[w.i];
        EXPECT_TRUE(same(g.number, w.r.number) && same(g.personality, w.r.personality) &&
                    same(g.bike, w.r.bike) && same(g.body, w.r.body) && same(g.head, w.r.head) &&
                    same(g.bike_gfx, w.r.bike_gfx) && same(g.wheels, w.r.wheels))
            << "row " << w.i;
    }
    for (int i = 0; i < AUTOPILOT_ROSTER; i++)
        EXPECT_EQ(atoi(robot_roster[i].number), 20 + i);
}
