// Terrain files: loading fixture folders, refusing bad input, and save /
// load round trips through the project's own writers.
#include <math.h>

#include <string>

#include <gtest/gtest.h>

#include "terrain/terrain.h"
#include "terrain/track.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_need.h"
#include "track_fixture.h"

namespace {

const int N = 2, SIDE = 9, TILES = 4;

unsigned ramp(size_t i) { return (unsigned)(i * 811 % 65536); }
unsigned char shade(size_t i) { return (unsigned char)(i * 7 % 256); }

struct TerrainFiles : ::testing::Test {
    temp_folders dirs;
    terrain *t = current_terrain;

    void SetUp() override
    {
        dirs.create();
        dirs.write("t1", "terrain.hf", inline_hf(N, "2.5 -10 30 ", ramp));
        dirs.write("t1", "shadingx2.ppm", ppm(SIDE, SIDE, shade));
        dirs.write("t1", "texturelist", "dirt.png\n0.5 3 9 grass.png\n");
        std::string map;
        for (int i = 0; i < TILES * TILES; i++)
            map.push_back((char)(i % 3)); // 2 is past the last tile: clamped
        dirs.write("t1", "tilemap", map);
    }
    void TearDown() override
    {
        terrain_free(t);
        dirs.destroy();
    }
};

TEST_F(TerrainFiles, LoadsInlineHeightsShadingAndTiles)
{
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    ASSERT_EQ(t->side, SIDE);
    EXPECT_FLOAT_EQ(t->cell_size, 2.5f);
    EXPECT_FLOAT_EQ(t->world_size, 20.0f);
    for (int i = 0; i < SIDE * SIDE; i++)
        EXPECT_FLOAT_EQ(t->heights[i], 40.0f * ramp(i) * 1.5259022e-05f - 10.0f);
    for (int i = 0; i < SIDE * SIDE * 3; i++)
        ASSERT_EQ(t->shading[i], shade(i));
    ASSERT_EQ(t->tile_count, 2);
    for (int i = 0; i < TILES * TILES; i++)
        EXPECT_EQ(t->tile_map[i], i % 3 > 1 ? 1 : i % 3);
    EXPECT_EQ(t->shadows[0], 0);
    // A name-only line keeps the defaults and one dirt roost type.
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t->roll_value[0][0][0], 5.0f);
    EXPECT_FLOAT_EQ(t->roll_value[0][0][1], 15.0f);
    EXPECT_EQ(t->roost[0][0].kind, 1);
    EXPECT_EQ(t->roost[0][1].kind, 0);
    EXPECT_FLOAT_EQ(t->friction_value[1][0], 0.5f);
    EXPECT_FLOAT_EQ(t->roll_value[1][0][1], 9.0f);
}

TEST_F(TerrainFiles, FullIntensityShadingIsHalvedAndShadowsInverted)
{
    unlink(dirs.path("t1", "shadingx2.ppm").c_str());
    dirs.write("t1", "shading.ppm", ppm(SIDE, SIDE, shade));
    std::string pgm = "P5\n9 9\n255\n";
    for (int i = 0; i < SIDE * SIDE; i++)
        pgm.push_back((char)i);
    dirs.write("t1", "shadows.pgm", pgm);
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    for (int i = 0; i < SIDE * SIDE * 3; i++)
        ASSERT_EQ(t->shading[i], shade(i) >> 1);
    for (int i = 0; i < SIDE * SIDE; i++)
        ASSERT_EQ(t->shadows[i], 255 - i);
}

TEST_F(TerrainFiles, BadHeadersAreRefused)
{
    const char *headers[] = {
        "",                 // nothing
        "4 1 0",            // too few items
        "0 1 0 1 :",        // level count below range
        "12 1 0 1 :",       // above range
        "2 0 0 1 :",        // zero cell size
        "2 -2 0 1 :",       // negative cell size
        "2 1e39 0 1 :",     // cell size overflows to infinity
        "2 1 5 1 :",        // min above max
        "2 1 -1e39 1 :",    // non-finite min
        "2 1 -3e38 3e38 :", // a range that overflows to infinity
    };
    for (const char *h : headers) {
        dirs.write("t1", "terrain.hf", h);
        EXPECT_FALSE(terrain_load(t, "@t1", 1)) << h;
        EXPECT_EQ(t->heights, nullptr) << h;
    }
}

