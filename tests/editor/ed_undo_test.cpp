// The undo ring and the editor keys.
#include "tests/editor/ed_fixture.h"

// Pushes height and shading states into the undo ring, steps back through them, then sends keys
// and pointer positions to the editor and checks what they change. An undo level carries both
// heights and shading, and the newest push equals the ground on screen, so undo goes to the level
// below it. Key presses start a stroke, drag or panel action, and ed_update then applies the
// pointer position while the key is held.
TEST_F(EditorTest, UndoRestoresEightLevelsAndDropsOlder)
{
    for (int k = 1; k <= 9; k++) {
        h(3, 4) = (float)k;
        t->shading[0] = (uint8_t)(10 * k);
        ed.dirty = 1;
        ed_undo_push();
    }
    EXPECT_EQ(ed.undo_levels, 8);
    // The ninth push dropped the state with k = 1, leaving 2 to 9. As 9 is the current ground,
    // seven undos succeed, from 8 down to 2.
    for (int k = 8; k >= 2; k--) {
        EXPECT_EQ(ed_undo(), 1);
        EXPECT_STREQ(ed.status, "Undo!");
        EXPECT_FLOAT_EQ(h(3, 4), (float)k);
        EXPECT_FLOAT_EQ(ed.snapshot[4 * t->side + 3], (float)k);
        EXPECT_EQ(t->shading[0], 10 * k);
    }
    EXPECT_EQ(ed_undo(), 0);
    EXPECT_STREQ(ed.status, "No more undo levels!");
    EXPECT_FLOAT_EQ(h(3, 4), 2.0f);
}

TEST_F(EditorTest, UndoAfterAStrokeRestoresTheLoadedGround)
{
    // The loaded ground is itself a level, but there is nothing below it to return to.
    EXPECT_EQ(ed_key(ED_KEY_BACKSPACE, 1), 1);
    EXPECT_STREQ(ed.status, "No more undo levels!");
    uint8_t shade = t->shading[8 * t->side * 3 + 8 * 3];
    ed_key(ed_shell.paint_key, 1);
    ed_update();
    ed_key(ed_shell.paint_key, 0);
    ASSERT_FLOAT_EQ(h(8, 8), 1.0f);
    EXPECT_EQ(ed_key(ED_KEY_BACKSPACE, 1), 1);
    EXPECT_FLOAT_EQ(h(8, 8), 0.0f);
    EXPECT_EQ(t->shading[8 * t->side * 3 + 8 * 3], shade);
}

TEST_F(EditorTest, KeysStepSettingsWithinRanges)
{
    struct {
        int key;
        int widget;
        double before, after;
    } cases[] = {
        {'=', ED_W_ZOOM, 7.75, 8},    {'-', ED_W_ZOOM, -2.75, -3},    {'=', ED_W_ZOOM, 1, 1.5},
        {']', ED_W_STRENGTH, 4.9, 5}, {'[', ED_W_STRENGTH, 0, -0.25},
    };
    // Steps that would pass a limit stop on it: zoom 7.75 + 0.5 gives 8, not 8.25, and strength
    // 4.9 + 0.25 gives 5.
    for (auto c : cases) {
        ed_widgets[c.widget].value = c.before;
        EXPECT_EQ(ed_key(c.key, 1), 1);
        EXPECT_DOUBLE_EQ(ed_widgets[c.widget].value, c.after) << (char)c.key;
    }
    EXPECT_STREQ(ed.status, "Pressed 0x5b ('[')");
    EXPECT_EQ(ed_key(ED_KEY_TAB, 1), 0);
    EXPECT_EQ(ed_key('q', 1), 0);
}

TEST_F(EditorTest, ModeKeysPushOnlyWhenDirty)
{
    h(1, 1) = 2.0f;
    ed.dirty = 1;
    EXPECT_EQ(ed_key('2', 1), 1);
    // The first press pushed and cleared the dirty flag, so the repeat adds no level: the loaded
    // ground plus one push makes 2.
    EXPECT_EQ(ed_key('2', 1), 1);
    EXPECT_EQ(ed.mode, ED_SNAP);
    EXPECT_EQ(ed.undo_levels, 2);
    EXPECT_EQ(ed_key('9', 1), 1);
    EXPECT_EQ(ed.mode, ED_TIMING_GATE);
    EXPECT_EQ(ed.undo_levels, 2);
}

TEST_F(EditorTest, ViewDragMovesTheCentreWithThePointer)
{
    EXPECT_EQ(ed_key(ed_shell.drag_key, 1), 1);
    widget_pointer.x = 60;
    ed_update();
    ed_key(ed_shell.drag_key, 0);
    float p[2];
    ed_screen_to_world(50, 50, p);
    // Ten pixels to the right shift the view by 1.6 units, so the window centre now shows 6.4.
    EXPECT_FLOAT_EQ(p[0], 8.0f - 1.6f);
    EXPECT_FLOAT_EQ(p[1], 8.0f);
}

TEST_F(EditorTest, PanelTakesPressesOverIt)
{
    // 100 pixel window: panel units of 1.5625 pixels, rows 1.5 units from 0.5.
    struct {
        int x, y, widget;
    } cases[] = {
        {10, 1, 0},
        {10, 4, 1},
        {10, 90, ED_W_DUMMY},
        {40, 50, -1},
    };
    for (auto c : cases) {
        widget_pointer.x = c.x;
        widget_pointer.y = c.y;
        ed_update();
        EXPECT_EQ(ed.hot_widget, c.widget) << c.x << "," << c.y;
    }
    widget_pointer.x = 10;
    widget_pointer.y = 4; // "Lower"
    // The loop left the hot widget at -1 and no ed_update has run since, so the press itself must
    // find the button under the pointer.
    EXPECT_EQ(ed_key(ed_shell.paint_key, 1), 0);
    EXPECT_EQ(ed.mode, ED_LOWER);
    EXPECT_EQ(ed_key(ed_shell.paint_key, 0), 1);
    EXPECT_EQ(ed.paint, 0);
    widget_pointer.y = 90; // background: nothing painted
    ed_key(ed_shell.paint_key, 1);
    for (int k = 0; k < 40; k++)
        ed_update();
    ed_key(ed_shell.paint_key, 0);
    for (int i = 0; i < t->side * t->side; i++)
        ASSERT_EQ(t->heights[i], 0.0f);
}
