// Track load: objects from fixture files, the digest over exactly its file
// list, and the savers' round trips and failures.
#include <math.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "autopilot/autopilot.h"
#include "base/tex.h"
#include "base/util_alloc.h"
#include "terrain/statue_grid.h"
#include "terrain/track.h"
#include "tests/support/ts_wiring.h"
#include "track_fixture.h"

namespace {

unsigned char grey(size_t) { return 100; }

// Two start gates, two checkpoints and laps with indices out of range on purpose: 100003 and -5 do
// not name one of the two checkpoints and must be brought into range by the load.
const char *GATES = "startinggate:\n"
                    "[ 5 0 5 ] 4.0\n"
                    "[ 6 0.5 5 ] 0.5\n"
                    "checkpoints:\n"
                    "3 [ 10 0 10 ] [ 1 0 0 ]\n"
                    "4 [ 12 0 12 ] [ 0 0 1 ]\n"
                    "firstlap:\n"
                    "0 100003 1\n"
                    "normallap:\n"
                    "1 0 -5\n";

// Two rows name the shape tree.shp and one has null for all three names. The models and textures
// named here are not written by the fixture, so the rows must load without them.
const char *STATUES = "[ 3 1 4 ] 0.5 @tree.rk @tree.png @tree.shp\n"
                      "[ 7 0 8 ] 3.5 null null null\n"
                      "[ 9 0 2 ] -7 @bale.rk @bale.png @tree.shp\n";

// The first name carries a valid colour prefix, the second a prefix that is not hexadecimal and
// the third none.
const char *BILLBOARDS = "[ 1 2 3 ] 4 0.5 #ff8000#flag.png\n"
                         "[ 2 0 2 ] 1 1 #ff80zz#flag.png\n"
                         "[ 3 0 3 ] 1 1 plain.png\n";

// Three row layouts: a start flagger with a second position and a walk time, a finish flagger, and
// a checkpoint flagger with four checkpoint numbers, of which -3 and 9 are out of range.
const char *FLAGGERS = "[ 1 0 1 ] [ 2 0 2 ] 3 0.5 1.5 sf0.png sf1.png sf2.png sf3.png sf4.png\n"
                       "[ 4 0 4 ] 2 0.5 ff0.png ff1.png ff2.png ff3.png\n"
                       "[ 5 0 5 ] 2 0.5 -3 0 1 9 cf.png cfw.png\n";

// The smallest model: one lit mesh of one triangle.
const char *TRIANGLE = "RK1\n"
                       "0 1 1 1 1 3 1\n"
                       "0 0 0 0 1 0 0 0\n"
                       "1 0 0 0 1 0 1 0\n"
                       "0 0 1 0 1 0 0 1\n"
                       "0 1 2\n";

// Each test starts with a complete small track on disk but nothing loaded. Tests change files
// first and then call load(), which puts the result in the global track, lighting and terrain
// records that the helpers read.
struct Track : ::testing::Test {
    temp_folders dirs;
    char folder[64] = "tk";
    char long_name[64] = "";

