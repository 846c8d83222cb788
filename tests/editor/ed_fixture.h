// A small flat terrain with the editor started on it and a fixed window and
// pointer, for the editor tests.
#pragma once

#include <gtest/gtest.h>

#include "editor/ed.h"
#include "terrain/terrain.h"

enum { ED_TEST_PAINT = 0x1001, ED_TEST_DRAG = 0x1002 };

inline int ed_test_pointer_x, ed_test_pointer_y;

inline void ed_test_extent(int *w, int *h)
{
    *w = 100;
    *h = 100;
}
inline void ed_test_pointer(int *x, int *y)
{
    *x = ed_test_pointer_x;
    *y = ed_test_pointer_y;
}
inline const char *ed_test_folder(void) { return "@tk"; }

// n = 3, c = 1: 17 x 17 samples over 16 world units. Zoom 0 on a 100 pixel
// window shows the whole world: 0.16 world units per pixel, pixel (50, 50)
// over world (8, 8).
struct EditorTest : ::testing::Test {
    terrain *t = current_terrain;
    void SetUp() override
    {
        ed_shell_hooks shell{};
        shell.view_extent = ed_test_extent;
        shell.pointer = ed_test_pointer;
        shell.paint_key = ED_TEST_PAINT;
        shell.drag_key = ED_TEST_DRAG;
        ed_set_shell(&shell);
        ed_test_pointer_x = ed_test_pointer_y = 50;
        ASSERT_TRUE(terrain_init_flat(t, 3, 1.0f, 0.0f));
        ed_widgets[ED_W_ZOOM].value = 0;
        ed_widgets[ED_W_STRENGTH].value = 0;
        ed_widgets[ED_W_FOCUS].value = 0.5;
        ed_widgets[ED_W_RADIUS].value = 25; // 4 world units
        ed_widgets[ED_W_SUBMODE].choice = ED_SUB_ASSIGN;
        ed_init(t);
    }
    void TearDown() override
    {
        ed_free();
        terrain_free(t);
    }
    float &h(int j, int i) { return t->heights[i * t->side + j]; }
};
