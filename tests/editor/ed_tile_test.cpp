// Tile painting and the choice of transition tiles.
#include "tests/editor/ed_fixture.h"

static tile_code code(int a, int b, int mask) { return (tile_code)((a << 16) | (b << 8) | mask); }

struct EditorTiles : EditorTest {
    // Plain types 0, 1, 2, then 0/2 transitions for every mask but 12.
    const int masks[6] = {1, 3, 2, 5, 10, 4};
    void SetUp() override
    {
        EditorTest::SetUp();
        t->tile_count = 3;
        for (int i = 0; i < 3; i++)
            t->tile_codes[i] = code(i, i, 0);
        for (int m : masks)
            t->tile_codes[t->tile_count++] = code(0, 2, m);
        t->tile_codes[t->tile_count++] = code(0, 2, 8);
        ed_free();
        ed_init(t);
        ed_widgets[ED_W_TILE].value = 2;
        ed_widgets[ED_W_RADIUS].value = 6.25; // 1 world unit: one cell centre
    }
    int cell(int cx, int cz) { return t->tile_map[cz * terrain_tiles_per_side(t) + cx]; }
};

TEST_F(EditorTiles, PaintPicksTransitionsForTheNeighbours)
{
    EXPECT_EQ(ed_widgets[ED_W_TILE].max, 2);
    t->tile_map[4 * 8 + 4] = 2; // already shows the type: left alone
    const float p[2] = {7, 7};  // centre of cell (3, 3)
    ed_tile_paint(p, ed_brush_radius());
    struct {
        int cx, cz, type;
    } cases[] = {
        {3, 3, 2}, {2, 2, 3}, {3, 2, 4}, {4, 2, 5},
        {2, 3, 6}, {4, 3, 7}, {2, 4, 8}, {3, 4, 0}, // no tile with mask 12: hard edge
        {4, 4, 2}, {5, 5, 0}, {1, 1, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(cell(c.cx, c.cz), c.type) << c.cx << "," << c.cz;
    EXPECT_EQ(t->heights_changed, 1);
}

TEST_F(EditorTiles, LockAndMapEdgeWriteNothing)
{
    t->deformation_locked = 1;
    const float p[2] = {7, 7};
    ed_tile_paint(p, ed_brush_radius());
    EXPECT_EQ(cell(3, 3), 0);
    EXPECT_EQ(cell(2, 2), 0);
    t->deformation_locked = 0;
    const float edge[2] = {15, 15}; // last cell: never painted
    ed_tile_paint(edge, ed_brush_radius());
    EXPECT_EQ(cell(7, 7), 0);
    ed_tile_fit_cell(t, -1, 3, 2, 10); // off the map: nothing
    EXPECT_EQ(cell(0, 3), 0);
}