    void SetUp() override
    {
        dirs.create();
        write_flat_ground(dirs, "tk");
        dirs.write("tk", "timing_gates", GATES);
        dirs.write("tk", "statues", STATUES);
        dirs.write("tk", "billboards", BILLBOARDS);
        dirs.write("tk", "flaggers", FLAGGERS);
        // One sphere each: centre, radius, friction, stiffness, damping.
        dirs.write(".", "tree.shp", "1\n0 0 0 1 0.5 1000 10\n");
        // Gate statues take this shape, so the digest and the statue grid depend on it although no
        // statue row names it. Folder "." is the data folder itself, where names such as
        // "@tree.shp" are looked up.
        dirs.write(".", "startgate.shp", "1\n0 1 0 2 0.5 1000 10\n");
        ts_wire();
    }
    void TearDown() override
    {
        // The track goes first, while the file layer is still up; destroy() shuts that layer down.
        track_free();
        dirs.destroy();
    }
    int load()
    {
        // track_load empties the folder buffer when it fails, so the name is written again before
        // each load.
        snprintf(folder, sizeof folder, "tk");
        return track_load(folder, long_name, sizeof long_name);
    }
    const statue &statue_at(int i)
    {
        // The reference points into the array of the current track; fetch it again after another
        // load.
        return *(const statue *)util_array_at(&current_track.statues, i);
    }
    const billboard &billboard_at(int i)
    {
        return *(const billboard *)util_array_at(&current_track.billboards, i);
    }
    // RIPEMD-160 of the named data-folder files, concatenated in order.
    std::string expected_digest(std::initializer_list<std::string> files)
    {
        // One hash over the joined bytes, so the order of the files counts as much as their
        // contents.
        std::string all;
        for (const std::string &f : files)
            all += read_all(dirs.data + "/" + f);
        rmd160_ctx ctx;
        rmd160_init(&ctx);
        rmd160_update(&ctx, all.data(), (uint32_t)all.size());
        rmd160_final(&ctx);
        // The length is given because a digest may contain zero bytes, which would end a C string
        // early.
        return std::string((const char *)ctx.digest, 20);
    }
    std::string digest() { return std::string((const char *)track_digest, 20); }
};

TEST_F(Track, LoadsEveryObject)
{
    ASSERT_TRUE(load());
    EXPECT_STREQ(long_name, "tk");
    const track_state &tr = current_track;
    ASSERT_EQ(tr.start_gate_count, 2);
    // Angles are brought into the range around zero: 4.0 is more than half a turn and becomes
    // about -2.283.
    EXPECT_FLOAT_EQ(tr.start_gates[0].angle, 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(tr.start_gates[1].angle, 0.5f);
    // Gate statues stand 3 units behind the start position.
    const statue &g = statue_at(tr.start_gates[1].statue);
    // With angle 0.5 the statue is expected near x = 4.562 and z = 2.367; the height is the start
    // position's own.
    EXPECT_NEAR(g.x, 6 - 3 * sinf(0.5f), 1e-5);
    EXPECT_NEAR(g.z, 5 - 3 * cosf(0.5f), 1e-5);
    EXPECT_FLOAT_EQ(g.y, 0.5f);
    EXPECT_STREQ(g.shape_name, "@startgate.shp");

    ASSERT_EQ(tr.checkpoint_count, 2);
    EXPECT_FLOAT_EQ(tr.checkpoints[1].radius, 4.0f);
    EXPECT_FLOAT_EQ(tr.checkpoints[1].post_b[2], 1.0f);
    // Both laps share one array, first lap and then normal lap. 100003 becomes 100001, keeping its
    // 100000 offset with the index held to the last checkpoint, and -5 becomes 0.
    const int laps[] = {0, 100001, 1, 1, 0, 0};
    ASSERT_EQ(tr.first_lap_count, 3);
    ASSERT_EQ(tr.normal_lap_count, 3);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(tr.laps[i], laps[i]) << i;
    // The entry with the 100000 offset is stored but not counted, which leaves 2 of the first
    // lap's 3.
    EXPECT_EQ(tr.first_lap_counted, 2);
    EXPECT_EQ(tr.normal_lap_counted, 3);
    EXPECT_EQ(line_library_segments(), 5);

    // The two gate statues come before those of the file, which makes 2 + 3 = 5 in total.
    EXPECT_EQ(tr.first_file_statue, 2);
    ASSERT_EQ(tr.statues.count, 5);
    EXPECT_FLOAT_EQ(statue_at(2).y, 1.0f);
    // A facing of 3.5 in the file is held in memory as 2 to the power 3.5, about 11.3, while
    // smaller angles are not checked here.
    EXPECT_FLOAT_EQ(statue_at(3).facing, exp2f(3.5f));
    EXPECT_EQ(statue_at(3).model_name, nullptr);

    // 2000 roost billboards, three flaggers, then the file's three.
    EXPECT_EQ(tr.first_file_billboard, TRACK_ROOST_BILLBOARDS + 3);
    ASSERT_EQ(tr.billboards.count, TRACK_ROOST_BILLBOARDS + 6);
    EXPECT_EQ(tr.billboard_sort.count, 2 * tr.billboards.count);
    const billboard &tinted = billboard_at(tr.first_file_billboard);
    // The prefix ff8000 splits into ff, 80 and 00, that is 255, 128 and 0, and is cut from the
    // texture name.
    EXPECT_EQ(tinted.r, 255);
    EXPECT_EQ(tinted.g, 128);
    EXPECT_EQ(tinted.b, 0);
    EXPECT_STREQ(tinted.texture_name, "flag.png");
    EXPECT_FLOAT_EQ(tinted.y, 2.0f);
    const billboard &not_hex = billboard_at(tr.first_file_billboard + 1);
    // With zz in the prefix the colour stays full and the whole string, prefix included, is kept
    // as the name.
    EXPECT_EQ(not_hex.g, 255);
    EXPECT_STREQ(not_hex.texture_name, "#ff80zz#flag.png");

    // Flagger billboards follow the roost block in a fixed order: start, finish, then the
    // checkpoint flaggers. The file's own billboards come after them.
    EXPECT_EQ(tr.start_flag.billboard, TRACK_ROOST_BILLBOARDS);
    EXPECT_FLOAT_EQ(tr.start_flag.walk_time, 1.5f);
    EXPECT_EQ(tr.finish_flag.billboard, TRACK_ROOST_BILLBOARDS + 1);
    ASSERT_EQ(tr.flaggers.count, 1);
    const flagger &f = *(const flagger *)util_array_at(&tr.flaggers, 0);
    // The file has -3 0 1 9. Negative numbers become -1 and 9 is held to the last checkpoint, 1.
    const int gates[4] = {-1, 0, 1, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(f.checkpoints[i], gates[i]);
}

TEST_F(Track, GateFilesWithoutTimedLapsGiveNoTimingGates)
{
    // A normal lap whose one entry has the 100000 offset and so is not timed, a file that ends
    // before the normal lap, and an unknown section name. In each case the start gate read earlier
    // stays and the checkpoints are dropped.
    const char *files[] = {
        "startinggate:\n[ 1 0 1 ] 0\ncheckpoints:\n3 [ 1 0 1 ] [ 1 0 0 ]\n"
        "firstlap:\n0\nnormallap:\n100000\n",
        "startinggate:\n[ 1 0 1 ] 0\ncheckpoints:\n3 [ 1 0 1 ] [ 1 0 0 ]\nfirstlap:\n0\n",
        "startinggate:\n[ 1 0 1 ] 0\nbogus:\n3 [ 1 0 1 ] [ 1 0 0 ]\n",
    };
    for (const char *text : files) {
        dirs.write("tk", "timing_gates", text);
        ASSERT_TRUE(load());
        EXPECT_EQ(current_track.checkpoint_count, 0) << text;
        EXPECT_EQ(current_track.first_lap_count, 0);
        EXPECT_EQ(current_track.start_gate_count, 1);
        EXPECT_EQ(line_library_segments(), 0);
    }
}

// A row holding a number that is not finite, or a gate off the terrain (it
// is 20 ft across), ends its file like a row that does not scan: the rows
// before it stay and nothing after it is read, not even a later section.
TEST_F(Track, DamagedNumbersEndTheirFile)
{
    // Valid laps follow the rows under test, so a checkpoint count of 0 comes from the damaged row
    // and not from absent laps.
    const std::string laps = "firstlap:\n0\nnormallap:\n0\n";
    // The first case is the undamaged control. 1e39 overflows a float to infinity, while 1e38 is
    // finite but far off the terrain. A bad row in a later position also clears good checkpoints
    // before it, because the laps after it are then never read and checkpoints without laps are
    // dropped.
    struct {
        std::string gates;
        int start_gates, checkpoints;
    } cases[] = {
        {"startinggate:\n[ 5 0 5 ] 0\ncheckpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n" + laps, 1, 1},
        {"startinggate:\n[ 5 0 5 ] 0\n[ 1e38 0 5 ] 0\n[ 6 0 5 ] 0\ncheckpoints:\n"
         "3 [ 10 0 10 ] [ 1 0 0 ]\n" +
             laps,
         1, 0},
        {"startinggate:\n[ 5 0 5 ] 1e39\ncheckpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n" + laps, 0, 0},
        {"startinggate:\n[ 5 1e39 5 ] 0\ncheckpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n" + laps, 0, 0},
        {"startinggate:\n[ 5 0 -4 ] 0\ncheckpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n" + laps, 0, 0},
        {"startinggate:\n[ 5 0 5 ] 0\ncheckpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n"
         "1e39 [ 12 0 12 ] [ 0 0 1 ]\n" +
             laps,
         1, 0},
        {"checkpoints:\n3 [ 10 0 10 ] [ 1 0 0 ]\n3 [ 30 0 12 ] [ 0 0 1 ]\n" + laps, 0, 0},
        {"checkpoints:\n3 [ 10 0 10 ] [ 1e39 0 0 ]\n" + laps, 0, 0},
    };
    for (auto &c : cases) {
        dirs.write("tk", "timing_gates", c.gates.c_str());
        ASSERT_TRUE(load()) << c.gates;
        EXPECT_EQ(current_track.start_gate_count, c.start_gates) << c.gates;
        EXPECT_EQ(current_track.checkpoint_count, c.checkpoints) << c.gates;
    }
    // The damaged row stands between two good ones: the first must stay and the third must not be
    // read.
    dirs.write("tk", "statues",
               "[ 3 1 4 ] 0.5 null null null\n[ 7 1e39 8 ] 0 null null null\n"
               "[ 9 0 2 ] 0 null null null\n");
    dirs.write("tk", "billboards",
               "[ 1 2 3 ] 4 0.5 a.png\n[ 2 0 2 ] 1e39 1 b.png\n"
               "[ 3 0 3 ] 1 1 c.png\n");
    ASSERT_TRUE(load());
    // Subtracting the first file index leaves out the gate statues and, below, the roost and
    // flagger billboards.
    EXPECT_EQ(current_track.statues.count - current_track.first_file_statue, 1);
    EXPECT_EQ(current_track.billboards.count - current_track.first_file_billboard, 1);
}

TEST_F(Track, Lighting)
{
    std::string text = "sun_vector [ 0 2 0 ]\nfog [ 0.5 0.6 0.7 ] 0.01\n";
    // Nine elements are written, one more than the eight a flare source is expected to hold; the
    // ninth must be dropped without touching what follows.
    for (int i = 0; i < 9; i++)
        text += "flare_element [ 0 " + std::to_string(i) + " ] [ 1 0 0 ] 2 f.png\n";
    text += "flare_point [ 1 2 3 ]\n\nbogus 1\nambient [ 0 0 0 ]\n";
    dirs.write("tk", "lighting", text);
    ASSERT_TRUE(load());
    const track_lighting &l = current_lighting;
    // The file gives a vector of length 2; it is stored with length 1.
    EXPECT_FLOAT_EQ(l.sun_vector[1], 1.0f);
    EXPECT_FLOAT_EQ(l.fog_color[2], 0.7f);
    EXPECT_FLOAT_EQ(l.fog_density, 0.01f);
    EXPECT_FLOAT_EQ(l.ambient[0], 0.5f); // after the unknown keyword: not read
    ASSERT_EQ(l.flares.count, 1);
    // The point that follows the elements takes them along: this one source has the eight elements
    // and the position 1 2 3.
    const flare_source &f = *(const flare_source *)util_array_at(&l.flares, 0);
    EXPECT_EQ(f.count, 8);
    EXPECT_EQ(f.kind, 0);
    EXPECT_FLOAT_EQ(f.line_pos[7][1], 7.0f);
    EXPECT_FLOAT_EQ(f.pos[2], 3.0f);
}

TEST_F(Track, TerrainFailureFailsTheLoadAndClearsNames)
{
    // The second number is the cell size, and a size of 0 is refused. Ground is the one part a
    // track cannot do without, so the whole load fails.
    dirs.write("tk", "terrain.hf", "2 0 0 1 :");
    EXPECT_FALSE(load());
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(long_name, "");
    EXPECT_EQ(current_terrain->heights, nullptr);
}

TEST_F(Track, DigestCoversExactlyItsFiles)
{
    ASSERT_TRUE(load());
    // The order is part of the digest. tree.shp is named by two statues but hashed once, and
    // startgate.shp comes in through the start gates.
    const std::string expected =
        expected_digest({"tk/terrain.hf", "tk/texturelist", "tk/tilemap", "tk/timing_gates",
                         "tk/statues", "startgate.shp", "tree.shp"});
    EXPECT_EQ(digest(), expected);
    // Files outside the list leave it alone; a byte inside changes it.
    const struct {
        const char *dir, *file;
        std::string bytes;
        bool changes;
    } edits[] = {
        {"tk", "billboards", "[ 1 1 1 ] 1 1 other.png\n", false},
        {"tk", "lighting", "fog [ 0 0 0 ] 1\n", false},
        {"tk", "flaggers", "", false},
        {"tk", "decals", "[ 1 1 ] 0 1 1 d.png\n", false},
        {"tk", "shadingx2.ppm", ppm(9, 9, [](size_t) -> unsigned char { return 7; }), false},
        {"tk", "statues", "[ 3 1 5 ] 0.5 @tree.rk @tree.png @tree.shp\n", true},
        {".", "tree.shp", "1\n0 0 0 2 0.5 1000 10\n", true},
        {"tk", "tilemap", std::string(15, '\0') + "\1", true},
        {"tk", "timing_gates", "startinggate:\n[ 5 0 5 ] 4.0\n", true},
    };
    // Each edit is made alone: the file is changed, the track loaded and compared, and the old
    // bytes put back, so a difference can only come from the file at hand.
    for (const auto &e : edits) {
        std::string path = dirs.data + "/" + e.dir + "/" + e.file;
        std::string old = read_all(path);
        dirs.write(e.dir, e.file, e.bytes);
        ASSERT_TRUE(load()) << e.file;
        EXPECT_EQ(digest() != expected, e.changes) << e.file;
        // The fixture has no lighting or decals file, so those are removed again rather than
        // restored.
        if (old == "<missing>")
            unlink(path.c_str());
        else
            dirs.write(e.dir, e.file, old);
    }
    // With the files restored the digest must return to its first value, which shows that no state
    // leaks from one load to the next.
    ASSERT_TRUE(load());
    EXPECT_EQ(digest(), expected);
}

TEST_F(Track, SaversRoundTripAndKeepOldFilesOnFailure)
{
    ASSERT_TRUE(load());
    ASSERT_TRUE(billboard_save_all("@tk"));
    ASSERT_TRUE(statue_save_all("@tk"));
    ASSERT_TRUE(gate_file_save("@tk"));
    const char *files[] = {"billboards", "statues", "timing_gates"};
    std::string first[3];
    // Kept as the reference for the second save and for the failed one at the end.
    for (int i = 0; i < 3; i++)
        first[i] = read_all(dirs.user_path("tk", files[i]));
    // The 48 characters stop at the # that opens the colour prefix, so the way its digits are
    // written is not fixed here.
    EXPECT_EQ(first[0].substr(0, 48), "[1.000000 2.000000 3.000000] 4.000000 0.500000 #");
    // The saved files are found before the data folder's: load them, save
    // again, and the bytes are the same.
    ASSERT_TRUE(load());
    // Still 2 + 3: had the save written the gate statues too, this load would create them twice
    // and count 7.
    EXPECT_EQ(current_track.statues.count, 5);
    EXPECT_EQ(current_track.checkpoint_count, 2);
    EXPECT_EQ(billboard_at(current_track.first_file_billboard).g, 128);
    ASSERT_TRUE(billboard_save_all("@tk"));
    ASSERT_TRUE(statue_save_all("@tk"));
    ASSERT_TRUE(gate_file_save("@tk"));
    // Numbers are saved with six decimals, so the test asks for stable bytes from the first save
    // on, not for the text of the hand-written files.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(read_all(dirs.user_path("tk", files[i])), first[i]) << files[i];
    // A folder in the way of the temporary file: the save fails, the old
    // file stays whole.
    mkdir(dirs.user_path("tk", "statues.tmp").c_str(), 0755);
    EXPECT_FALSE(statue_save_all("@tk"));
    EXPECT_EQ(read_all(dirs.user_path("tk", "statues")), first[1]);
}

} // namespace

namespace {

TEST(TrackNames, OnlyDataNamesInsideTheFolders)
{
    // Two dots are refused as a whole path part but allowed inside a name, as in a..b.png. A
    // leading ! is accepted in front of @ but does not replace it.
    const struct {
        const char *name;
        int ok;
    } cases[] = {
        {"@tree.png", 1},  {"!@tree.png", 1}, {"@sub/dir/tree.png", 1},
        {"@a..b.png", 1},  {"tree.png", 0},   {"/etc/passwd", 0},
        {"@../secret", 0}, {"@a/../../b", 0}, {"@a//b", 0},
        {"@", 0},          {"@a\\b", 0},      {"!tree.png", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(terrain_name_ok(c.name), c.ok) << c.name;
    // Folder names carry no @ and may have a slash inside, but may not be empty, absolute or climb
    // out with two dots.
    const struct {
        const char *folder;
        int ok;
    } folders[] = {{"rabbithill", 1}, {"mine/hill", 1}, {"../etc", 0}, {"/abs", 0}, {"", 0}};
    for (const auto &f : folders)
        EXPECT_EQ(track_folder_ok(f.folder), f.ok) << f.folder;
}

TEST_F(Track, RefusedNamesLoadNothingButAreKept)
{
    // A writable array and not a literal, because the failed load empties it in place.
    char bad[] = "../tk";
    EXPECT_FALSE(track_load(bad, long_name, sizeof long_name));
    EXPECT_STREQ(bad, "");
    dirs.write("tk", "statues", "[ 1 0 1 ] 0 @m.rk /etc/hostname ../x.shp\n");
    dirs.write("tk", "billboards", "[ 1 0 1 ] 1 1 /etc/hostname\n");
    // The model does exist, so the statue itself loads and the two refused names beside it are
    // what the checks see.
    dirs.write(".", "m.rk", TRIANGLE);
    ASSERT_TRUE(load());
    const statue &s = statue_at(current_track.first_file_statue);
    EXPECT_EQ(s.texture, 0u);
    EXPECT_EQ(s.shp, nullptr);
    // The name is kept although nothing was loaded from it, so that the save below can write the
    // row back as it was.
    EXPECT_STREQ(s.shape_name, "../x.shp");
    EXPECT_EQ(billboard_at(current_track.first_file_billboard).texture, 0u);
    ASSERT_TRUE(statue_save_all("@tk"));
    EXPECT_EQ(read_all(dirs.user_path("tk", "statues")),
              "[1.000000 0.000000 1.000000] 0.000000 @m.rk /etc/hostname ../x.shp\n");
}

// Maps are looked for beside the texture (keeping a "-repeat" tail), then
// beside the model; the first variant that loads wins.
TEST_F(Track, StatueMapsAndDecals)
{
    std::string img = ppm(2, 2, grey);
    for (const char *f : {"wall-repeat.png", "wall_norm-repeat.ppm", "barn.png", "barn_spec.png",
                          "shed_norm.seq", "shed.png", "shedmodel_norm.ppm", "d.ppm"})
        dirs.write(".", f, img);
    // Replaces the image written under this name by the loop. The file is found but does not load,
    // so the search has to go on to the map beside the model.
    dirs.write(".", "shed_norm.seq", "not an animation");
    dirs.write("tk", "statues",
               "[ 1 0 1 ] 0 @wall.rk @wall-repeat.png null\n"
               "[ 2 0 2 ] 0 @barn.rk @barn.png null\n"
               "[ 3 0 3 ] 0 @shedmodel.rk @shed.png null\n");
    // The second decal names a texture that does not exist and must be dropped.
    dirs.write("tk", "decals", "[ 5 6 ] 0.5 2 3 @d.ppm\n[ 1 1 ] 0 1 1 @missing.ppm\n");
    for (const char *m : {"wall.rk", "barn.rk", "shedmodel.rk"})
        dirs.write(".", m, TRIANGLE);
    ASSERT_TRUE(load());
    int first = current_track.first_file_statue;
    // The _norm part goes before the -repeat tail, not at the end of the name.
    EXPECT_STREQ(tex_name(statue_at(first).normal_map), "@wall_norm-repeat.ppm");
    EXPECT_EQ(statue_at(first).specular_map, 0u);
    EXPECT_EQ(statue_at(first + 1).normal_map, 0u);
    EXPECT_STREQ(tex_name(statue_at(first + 1).specular_map), "@barn_spec.png");
    EXPECT_STREQ(tex_name(statue_at(first + 2).normal_map), "@shedmodel_norm.ppm");

    // Only the decal whose texture loads is kept, in the buckets it covers.
    terrain *t = current_terrain;
    ASSERT_EQ(t->decals.count, 1);
    const decal &d = *(const decal *)util_array_at(&t->decals, 0);
    EXPECT_FLOAT_EQ(d.sin, sinf(0.5f));
    // The grid has 8 x 8 buckets over 20 ft: 5 / 20 * 8 is 2 and 6 / 20 * 8 is 2.4, cut to 2, so
    // the decal's centre lies in bucket 2 * 8 + 2 = 18.
    int col = (int)(5 / t->world_size * 8), row = (int)(6 / t->world_size * 8);
    EXPECT_EQ(t->decal_grid[row * 8 + col].count, 1);
    ASSERT_TRUE(terrain_save(t, "@tk"));
    EXPECT_EQ(read_all(dirs.user_path("tk", "decals")),
              "[5.000000 6.000000] 0.500000 2.000000 3.000000 @d.ppm\n");
}

} // namespace

namespace {

// With the simulation's shape loader: statues whose shape loads enter the
// statue grid, and the digest is the one of the track without shapes.
TEST_F(Track, ShapesFromTheLoaderFillTheGridAndKeepTheDigest)
{
    // Runs the first load with the shape hook set to null; the plain ts_wire() further down puts
    // the usual hooks back.
    ts_wire({{"track.shape_instance", "the digest of the track without shapes, to compare against",
              [](ts_wiring *w) { w->track.shape_instance = nullptr; }}});
    ASSERT_TRUE(load());
    const std::string plain = digest();
    EXPECT_EQ(statue_grid_bucket(0)->count, 0); // no loader: no shapes
    ts_wire();
    ASSERT_TRUE(load());
    // The digest covers the shape files themselves, so it must not depend on whether a loader
    // turned them into shapes.
    EXPECT_EQ(digest(), plain);
    int total = 0;
    for (int b = 0; b < STATUE_GRID_BUCKETS; b++)
        total += statue_grid_bucket(b)->count;
    // A minimum and not an exact count, since a statue that reaches into several buckets is listed
    // in each of them.
    EXPECT_GE(total, 4); // two gate statues and two file statues with shapes
    const statue &tree = statue_at(current_track.first_file_statue);
    // Buckets are stored row by row with z choosing the row, eight to a row.
    int cell = statue_grid_coord(tree.z) * 8 + statue_grid_coord(tree.x);
    const growable_array *bucket = statue_grid_bucket(cell);
    bool found = false;
    // Buckets hold statue indices as ints, not pointers, so the match is against the index of the
    // first file statue.
    for (int i = 0; i < bucket->count; i++)
        found |= ((const int *)bucket->items)[i] == current_track.first_file_statue;
    EXPECT_TRUE(found);
}

} // namespace
