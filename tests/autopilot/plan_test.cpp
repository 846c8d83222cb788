// Route planning: circle fits, connections, slot costs and planned chains.
#include "tests/autopilot/ap_fixture.h"

namespace {

// Three segments to go with ap_gates(1, 2): segment 0 is the first lap, 1 and 2 the normal lap,
// and the tests fill their slots by hand.
struct Plan : ::testing::Test {
    void SetUp() override
    {
        ap_gates(1, 2);
        ASSERT_EQ(line_library_alloc(3), 1);
    }
    void TearDown() override { ap_no_gates(); }
    // sum is the total over all tests, not an average: 6 tests of 600 are passed as 3600.
    static line_slot *tested(line_slot *s, int tests, int sum, int crashes = 0)
    {
        s->tests = tests, s->sum_next = sum, s->crashes = crashes;
        return s;
    }
};

} // namespace

TEST(CircleCenter, ThroughThreePointsOrFarAwayWhenStraight)
{
    line_sample a = {10, 3, 0, 0, 0}, b = {0, 0, 10, 0, 0}, c = {-10, 0, 0, 0, 0};
    float o[3];
    autopilot_circle_center(&a, &b, &c, o);
    EXPECT_NEAR(o[0], 0, 1e-4);
    EXPECT_NEAR(o[2], 0, 1e-4);
    // Only the first point is at height 3, so the centre takes its height from there.
    EXPECT_EQ(o[1], 3);
    // Three points along z put the centre far out along x, on either side, hence the fabsf.
    line_sample p = {0, 0, 0, 0, 0}, q = {0, 0, -2, 0, 0}, r = {0, 0, -4, 0, 0};
    autopilot_circle_center(&p, &q, &r, o);
    EXPECT_GT(fabsf(o[0]), 1e5f);
}

TEST_F(Plan, ConnectionsFollowTheEndCircleAndSpeed)
{
    struct row {
        const char *what;
        float x0, dx, v;
        int expect;
    } rows[] = {
        {"straight on", 0, 0, 30, 1},       {"2 ft aside", 2, 0, 30, 1},
        {"3 ft aside", 3, 0, 30, 0},        {"turning off", 0, 3, 30, 0},
        {"much slower start", 0, 0, 14, 0},
    };
    // Samples run from z = 0 to -32 in steps of 8, so the line goes on at -40, where each
    // candidate starts.
    line_slot *i = ap_put(0, 0, ap_line(5, 0, 0, 0, -8, 30));
    for (const row &r : rows) {
        line_slot *j = ap_put(1, 0, ap_line(3, r.x0, -40, r.dx, -8, r.v));
        EXPECT_EQ(line_connects(i, j), r.expect) << r.what;
    }
    line_slot *fast = ap_put(0, 1, ap_line(5, 0, 0, 0, -8, 40));
    EXPECT_EQ(line_connects(fast, ap_put(1, 0, ap_line(3, 0, -40, 0, -8, 20))), 0);
    // Place and speed both fit here (0, -8, then -16), so it is having just two samples that rules
    // the connection out.
    EXPECT_EQ(line_connects(ap_put(0, 2, ap_line(2, 0, 0, 0, -8, 30)),
                            ap_put(1, 0, ap_line(3, 0, -16, 0, -8, 30))),
              0);
}

TEST_F(Plan, SlotCostsByType)
{
    // Types 0 to 2 start from the average time, 6000 / 6 = 1000, and add for crashes; type 0
    // refuses 4 tests as too few. Type 3 turns this round: an untested slot costs nothing.
    line_slot s = {};
    struct row {
        int tests, crashes, sum, type, cost;
    } rows[] = {
        {4, 0, 4000, 0, 1000000},
        {10, 0, 10000, 0, 1000},
        {6, 2, 6000, 0, 1000 + 160},
        {6, 2, 6000, 1, 1000 + 182},
        {1, 1, 1000, 2, 1000 + 640},
        {0, 0, 0, 2, 1000000},
        {0, 0, 0, 3, 0},
        {1, 0, 0, 3, 5000},
        {3, 1, 0, 3, 7000},
        {1, 6, 0, 3, 100000},
    };
    for (const row &r : rows) {
        s.tests = r.tests, s.crashes = r.crashes, s.sum_next = r.sum;
        EXPECT_EQ(line_slot_cost(&s, r.type), r.cost)
            << r.tests << " " << r.crashes << " type " << r.type;
    }
}

TEST_F(Plan, ThePlanChainsTheCheapestProvenRecordings)
{
    // Segment 0 (first lap), then the normal lap 1 -> 2 -> 1: two parallel
    // tracks of recordings, the one at x = 0 faster.
    for (int lane = 0; lane < 2; lane++) {
        float x = lane * 20.0f;
        for (int m = 0; m < 3; m++) {
            // Six samples 8 apart span 40, so each segment ends on the next one's first sample,
            // while the lanes stay 20 apart, too far to cross between.
            line_slot *s = ap_put(m, lane, ap_line(6, x, -40.0f * m, 0, -8, 30));
            tested(s, 6, 6 * (lane ? 900 : 600));
        }
    }
    // (A straight end connects along its whole line, so segment 2 leads
    // back into segment 1 and the normal lap closes.)
    autopilot_plan_all();
    // The plan holds slot ids, not slot indices, and 0 where nothing is planned.
    const int *plan = line_library.plan[0];
    for (int m = 0; m < 3; m++)
        EXPECT_EQ(plan[m], line_segment_slots(m)[0].id) << m;
    // Untested recordings are never planned for type 0.
    for (int m = 0; m < 3; m++)
        for (int j = 0; j < 2; j++)
            line_segment_slots(m)[j].tests = 0;
    autopilot_plan_all();
    for (int m = 0; m < 3; m++)
        EXPECT_EQ(line_library.plan[0][m], 0);
}

TEST_F(Plan, NoConnectionLeavesNoChain)
{
    static uint8_t back[2][LINE_SLOTS][LINE_SLOTS];
    static int A[LINE_SLOTS][LINE_SLOTS];
    ap_put(0, 0, ap_line(6, 0, 0, 0, -8, 30));
    ap_put(1, 0, ap_line(6, 300, 0, 0, -8, 30)); // far off: nothing connects
    // This one does continue segment 1 (-40, then -48), so the gap lies between segments 0 and 1.
    ap_put(2, 0, ap_line(6, 300, -48, 0, -8, 30));
    autopilot_plan_routes(back, A, 0, 2, 3);
    for (int o = 0; o < LINE_SLOTS; o++)
        for (int i = 0; i < LINE_SLOTS; i++)
            ASSERT_EQ(A[o][i], LINE_NO_CHAIN);
    // LINE_SLOTS is one past the last slot index, so it can't be mistaken for a real predecessor.
    EXPECT_EQ(back[0][0][0], LINE_SLOTS);
}
