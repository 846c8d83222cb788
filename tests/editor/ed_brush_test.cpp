// Brush weights, Smooth, Snap, SubMode, the lock and the stroke limit.
#include <math.h>

#include "tests/editor/ed_fixture.h"

// The ground starts at height 0, so the expected height is the signed brush weight itself,
// negative when the mode lowers.
struct falloff_case {
    int mode;
    double focus;
    int dj; // sample offset along x from the centre (8, 8)
    float expected;
};

// Worked rows: focus 0.5 at offset 3 gives t = (3 - 2) / (4 - 2) = 0.5 and weight 0.25 - 0.75 + 1
// = 0.5; focus 0 at offset 1 gives t = 0.25 and weight 0.84375.
TEST_F(EditorTest, BrushFalloffFollowsFocus)
{
    // R = 4, s = 1: weight 1 inside R * focus, then 2t^3 - 3t^2 + 1 to the rim.
    const falloff_case cases[] = {
        {ED_RAISE, 0.5, 0, 1.0f},     {ED_RAISE, 0.5, 2, 1.0f},  {ED_RAISE, 0.5, 3, 0.5f},
        {ED_RAISE, 0.5, 4, 0.0f},     {ED_RAISE, 1.0, 3, 1.0f},  {ED_RAISE, 0.0, 2, 0.5f},
        {ED_RAISE, 0.0, 1, 0.84375f}, {ED_LOWER, 0.5, 3, -0.5f}, {ED_LOWER, 0.0, 0, -1.0f},
    };
    const float centre[2] = {8, 8};
    for (const falloff_case &c : cases) {
        // Start over for each row, or the brush would work on ground the row before has shaped.
        ed_free();
        terrain_init_flat(t, 3, 1.0f, 0.0f);
        ed_init(t);
        ed.mode = c.mode;
        ed_widgets[ED_W_FOCUS].value = c.focus;
        ed_brush_apply(centre);
        EXPECT_FLOAT_EQ(h(8 + c.dj, 8), c.expected)
            << "mode " << c.mode << " focus " << c.focus << " dj " << c.dj;
        EXPECT_FLOAT_EQ(h(8, 8 + c.dj), c.expected);
    }
}

// The brush works from the stroke's snapshot, so 100 updates under a still pointer end at the same
// height as one; only the next press builds on the raised ground.
TEST_F(EditorTest, HeldStrokeRisesOnceAndNextStrokeAgain)
{
    ed_set_mode(ED_RAISE);
    for (int stroke = 1; stroke <= 2; stroke++) {
        EXPECT_EQ(ed_key(ed_shell.paint_key, 1), 1);
        for (int k = 0; k < 100; k++)
            ed_update();
        EXPECT_EQ(ed_key(ed_shell.paint_key, 0), 1);
        EXPECT_FLOAT_EQ(h(8, 8), (float)stroke);
        EXPECT_FLOAT_EQ(t->max_height, (float)stroke);
    }
    // One level from ed_init and one for each of the two strokes.
    EXPECT_EQ(ed.undo_levels, 3);
    EXPECT_EQ(ed.dirty, 0);
}

TEST_F(EditorTest, SubModeAndLockKeepHeights)
{
    const float centre[2] = {8, 8};
    ed.mode = ED_RAISE;
    // Raising would take 0 to 1, which this sub-mode rejects as higher than the present height.
    ed_widgets[ED_W_SUBMODE].choice = ED_SUB_LOWER_ONLY;
    ed_brush_apply(centre);
    EXPECT_FLOAT_EQ(h(8, 8), 0.0f);
    ed_widgets[ED_W_SUBMODE].choice = ED_SUB_ASSIGN;
    // Cleared after the unlocked call, so that the last check speaks for the two locked calls
    // alone.
    t->heights_changed = 0;
    t->deformation_locked = 1;
    ed_brush_apply(centre);
    ed.mode = ED_SNAP;
    ed_snap_apply(centre);
    for (int i = 0; i < t->side * t->side; i++)
        ASSERT_EQ(t->heights[i], 0.0f);
    EXPECT_EQ(ed.dirty, 1);
    EXPECT_STREQ(ed.status, "Update needed!");
    EXPECT_EQ(t->heights_changed, 0);
}

TEST_F(EditorTest, SmoothAtUnitStrengthAveragesRowNeighbours)
{
    // The bump must be in place before the push, because Smooth reads the snapshot.
    h(8, 8) = 3.0f;
    ed_undo_push();
    ed.mode = ED_SMOOTH;
    ed_widgets[ED_W_FOCUS].value = 1.0;
    const float centre[2] = {8, 8};
    ed_brush_apply(centre);
    // Each of these three averages the bump with two zeros along x, (3 + 0 + 0) / 3 = 1; the
    // neighbouring row stays at 0.
    EXPECT_FLOAT_EQ(h(7, 8), 1.0f);
    EXPECT_FLOAT_EQ(h(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(h(9, 8), 1.0f);
    EXPECT_FLOAT_EQ(h(10, 8), 0.0f);
    EXPECT_FLOAT_EQ(h(8, 7), 0.0f);
    ed_brush_apply(centre); // no compounding from the same snapshot
    // The telling check: averaging the live heights again would give (1 + 0 + 0) / 3 here, while
    // (8, 8) would still be 1.
    EXPECT_FLOAT_EQ(h(10, 8), 0.0f);
    EXPECT_FLOAT_EQ(h(8, 8), 1.0f);
}

TEST_F(EditorTest, SnapLevelsTheBlockUnderThePointer)
{
    struct {
        double strength;
        float bump_after;
    } cases[] = {
        {0, 5.0f}, // single cells: the snapshot comes back (bump made after the push)
        {1, 0.0f}, // 2 x 2 cells: the bump in the block's middle is levelled
    };
    for (auto c : cases) {
        terrain_init_flat(t, 3, 1.0f, 0.0f);
        ed_init(t);
        ed.mode = ED_SNAP;
        ed_widgets[ED_W_STRENGTH].value = c.strength;
        if (c.strength == 0) {
            h(8, 8) = h(9, 9) = 7.0f;
        } else {
            h(9, 9) = 5.0f;
            ed_undo_push();
        }
        // The pointer is in the cell from 8 to 9; with 2 x 2 cells the block runs from 8 to 10, so
        // (9, 9) is its middle and its corners are all 0.
        const float p[2] = {8.5f, 8.5f};
        ed_snap_apply(p);
        EXPECT_FLOAT_EQ(h(9, 9), c.bump_after == 5.0f ? 0.0f : c.bump_after);
        EXPECT_FLOAT_EQ(h(8, 8), 0.0f);
    }
}

TEST_F(EditorTest, CoarseHeightInterpolatesBlockCorners)
{
    for (int i = 0; i < t->side; i++)
        for (int j = 0; j < t->side; j++)
            h(j, i) = (float)(2 * j + 3 * i);
    // Until this push the snapshot still holds the flat ground of the setup.
    ed_undo_push();
    // A plane is reproduced at every level; off the plane the corners rule.
    for (int level = 1; level <= 3; level++)
        for (int j = 0; j < 17; j += 3)
            EXPECT_FLOAT_EQ(ed_coarse_height(level, j, 5), (float)(2 * j + 15)) << level;
    // Positions between samples work too: 2 * 2.5 + 3 * 1.25 = 8.75.
    EXPECT_FLOAT_EQ(ed_height_at_level(3, 2.5f, 1.25f), 8.75f);
}
