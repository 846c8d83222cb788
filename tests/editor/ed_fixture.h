// A small flat terrain with the editor started on it, wired as the game
// wires it, in a 100 pixel window with the menu pointer at its centre: the
// tests move widget_pointer and press the editor's own paint and drag keys
// (ed_shell.paint_key, ed_shell.drag_key: the mouse buttons).
#pragma once

#include <gtest/gtest.h>

#include "editor/ed.h"
#include "game/ui/widget.h"
#include "terrain/terrain.h"
#include "tests/support/ts_wiring.h"
#include "view/scene.h"

// n = 3, c = 1: 17 x 17 samples over 16 world units. Zoom 0 on a 100 pixel
// window shows the whole world: 0.16 world units per pixel, pixel (50, 50)
// over world (8, 8).
struct EditorTest : ::testing::Test {
    terrain *t = current_terrain;
    void SetUp() override
    {
        // The wiring hands the editor the menu keys as start-up read them.
        ASSERT_EQ(widget_keys_init(), 1);
        ts_wire();
        current_view.window_width = current_view.window_height = 100;
        widget_pointer = {50, 50};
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
