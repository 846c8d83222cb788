// "edinfo", "track.pov", identifiers and whole-or-nothing saves.
#include <string.h>
#include <sys/stat.h>

#include "base/fs.h"
#include "base/stream.h"
#include "game/rules/cfg.h"
#include "game/rules/race.h"
#include "game/shell/shell_options.h"
#include "sim/sim.h"
#include "terrain/track.h"
#include "tests/editor/ed_fixture.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_need.h"
#include "tests/terrain/track_fixture.h"

struct EditorFiles : EditorTest {
    temp_folders dirs;
    void SetUp() override
    {
        dirs.create();
        // Named as the race's track load names it: the editor reads and
        // saves its files there.
        snprintf(race.track_dir, sizeof race.track_dir, "tk");
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        race.track_dir[0] = 0;
        dirs.destroy();
    }
    std::string saved(const char *file) { return read_all(dirs.user_path("tk", file)); }
};

static void add_gradient(float x0, float z0, float x1, float z1)
{
    ASSERT_GE(ed_gradient_new(), 0);
    ed_gradient *g = (ed_gradient *)util_array_at(&ed.gradients, ed.selected_gradient);
    g->start[0] = x0;
    g->start[1] = z0;
    g->end[0] = x1;
    g->end[1] = z1;
    g->points.count = g->segment_types.count = 0;
}

static ed_gradient *gradient(int i) { return (ed_gradient *)util_array_at(&ed.gradients, i); }

// The editor as the game starts it: inside the real track load, with the
// game's own wiring. The gradients saved into "edinfo" come back when the
// track loads again (as at the next start), and saving then writes them
// again instead of an empty file.
struct EditorTrackLoad : ::testing::Test {
    ts_folders folders;
    void SetUp() override
    {
        TS_NEED(ts_folders_open_game(&folders, "edload"), "no built game data");
        fs_shutdown();
        ASSERT_EQ(sim_open(), 1);
        shell_opts.editor = 1;
        ts_wire();
        cfg_configured_track_name = "tinytrack";
    }
    void TearDown() override
    {
        if (race.loaded)
            race_track_free();
        if (sim_state.open)
            sim_close();
        shell_opts.editor = 0;
        fs_shutdown();
    }
    void load()
    {
        int kinds[TRACK_SLOTS] = {};
        race_reset(kinds, 0, 0, 0, 1, 0);
        ASSERT_TRUE(race.loaded);
    }
    std::string saved() { return read_all(folders.user + "/tinytrack/edinfo"); }
};

TEST_F(EditorTrackLoad, EdinfoRoundTripsThroughTheNextLoad)
{
    load();
    ASSERT_EQ(ed.gradients.count, 0);
    add_gradient(1, 2, 3, 4);
    ed_gradient_add_point(gradient(0), 0, 5, 1);
    ed_gradient_add_point(gradient(0), 2.5f, 6, 0);
    add_gradient(5, 6, 7, 8);
    ASSERT_TRUE(ed_edinfo_save());
    const char *text = "add_gradient 1.000000 2.000000 3.000000 4.000000\n"
                       "add_point 1 0.000000 5.000000\n"
                       "add_point 0 2.500000 6.000000\n"
                       "add_gradient 5.000000 6.000000 7.000000 8.000000\n";
    EXPECT_EQ(saved(), text);
    race_track_free();
    load();
    ASSERT_EQ(ed.gradients.count, 2);
    EXPECT_EQ(ed.selected_gradient, 1);
    ASSERT_EQ(gradient(0)->points.count, 2);
    EXPECT_EQ(*(uint8_t *)util_array_at(&gradient(0)->segment_types, 0), 1);
    EXPECT_FLOAT_EQ(((float *)util_array_at(&gradient(0)->points, 1))[0], 2.5f);
    EXPECT_FLOAT_EQ(gradient(1)->end[1], 8.0f);
    ASSERT_TRUE(ed_edinfo_save());
    EXPECT_EQ(saved(), text);
}

TEST_F(EditorFiles, EdinfoReaderIgnoresWhatItCannotUse)
{
    dirs.write("tk", "edinfo",
               "add_point 1 1 1\n" // no gradient yet
               "  add_gradient 0 0 10 0\n"
               "add_gradient 1 2\n" // too few values
               "add_pointx 1 1 1\n"
               "add_point 2 3 4\n" // 2 means a line
               "add_point 1 5\n"
               "bogus\n");
    ed_free();
    ed_init(t);
    ASSERT_EQ(ed.gradients.count, 1);
    ASSERT_EQ(gradient(0)->points.count, 1);
    EXPECT_EQ(*(uint8_t *)util_array_at(&gradient(0)->segment_types, 0), 0);
    EXPECT_FLOAT_EQ(gradient(0)->end[0], 10.0f);
}

