// Gradient profiles, paint targets, edits and gradient painting.
#include "tests/editor/ed_fixture.h"

static ed_gradient *sel(void) { return ed_gradient_selected(); }

// Returns a copy, so call it again after an edit to see the new values; k must be an existing
// index.
static ed_gradient_point point(int k)
{
    return *(ed_gradient_point *)util_array_at(&sel()->points, k);
}

// Selected gradient from (0, 0) along +x with points (0, 0), (10, 5).
static void two_point_gradient(int curve)
{
    ASSERT_GE(ed_gradient_new(), 0);
    ed_gradient *g = sel();
    g->start[0] = g->start[1] = 0;
    g->end[0] = 10;
    g->end[1] = 0;
    // A new gradient comes with two points of its own, which have to go before the test's points
    // are added.
    g->points.count = g->segment_types.count = 0;
    // The type passed with a point belongs to the segment that starts there, so curve shapes the
    // stretch from 0 to 10.
    ed_gradient_add_point(g, 0, 0, curve);
    ed_gradient_add_point(g, 10, 5, 0);
}

TEST_F(EditorTest, NewGradientIsFlatAtTheViewCentre)
{
    ASSERT_EQ(ed_gradient_new(), 0);
    EXPECT_FLOAT_EQ(sel()->start[0], 8);
    EXPECT_FLOAT_EQ(sel()->end[0], 58);
    ASSERT_EQ(sel()->points.count, 2);
    EXPECT_FLOAT_EQ(point(1).distance, 50);
    EXPECT_FLOAT_EQ(ed_gradient_linear_value(30, -4), 0);
}

// The profile climbs 0.5 per unit and stays level past its ends. Linear uses the distance along x
// alone, radial the distance from the start: (2, 7) gives sqrt(53) * 0.5 = 3.64. With only two
// points the curved segment matches the straight one.
TEST_F(EditorTest, ProfileAndPaintTargets)
{
    struct {
        int curve;
        float x, z, linear, radial;
    } cases[] = {
        {0, 5, 0, 2.5f, 2.5f}, {0, -3, 0, 0, 0},
        {0, 12, 0, 5, 5},      {0, -5, 3, 0, 1.5f}, // behind the start: distance to the half-line
        {1, 5, 0, 2.5f, 2.5f}, {1, 2, 7, 1, 3.6400549f},
    };
    for (auto c : cases) {
        ed_free();
        ed_init(t);
        two_point_gradient(c.curve);
        EXPECT_NEAR(ed_gradient_linear_value(c.x, c.z), c.linear, 1e-5f) << c.x << "," << c.z;
        EXPECT_NEAR(ed_gradient_radial_value(c.x, c.z), c.radial, 1e-5f) << c.x << "," << c.z;
    }
    // The gradient of the last row, a curved one, is still selected here.
    EXPECT_FLOAT_EQ(ed_gradient_slope_at(0), 0.5f);
    EXPECT_FLOAT_EQ(ed_gradient_slope_at(1), 0.5f);
}

TEST_F(EditorTest, SetFromTerrainThinsStraightGround)
{
    // All ground on the way is level, so only the two end points survive and the height of 5 at
    // the far end is replaced.
    two_point_gradient(0);
    ed_gradient_set_from_terrain();
    ASSERT_EQ(sel()->points.count, 2);
    EXPECT_FLOAT_EQ(point(1).distance, 10);
    EXPECT_EQ(*(uint8_t *)util_array_at(&sel()->segment_types, 0), 0);
}

TEST_F(EditorTest, EditPressInsertsAndDragsPoints)
{
    two_point_gradient(0);
    ed_widgets[ED_W_GRANULARITY].value = 0.5;
    // In these edits x is the distance and -z the height. With granularity 0.5, 3.6 rounds to 3.5
    // and 1.8 to 2.0; 11 lies past the next point at 10, which removes the dragged point and ends
    // the drag.
    const float press[2] = {4, -2}, drag[2] = {3.6f, -1.8f}, past[2] = {11, -1};
    ed_gradient_edit_press(press);
    ASSERT_EQ(sel()->points.count, 3);
    EXPECT_EQ(ed.selected_point, 1);
    ed_gradient_edit_drag(drag);
    EXPECT_FLOAT_EQ(point(1).distance, 3.5f);
    EXPECT_FLOAT_EQ(point(1).height, 2.0f);
    ed_gradient_edit_drag(past);
    EXPECT_EQ(sel()->points.count, 2);
    EXPECT_EQ(ed.selected_point, -1);
    EXPECT_EQ(ed.drag_kind, 0);
}

TEST_F(EditorTest, GradientPaintAtNegativeStrengthMovesHalfWay)
{
    two_point_gradient(0);
    // A single point makes the profile the same height everywhere.
    sel()->points.count = sel()->segment_types.count = 0;
    ed_gradient_add_point(sel(), 0, 4, 0); // flat profile at height 4
    ed.mode = ED_GRAD_LINEAR_PAINT;
    ed_widgets[ED_W_STRENGTH].value = -1;
    ed_widgets[ED_W_FOCUS].value = 1;
    const float centre[2] = {8, 8};
    // Each application moves by half of the whole way from 0 to 4 and stops at the target; halving
    // the remaining way would give 2, 3, 3.5 instead.
    const float expected[] = {2, 4, 4};
    for (float e : expected) {
        ed_brush_apply(centre);
        EXPECT_FLOAT_EQ(h(8, 8), e);
    }
}
