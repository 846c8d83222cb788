// The triangle budget of the built bike and rider models: every part but the
// plates has detail levels taking over at 16, 32 and 64 ft, each lighter
// than the one before; bike and rider together stay within the budget of
// each level; and a full starting gate of the default track, seen from any
// of its places, draws under 100,000 model triangles.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "base/fs.h"
#include "base/model.h"
#include "sim/bike.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_wiring.h"

namespace {

const char *kData = TRELVANE_BINARY_DIR "/data";

// The models one outside rider shows, and whether each has detail levels.
const struct {
    int asset;
    int levels;
} kOutside[] = {
    {BIKE_FRAME_MODEL, 1},       {BIKE_FORK_UPPER_MODEL, 1},  {BIKE_FORK_LOWER_MODEL, 1},
    {BIKE_SWINGARM_MODEL, 1},    {BIKE_FRONT_WHEEL_MODEL, 1}, {BIKE_REAR_WHEEL_MODEL, 1},
    {BIKE_BODY_MODEL, 1},        {BIKE_HEAD_MODEL, 1},        {BIKE_SIDE_PLATES_MODEL, 0},
    {BIKE_FRONT_PLATE_MODEL, 0}, {BIKE_RIDER_PLATE_MODEL, 0},
};
// What the viewer sees of his own bike in first person (no rear parts, no head).
const int kOwn[] = {BIKE_FRAME_MODEL,       BIKE_FORK_UPPER_MODEL, BIKE_FORK_LOWER_MODEL,
                    BIKE_FRONT_WHEEL_MODEL, BIKE_BODY_FP_MODEL,    BIKE_SIDE_PLATES_MODEL,
                    BIKE_FRONT_PLATE_MODEL};

// Switch distances of the levels, and the most triangles bike and rider may
// have together at each (full detail first).
const float kSwitch[3] = {16, 32, 64};
const int kBudget[4] = {3600, 1800, 800, 500};

class ModelBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "budget", kData));
        fs_shutdown();
        model_set_draw_options(0, 1, 0);
    }
    void TearDown() override { fs_shutdown(); }
};

// Triangles of every mesh of one detail level (both drawing passes).
int level_triangles(const mesh *level)
{
    int n = 0;
    for (const mesh *m = level; m; m = m->next)
        n += m->triangle_count;
    return n;
}

int triangles_at(const char *name, float distance)
{
    mesh *m = name ? model_load(name) : nullptr;
    return m ? level_triangles(model_choose_detail(m, distance)) : 0;
}

// Distances inside each level: full detail, then the three "_lod" files.
const float kInside[4] = {8, 24, 48, 100};

TEST_F(ModelBudget, PartsTakeOverAt16And32And64FtEachLighter)
{
    for (int r = 0; bike_info_table[r]; r++)
        for (auto &part : kOutside) {
            const char *name = bike_info_table[r]->assets[part.asset];
            if (!part.levels || !name)
                continue;
            mesh *m = model_load(name);
            ASSERT_NE(m, nullptr) << name;
            const mesh *level = m;
            for (float at : kSwitch) {
                const mesh *next = level->next_detail;
                ASSERT_NE(next, nullptr) << name << " has no level from " << at << " ft";
                EXPECT_FLOAT_EQ(next->switch_distance, at) << name;
                EXPECT_LT(level_triangles(next), level_triangles(level))
                    << name << " from " << at << " ft";
                level = next;
            }
            EXPECT_EQ(level->next_detail, nullptr) << name;
        }
}

TEST_F(ModelBudget, BikeAndRiderWithinTheBudgetOfEachLevel)
{
    for (int r = 0; bike_info_table[r]; r++)
        for (int l = 0; l < 4; l++) {
            int total = 0;
            for (auto &part : kOutside)
                total += triangles_at(bike_info_table[r]->assets[part.asset], kInside[l]);
            EXPECT_LE(total, kBudget[l]) << bike_info_table[r]->name << " level " << l;
            EXPECT_GT(total, kBudget[l] / 4) << bike_info_table[r]->name << " level " << l;
        }
}

TEST_F(ModelBudget, FullGateFromAnyPlaceUnder100000Triangles)
{
    ts_wire();
    char folder[] = "rabbithill", long_name[256];
    ASSERT_EQ(track_load(folder, long_name, sizeof long_name), 1);
    const track_state &t = current_track;
    ASSERT_GE(t.start_gate_count, 40);
    const bike_info *b = bike_info_table[0];
    for (int g = 0; g < 40; g++) {
        const start_gate &v = t.start_gates[g];
        int total = 0;
        for (int a : kOwn)
            total += triangles_at(b->assets[a], 2);
        for (int o = 0; o < 40; o++) {
            if (o == g)
                continue;
            const start_gate &s = t.start_gates[o];
            // eye at head height over the viewer's gate, the other bike's middle
            float dx = s.x - v.x, dy = -3.0f, dz = s.z - v.z,
                  d = sqrtf(dx * dx + dy * dy + dz * dz);
            for (auto &part : kOutside)
                total += triangles_at(b->assets[part.asset], d);
        }
        EXPECT_LT(total, 100000) << "seen from gate " << g;
    }
    track_free();
}

} // namespace
