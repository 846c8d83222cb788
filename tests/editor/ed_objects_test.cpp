// Object edits through the editor's keys and drags, saved and loaded back.
#include <math.h>

#include "game/rules/race.h"
#include "game/shell/shell_options.h"
#include "terrain/decal_index.h"
#include "terrain/track.h"
#include "tests/editor/ed_fixture.h"
#include "tests/terrain/track_fixture.h"

namespace {

// World 20 x 20 (n = 2, c = 2.5); on the 100 pixel window at Zoom 0 world
// (x, z) is pixel ((x - 10) * 5 + 50, (z - 10) * 5 + 50); handles r = 0.5.
struct EditorObjects : ::testing::Test {
    temp_folders dirs;
    char folder[64] = "tk";
    char long_name[64] = "";

    // The order matters: the files must exist and the editor option and wiring must be set before
    // reload(), because the load reads the files and starts the editor.
    void SetUp() override
    {
        dirs.create();
        write_flat_ground(dirs, "tk");
        dirs.write("tk", "timing_gates",
                   "startinggate:\n[ 5 0 5 ] 4.0\n"
                   "checkpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\nfirstlap:\n0\nnormallap:\n0\n");
        dirs.write("tk", "statues", "[ 7 0 8 ] 3.5 null null null\n[ 9 0 2 ] -7 null null null\n");
        dirs.write("tk", "billboards", "[ 2 0 2 ] 1 1 a.png\n[ 3 0 3 ] 1 1 b.png\n");
        ASSERT_EQ(widget_keys_init(), 1);
        shell_opts.editor = 1; // the track load starts the editor
        // Reporting no widget at any position lets presses on the left of the window, such as the
        // one at world (2, 2), reach the ground.
        ts_wire({{"editor.widget_hit", "the drags cross the window where the panel sits",
                  [](ts_wiring *w) { w->editor.widget_hit = [](int, int) { return -1; }; }}});
        current_view.window_width = current_view.window_height = 100;
        ed_widgets[ED_W_ZOOM].value = 0;
        ASSERT_TRUE(reload());
    }
    // The option and the folder name are globals, so they are put back to keep later tests from
    // loading with the editor on or saving into this folder.
    void TearDown() override
    {
        track_free();
        shell_opts.editor = 0;
        race.track_dir[0] = 0;
        dirs.destroy();
    }
    // Both names are written afresh before every load, so a second load in the same test starts
    // from the same input as the first.
    int reload()
    {
        snprintf(folder, sizeof folder, "tk");
        // Named as the race's track load names it: the editor saves there.
        snprintf(race.track_dir, sizeof race.track_dir, "tk");
        return track_load(folder, long_name, sizeof long_name);
    }
    // Rounds to whole pixels of 0.2 world units, so only multiples of 0.2 are hit exactly; x = 13
    // becomes pixel 65.
    void point_at(float x, float z)
    {
        widget_pointer.x = (int)lroundf((x - 10) * 5 + 50);
        widget_pointer.y = (int)lroundf((z - 10) * 5 + 50);
    }
    // Press, one update with the pointer at the end point, release. Equal start and end points
    // make it a plain click.
    void drag(float x0, float z0, float x1, float z1)
    {
        point_at(x0, z0);
        ed_key(ed_shell.paint_key, 1);
        point_at(x1, z1);
        ed_update();
        ed_key(ed_shell.paint_key, 0);
    }
    // Reading the files back makes the checks that follow test what was written, not what the
    // editor held in memory. Pointers from statue_at or bb_at should be fetched again afterwards.
    void save_and_reload()
    {
        EXPECT_EQ(ed_key('s', 1), 1);
        ASSERT_TRUE(reload());
    }
    const statue *statue_at(int i)
    {
        return (const statue *)util_array_at(&current_track.statues, i);
    }
    const billboard *bb_at(int i)
    {
        return (const billboard *)util_array_at(&current_track.billboards, i);
    }
};

// The gate at (10, 10) has radius 3 and points along +x, so its handle is at (13, 10). Dropping
// the handle at (10, 20) turns the gate to +z with radius 10, and post_b is the offset (0, 10)
// from the centre.
TEST_F(EditorObjects, GateHandleDragSetsDirectionAndRadius)
{
    ASSERT_TRUE(ed.ter);
    ed_set_mode(ED_TIMING_GATE);
    drag(13, 10, 10, 20);
    EXPECT_EQ(ed.selected_gate, 0);
    save_and_reload();
    ASSERT_EQ(current_track.checkpoint_count, 1);
    const checkpoint &c = current_track.checkpoints[0];
    EXPECT_FLOAT_EQ(c.post_b[0], 0);
    EXPECT_FLOAT_EQ(c.post_b[2], 10);
    EXPECT_FLOAT_EQ(c.radius, 10);
}

TEST_F(EditorObjects, StatuesMoveDeleteAndDuplicate)
{
    // Statues that do not come from the file may stand before this index, so all counts and
    // indices are relative to it.
    int first = current_track.first_file_statue;
    ASSERT_EQ(current_track.statues.count, first + 2);
    ed_set_mode(ED_STATUES);
    drag(7, 8, 9, 9);
    point_at(9, 2);
    EXPECT_EQ(ed_key('x', 1), 1);
    ASSERT_EQ(current_track.statues.count, first + 1);
    // The lock blocks the copy but not the key, so the count must stay the same although ed_key
    // returns 1.
    ed.ter->deformation_locked = 1;
    point_at(15, 15);
    EXPECT_EQ(ed_key('d', 1), 1); // consumed, nothing copied
    EXPECT_EQ(current_track.statues.count, first + 1);
    ed.ter->deformation_locked = 0;
    // Names the statue to copy; the copy lands at the pointer, still at (15, 15). Its yaw of 3.5
    // shows that it came from this statue and not from the deleted one with -7.
    ed.selected_statue = first;
    EXPECT_EQ(ed_key('d', 1), 1);
    save_and_reload();
    ASSERT_EQ(current_track.statues.count, first + 2);
    EXPECT_FLOAT_EQ(statue_at(first)->x, 9);
    EXPECT_FLOAT_EQ(statue_at(first)->z, 9);
    EXPECT_FLOAT_EQ(statue_at(first + 1)->x, 15);
    EXPECT_FLOAT_EQ(statue_at(first + 1)->yaw, 3.5f);
}

// Two from the file, plus one copy, minus b.png leaves two. The copy was appended last and moves
// down to first + 1 once b.png is gone.
TEST_F(EditorObjects, BillboardsCopyAndDelete)
{
    int first = current_track.first_file_billboard;
    ed_set_mode(ED_BILLBOARDS);
    drag(2, 2, 2, 2); // selects the first file billboard
    EXPECT_EQ(ed.selected_billboard, first);
    EXPECT_EQ(ed.last_billboard_copy, -1);
    drag(15, 15, 15, 15); // empty ground: a copy
    point_at(3, 3);
    EXPECT_EQ(ed_key('x', 1), 1); // removes b.png
    save_and_reload();
    ASSERT_EQ(current_track.billboards.count, first + 2);
    EXPECT_FLOAT_EQ(bb_at(first + 1)->x, 15);
    EXPECT_STREQ(bb_at(first + 1)->texture_name, bb_at(first)->texture_name);
}

} // namespace