TEST_F(TerrainFiles, ShortOrMissingDataFailsTheLoad)
{
    std::string hf = inline_hf(N, "2.5 -10 30 ", ramp);
    std::string map(TILES * TILES, '\0');
    struct {
        const char *file;
        std::string bytes;
    } cases[] = {
        {"terrain.hf", hf.substr(0, hf.size() - 1)},                              // one byte short
        {"tilemap", map.substr(0, map.size() - 1)},    {"texturelist", "\n  \n"}, // no tile types
        {"shadingx2.ppm", ppm(SIDE - 1, SIDE, shade)},                            // wrong size
        {"shadingx2.ppm", "P7\n9 9\n255\n"},                                      // unreadable
    };
    for (const auto &c : cases) {
        SetUp();
        dirs.write("t1", c.file, c.bytes);
        EXPECT_FALSE(terrain_load(t, "@t1", 1)) << c.file;
        EXPECT_EQ(t->heights, nullptr);
        EXPECT_EQ(t->tile_map, nullptr);
        TearDown();
    }
    SetUp();
    unlink(dirs.path("t1", "tilemap").c_str());
    EXPECT_FALSE(terrain_load(t, "@t1", 1));
}

TEST_F(TerrainFiles, HeaderWithoutColonAndWithoutPngIsFlatAtMin)
{
    dirs.write("t1", "terrain.hf", "2 2.5 -10 30\n");
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    for (int i = 0; i < SIDE * SIDE; i++)
        ASSERT_EQ(t->heights[i], -10.0f);
}

// Loading what was saved gives the heights within one 16-bit step, and the
// same tile map and shading bytes; a second save writes the same files.
TEST_F(TerrainFiles, SaveLoadRoundTrip)
{
    const struct {
        const char *name;
        float (*h)(int);
    } shapes[] = {
        {"hilly", [](int i) { return sinf(i * 0.37f) * 40.0f + i * 0.1f; }},
        {"flat", [](int) { return 7.25f; }},
    };
    for (const auto &sh : shapes) {
        ASSERT_TRUE(terrain_init_flat(t, 3, 3.0f, 0.0f));
        int side = t->side, tiles = terrain_tiles_per_side(t);
        float heights[17 * 17];
        for (int i = 0; i < side * side; i++)
            heights[i] = sh.h(i);
        ASSERT_TRUE(terrain_set_heights(t, heights));
        for (int i = 0; i < side * side * 3; i++)
            t->shading[i] = (uint8_t)(i * 13);
        for (int i = 0; i < tiles * tiles; i++)
            t->tile_map[i] = (uint8_t)(i & 1);
        uint8_t shading[17 * 17 * 3], map[64];
        memcpy(shading, t->shading, sizeof shading);
        memcpy(map, t->tile_map, sizeof map);
        float step = (t->max_height - t->min_height) / 65535.0f + 1e-4f;

        dirs.write("rt", "texturelist", "a.png\nb.png\n");
        ASSERT_TRUE(terrain_save(t, "@rt")) << sh.name;
        // The saved files sit in the per-user folder and are found first.
        ASSERT_TRUE(terrain_load(t, "@rt", 1)) << sh.name;
        for (int i = 0; i < side * side; i++)
            ASSERT_NEAR(t->heights[i], heights[i], step) << sh.name << " " << i;
        EXPECT_EQ(memcmp(t->shading, shading, sizeof shading), 0);
        EXPECT_EQ(memcmp(t->tile_map, map, sizeof map), 0);

        // Saving what was loaded keeps the same bytes where nothing was
        // requantised, and heights within a step again.
        std::string files[] = {"shading.ppm", "shadingx2.ppm", "tilemap"};
        std::string first[3];
        for (int i = 0; i < 3; i++)
            first[i] = read_all(dirs.user_path("rt", files[i]));
        ASSERT_TRUE(terrain_save(t, "@rt"));
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(read_all(dirs.user_path("rt", files[i])), first[i]) << files[i];
        ASSERT_TRUE(terrain_load(t, "@rt", 1));
        for (int i = 0; i < side * side; i++)
            ASSERT_NEAR(t->heights[i], heights[i], 2 * step) << sh.name << " " << i;
    }
}