TEST_F(EditorFiles, PovSceneOfATinyTrack)
{
    h(0, 0) = -1.0f;
    h(16, 16) = 2.0f;
    terrain_update_height_range(t);
    ASSERT_EQ(current_track.statues.count, 0);
    ASSERT_EQ(current_track.billboards.count, 0);
    ASSERT_TRUE(pov_export());
    EXPECT_EQ(saved("track.pov"), "#declare billboards = union {\n}\n"
                                  "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
                                  "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n"
                                  "\tscale <16.000000,3.000000,16.000000>\n"
                                  "\ttranslate <0,-1.000000,0>\n}\n");
}

static const char *ident_name;
static int write_ident(stream *s)
{
    pov_ident(s, ident_name);
    return 1;
}

TEST_F(EditorFiles, PovIdentifiers)
{
    struct {
        const char *name, *ident;
    } cases[] = {
        {"@models/cone.rk", "_cone"}, {"@2barrel.rk", "_2barrel"}, {"@a.b/tree-1.png", "_tree_1"},
        {"plain", "plain"},           {"@x.y.ppm", "x_y"},
    };
    for (auto c : cases) {
        ident_name = c.name;
        ASSERT_TRUE(ed_save_file("@tk", "ident", write_ident));
        EXPECT_EQ(saved("ident"), c.ident) << c.name;
    }
}

static int write_fail(stream *s)
{
    fs_puts(s, "half");
    return 0;
}

TEST_F(EditorFiles, FailedSavesLeaveTheOldFileWhole)
{
    add_gradient(1, 2, 3, 4);
    ASSERT_TRUE(ed_edinfo_save());
    std::string old = saved("edinfo");
    EXPECT_FALSE(ed_save_file("@tk", "edinfo", write_fail));
    EXPECT_EQ(saved("edinfo"), old);
    EXPECT_EQ(saved("edinfo.tmp"), "<missing>");
    mkdir(dirs.user_path("tk", "edinfo.tmp").c_str(), 0755);
    add_gradient(5, 6, 7, 8);
    EXPECT_FALSE(ed_edinfo_save());
    EXPECT_EQ(saved("edinfo"), old);
}

TEST_F(EditorFiles, SaveKeyWritesTheTrackFiles)
{
    EXPECT_EQ(ed_key('s', 1), 1);
    EXPECT_STREQ(ed.status, "Saved!");
    EXPECT_NE(saved("terrain.hf"), "<missing>");
    EXPECT_EQ(saved("edinfo"), "");
}

// The save lands whole or not at all: one file that cannot be written (a
// folder stands where its temporary file goes) leaves every file of the
// folder as it was, and the status says so; files the editor does not
// write stay through a good save, and no temporary file or staging folder
// is left behind.
TEST_F(EditorFiles, SaveIsAllOrNothing)
{
    EXPECT_EQ(ed_key('s', 1), 1);
    ASSERT_STREQ(ed.status, "Saved!");
    std::string heights = saved("terrain.hf"), gates = saved("timing_gates");
    ASSERT_NE(heights, "<missing>");
    ASSERT_TRUE(ts_write_file(dirs.user_path("tk", "lines_expert"), "learned"));
    add_gradient(1, 2, 3, 4);
    mkdir(dirs.user_path("tk", "statues.tmp").c_str(), 0755);
    ed_save_all();
    EXPECT_STREQ(ed.status, "Not saved!");
    EXPECT_EQ(saved("edinfo"), ""); // not the new gradient
    EXPECT_EQ(saved("terrain.hf"), heights);
    EXPECT_EQ(saved("timing_gates"), gates);
    rmdir(dirs.user_path("tk", "statues.tmp").c_str());
    ed_save_all();
    EXPECT_STREQ(ed.status, "Saved!");
    EXPECT_NE(saved("edinfo"), "");
    EXPECT_EQ(saved("lines_expert"), "learned");
    for (const char *f : {"edinfo.tmp", "terrain.hf.tmp", "statues.tmp"})
        EXPECT_EQ(saved(f), "<missing>") << f;
    struct stat st;
    EXPECT_NE(stat((dirs.user + "/Trelvane/.tk.saving").c_str(), &st), 0);
}