namespace {

struct EditorDecals : EditorTest {
    // Only the addresses matter: the tests tell images apart by comparing the pixels pointers.
    uint8_t image_a[4], image_b[4];
    void SetUp() override
    {
        EditorTest::SetUp();
        // The grid needs the terrain from the base setup and must exist before decal_insert files
        // anything in it.
        ASSERT_TRUE(decal_grid_init(t));
        struct {
            float x, z;
            uint8_t *img;
        } rows[] = {
            {8, 8, image_a},
            {9, 8, image_b},
            {10, 9, image_a},
            {60, 60, image_a},
        };
        for (auto r : rows) {
            decal d{};
            d.pixels = r.img;
            d.x = r.x;
            d.z = r.z;
            d.size = 1;
            d.aspect = 1;
            d.cos = 1;
            ASSERT_TRUE(util_array_append(&t->decals, &d));
            // The index is that of the decal just appended, so append has to come first.
            decal_insert(t, t->decals.count - 1);
        }
        ed_set_mode(ED_DECALS);
    }
    const decal *at(int i) { return (const decal *)util_array_at(&t->decals, i); }
};

// Decal 0 shows image_a, so the ones at (8, 8) and (10, 9) go, while image_b at (9, 8) stays
// although it is nearest to the pointer. The far image_a survives on distance, which leaves two.
TEST_F(EditorDecals, EraseOnlyLikeDecalsWhenHidingDifferent)
{
    ed_widgets[ED_W_HIDE_DIFFERENT].choice = 1;
    ed.selected_decal = 0;
    widget_pointer.x = 50 + 6; // world (8.96, 8): (60, 60) is beyond 50
    EXPECT_EQ(ed_key('X', 1), 1);
    // Back to 0 for the lower-case key below, which then removes image_b at (9, 8) although the
    // selection named another decal before.
    ed_widgets[ED_W_HIDE_DIFFERENT].choice = 0;
    ASSERT_EQ(t->decals.count, 2);
    EXPECT_EQ(at(0)->pixels, image_b);
    EXPECT_EQ(ed.selected_decal, 1); // the last one left with the same image
    EXPECT_EQ(at(1)->pixels, image_a);
    widget_pointer.x = 50 + 6;
    ed.selected_decal = 0;
    EXPECT_EQ(ed_key('x', 1), 0); // erases under the pointer, key not consumed
    EXPECT_EQ(t->decals.count, 1);
}

// Four decals exist at the start. Each new copy becomes the selected one and the spacing is
// measured from it, so the second step counts 0.64 + 0.64 = 1.28 from (12, 12), more than the
// spacing of 1 times the size of 1.
TEST_F(EditorDecals, PaintingCopiesOneSpacingApart)
{
    ed_widgets[ED_W_ORIENTATION].choice = 0; // "Copy"
    ed_widgets[ED_W_DECAL_SPACING].value = 1;
    ed.selected_decal = 2;
    widget_pointer.x = widget_pointer.y = 50 + 25; // world (12, 12): empty ground
    ed_key(ed_shell.paint_key, 1);
    ASSERT_EQ(t->decals.count, 5);
    EXPECT_EQ(ed.selected_decal, 4);
    widget_pointer.x += 4; // 0.64 further: within one size, nothing new
    ed_update();
    EXPECT_EQ(t->decals.count, 5);
    widget_pointer.x += 4; // 1.28 from the last: a new copy
    ed_update();
    ed_key(ed_shell.paint_key, 0);
    ASSERT_EQ(t->decals.count, 6);
    EXPECT_FLOAT_EQ(at(5)->z, 12);
    EXPECT_EQ(at(5)->pixels, image_a);
}

TEST_F(EditorTest, StatueTurnKeepsFacingAndUprightStatues)
{
    // Without a loaded track the drag acts on a statue of our own.
    ASSERT_TRUE(util_array_init(&current_track.statues, sizeof(statue)));
    // Appending copies the statue, so s can be reused with another yaw. Zeroed fields put both at
    // the origin, and the drag to (0, 5) points along +z.
    statue s{};
    s.yaw = 4;
    ASSERT_TRUE(util_array_append(&current_track.statues, &s));
    s.yaw = -7;
    ASSERT_TRUE(util_array_append(&current_track.statues, &s));
    const float p[2] = {0, 5};
    ed.drag_kind = 2;
    // The yaw of 4 must come through unchanged, whereas -7 may turn but has to stay below -2 pi,
    // about -6.28.
    ed.selected_statue = 0;
    ed_statue_drag(p);
    EXPECT_FLOAT_EQ(((statue *)util_array_at(&current_track.statues, 0))->yaw, 4);
    ed.selected_statue = 1;
    ed_statue_drag(p);
    EXPECT_LT(((statue *)util_array_at(&current_track.statues, 1))->yaw, -2 * (float)M_PI);
    // The list is global and the fixture's TearDown does not release it, so later tests would
    // otherwise find these statues.
    util_array_free(&current_track.statues);
}

} // namespace