TEST_F(TerrainFiles, FailedSaveLeavesOldFilesWhole)
{
    ASSERT_TRUE(terrain_init_flat(t, 2, 1.0f, 3.0f));
    ASSERT_TRUE(terrain_save(t, "@keep"));
    std::string before[2] = {read_all(dirs.user_path("keep", "terrain.hf")),
                             read_all(dirs.user_path("keep", "tilemap"))};
    // A folder in the way of the last file's temporary name makes it fail.
    mkdir(dirs.user_path("keep", "tilemap.tmp").c_str(), 0755);
    t->heights[0] = 99.0f;
    EXPECT_FALSE(terrain_save(t, "@keep"));
    EXPECT_EQ(read_all(dirs.user_path("keep", "terrain.hf")), before[0]);
    EXPECT_EQ(read_all(dirs.user_path("keep", "tilemap")), before[1]);
    EXPECT_EQ(read_all(dirs.user_path("keep", "terrain.hf.tmp")), "<missing>");
}

TEST(TileCodes, FromNames)
{
    const char *names[] = {"dirt.png",      "grass.png",          "dirt-grass-0110.png",
                           "dirt-alt2.png", "dirt-mud-1000.png",  "grass-dirt-1x01.png",
                           "rock.png",      "rock-grass-1111.png"};
    const struct {
        const char *s;
        int64_t code;
    } cases[] = {
        {"dirt.png", -1},
        {"dirt-grass-0110.png", (0 << 16) | (1 << 8) | 6},
        {"dirt-alt2.png", (0 << 16) | (0 << 8)},
        {"dirt-mud-1000.png", 0xFFFFFF00 | 8},         // no tile "mud"
        {"grass-dirt-1x01.png", (1 << 16) | (0 << 8)}, // bad mask: none
        {"rock-grass-1111.png", (6 << 16) | (1 << 8) | 15},
        {"sand-grass-0001.png", -1}, // no tile "sand"
    };
    for (const auto &c : cases)
        EXPECT_EQ(terrain_tile_name_parse(c.s, names, 8), c.code) << c.s;
}

TEST_F(TerrainFiles, TileinfoDefinitions)
{
    std::string info = "texture @dirt.png\n";
    for (int i = 9; i >= 1; i--) // nine points, given in falling key order
        info += "friction " + std::to_string(i * 0.1) + " " + std::to_string(i) + "\n";
    info += "roll_resist 1 2 0\n"
            "roost count=3 r=300 fade_a=-256 splash=1 \"texture=@a b.png\" bogus=1\n"
            "roost dig=x\n"
            "wobble 3\n"
            "addtile\n"
            "  \n"
            "texture @grass.png\n"
            "addtile\n"
            "texture @dirt-grass-1001.png\n"
            "addtile\n"
            "texture @ignored.png\n"
            "friction 2 2\n";
    unlink(dirs.path("t1", "texturelist").c_str());
    dirs.write("t1", "tileinfo", info);
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    ASSERT_EQ(t->tile_count, 3);
    // The ninth point is refused; the first eight are sorted by key.
    for (int k = 0; k < 8; k++) {
        EXPECT_FLOAT_EQ(t->friction_key[0][k], (float)(k + 2)) << k;
        EXPECT_NEAR(t->friction_value[0][k], (k + 2) * 0.1, 1e-6);
    }
    EXPECT_FLOAT_EQ(t->roll_key[0][0], 9.536743e-07f); // a 0 key is raised
    EXPECT_EQ(t->roll_key[0][1], 0.0f);
    const roost_type &r = t->roost[0][0];
    EXPECT_EQ(r.kind, 2);
    EXPECT_FLOAT_EQ(r.count, 3.0f);
    EXPECT_EQ(r.r, 300 & 0xff);
    EXPECT_EQ(r.fade_a, -2);
    EXPECT_EQ(t->roost[0][1].kind, 1);
    EXPECT_FLOAT_EQ(t->roost[0][1].dig, 1.0f); // "dig=x" kept the default
    EXPECT_EQ(t->roost[1][0].kind, 0);
    EXPECT_FLOAT_EQ(t->friction_key[1][0], 1.0f); // defaults
    EXPECT_EQ(t->tile_codes[0], 0x000000u);
    EXPECT_EQ(t->tile_codes[1], 0x010100u);
    EXPECT_EQ(t->tile_codes[2], 0x000109u);
}

// Frictions and rolling resistances no bike can ride on (not finite, or far
// beyond any ground) are warned of and skipped like any bad tileinfo line;
// in a texturelist they leave the defaults.
TEST_F(TerrainFiles, DamagedFrictionsAndResistancesAreSkipped)
{
    unlink(dirs.path("t1", "texturelist").c_str());
    dirs.write("t1", "tileinfo",
               "texture @dirt.png\n"
               "friction 1e38 1\nfriction nan 2\nfriction 0.9 inf\nfriction 0.8 12\n"
               "roll_resist 1e38 1e38 1\nroll_resist 5 nan 2\nroll_resist 6 18 3\n"
               "addtile\n");
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    ASSERT_EQ(t->tile_count, 1);
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 0.8f);
    EXPECT_FLOAT_EQ(t->friction_key[0][0], 12.0f);
    EXPECT_EQ(t->friction_key[0][1], 0.0f);
    EXPECT_FLOAT_EQ(t->roll_value[0][0][1], 18.0f);
    EXPECT_EQ(t->roll_key[0][1], 0.0f);
    unlink(dirs.path("t1", "tileinfo").c_str());
    dirs.write("t1", "texturelist", "1e38 1e38 1e38 dirt.png\n");
    ASSERT_TRUE(terrain_load(t, "@t1", 1));
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t->roll_value[0][0][0], 5.0f);
    EXPECT_FLOAT_EQ(t->roll_value[0][0][1], 15.0f);
}

// The data builder's tracks, once built, load with every part present.
TEST(BuiltTracks, LoadWhenPresent)
{
    const struct {
        const char *name;
        int n;
    } tracks[] = {{"rabbithill", 8}, {"tinytrack", 7}};
    ts_folders folders;
    TS_NEED(ts_folders_open_game(&folders, "terrain"), "no built game data");
    fs_shutdown();
    for (const auto &tr : tracks) {
        terrain *t = current_terrain;
        ASSERT_TRUE(terrain_load(t, (std::string("@") + tr.name).c_str(), 1)) << tr.name;
        EXPECT_EQ(t->levels, tr.n);
        EXPECT_GT(t->tile_count, 0);
        // The whole track: gates, laps and objects, and a digest that a
        // second load repeats.
        char folder[64], long_name[256];
        uint8_t first[TRACK_DIGEST_SIZE];
        for (int pass = 0; pass < 2; pass++) {
            snprintf(folder, sizeof folder, "%s", tr.name);
            ASSERT_TRUE(track_load(folder, long_name, sizeof long_name)) << tr.name;
            const track_state &ts = current_track;
            EXPECT_GT(ts.start_gate_count, 0) << tr.name;
            EXPECT_GT(ts.checkpoint_count, 0) << tr.name;
            EXPECT_GT(ts.first_lap_counted + ts.normal_lap_counted, 0) << tr.name;
            EXPECT_GT(ts.statues.count, ts.start_gate_count) << tr.name;
            EXPECT_GT(ts.billboards.count, ts.first_file_billboard) << tr.name;
            EXPECT_GE(ts.start_flag.billboard, 0) << tr.name;
            if (pass == 0)
                memcpy(first, track_digest, sizeof first);
            else
                EXPECT_EQ(memcmp(first, track_digest, sizeof first), 0) << tr.name;
        }
        track_free();
    }
    fs_shutdown();
}

} // namespace
