// ".rk" model reading, detail levels, generations, skinning and export,
// all without a GL context.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>

#include "base/fs.h"
#include "base/model.h"
#include "base/stream.h"
#include "base/util_console.h"
#include "tests/support/ts_data.h"
#include "tests/support/ts_file.h"

namespace {

struct ModelFile : ::testing::Test {
    std::string dir; // holds the data folder "data"
    void SetUp() override
    {
        ts_folders folders;
        ASSERT_TRUE(ts_folders_open(&folders, "rk", nullptr));
        dir = folders.home;
        fs_shutdown();
        util_console_clear();
    }
    void TearDown() override { fs_shutdown(); }
    std::string put(const std::string &name, const std::string &text)
    {
        std::string path = dir + "/data/" + name;
        EXPECT_TRUE(ts_write_file(path, text));
        return path;
    }
};

// One triangle mesh: shininess, alpha, colour, three vertices.
const char *tri = "32 0.5 1 0 0 3 1\n"
                  "0 0 0  0 1 0  0 0\n"
                  "1 0 0  0 1 0  1 0\n"
                  "0 0 1  0 1 0  0 1\n"
                  "0 1 2\n";

} // namespace

TEST_F(ModelFile, MalformedFilesTable)
{
    struct {
        std::string text;
        int meshes;
    } cases[] = {
        {std::string("RK1\n") + tri, 1},
        {std::string("RK1\n") + tri + tri, 2},
        {std::string("RK1\n") + tri + "32 1 1 1 1 3 1\n0 0 0", 1}, // a cut second mesh is dropped
        {"RK3\n" + std::string(tri), 0},                           // unknown version
        {"RK1\n32 1 1 1 1 -3 1\n", 0},                             // negative count
        {"RK1\n32 1 1 1 1 99999999 1\n", 0},                       // count past the bound
        {"RK1\n32 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 3\n",
         0}, // index past V
        {"RK1\n32 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 -1 2\n", 0},
        {"RK2\n-1 skel\n" + std::string(tri), 0}, // negative bone count
        {"RK1\n", 0},
        {"", 0},
    };
    int n = 0;
    for (auto &c : cases) {
        std::string path = put("m" + std::to_string(n++) + ".rk", c.text);
        mesh *m = model_read(path.c_str());
        int count = 0;
        for (mesh *k = m; k; k = k->next)
            count++;
        EXPECT_EQ(count, c.meshes) << c.text;
        model_free_meshes(m);
    }
}

TEST_F(ModelFile, FieldsAsRead)
{
    std::string path =
        put("a.rk", std::string("RK1\n") + tri +
                        "-1 0.5 0.2 0.4 0.6 3 1\n"
                        "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 0.25\n0 1 2\n");
    mesh *m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->colour[3], 1);    // lit: alpha ignored
    EXPECT_FLOAT_EQ(m->texcoords[5], 0); // v becomes 1 - v
    ASSERT_NE(m->next, nullptr);
    EXPECT_FLOAT_EQ(m->next->colour[3], 0.5f);
    EXPECT_FLOAT_EQ(m->next->texcoords[5], 0.75f);
    EXPECT_EQ(model_has_env(m), 1);
    EXPECT_EQ(m->display_list, 0u); // no GL: nothing compiled
    model_free_meshes(m);

    // the older form: white, exponent 32
    path = put("old.rk", "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n");
    m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->shininess, 32);
    EXPECT_FLOAT_EQ(m->colour[0] + m->colour[1] + m->colour[2] + m->colour[3], 4);
    EXPECT_EQ(m->bone_count, 0);
    model_free_meshes(m);
}

TEST_F(ModelFile, WeightsAndSkinning)
{
    std::string path = put("s.rk", "RK2\n2 skel\n32 1 1 1 1 2 0\n"
                                   "1 0 0  1 0 0  0 0  2 2\n"
                                   "0 0 2  0 0 1  0 0  0 0\n");
    mesh *m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(m->weights[i], 0.5f);
    // bone 0 turns a quarter about y and moves up; bone 1 stays
    float rest[6] = {0, 0, 0, 0, 0, 0}, trans[6] = {0, 1, 0, 0, 0, 0};
    float rot[18] = {0, 0, -1, 0, 1, 0, 1, 0, 0, /* identity */ 1, 0, 0, 0, 1, 0, 0, 0, 1};
    model_skin(m, rest, trans, rot, 1); // wrong bone count: nothing
    EXPECT_FLOAT_EQ(m->positions[0], 1);
    model_skin(m, rest, trans, rot, 2);
    // rotated (1,0,0) is (0,0,-1): mean with the unmoved point, plus half the lift
    EXPECT_NEAR(m->positions[0], 0.5f, 1e-6);
    EXPECT_NEAR(m->positions[1], 0.5f, 1e-6);
    EXPECT_NEAR(m->positions[2], -0.5f, 1e-6);
    float len = sqrtf(m->normals[0] * m->normals[0] + m->normals[1] * m->normals[1] +
                      m->normals[2] * m->normals[2]);
    EXPECT_NEAR(len, 1, 1e-6);
    // the rest pose is kept for the next skinning
    EXPECT_FLOAT_EQ(m->positions[6], 1);
    model_free_meshes(m);
}

TEST_F(ModelFile, TangentsAlongUOrLongerEdge)
{
    // mapped triangle: u grows along x (the sign follows the winding)
    std::string path =
        put("t.rk",
            std::string("RK1\n") + tri +
                // unmapped triangle: all corners at one u v; edges 1 (x) and 3 (z)
                "32 1 1 1 1 3 1\n0 0 0 0 1 0 .5 .5\n1 0 0 0 1 0 .5 .5\n0 0 3 0 1 0 .5 .5\n0 1 2\n");
    mesh *m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(fabsf(m->tangents[0]), 1, 1e-6);
    EXPECT_NEAR(m->tangents[2], 0, 1e-6);
    mesh *u = m->next;
    ASSERT_NE(u, nullptr);
    EXPECT_NEAR(u->tangents[0], 0, 1e-6);
    EXPECT_NEAR(u->tangents[2], 1, 1e-6);
    model_free_meshes(m);
}

TEST_F(ModelFile, DetailLevelsByDistance)
{
    put("bike.rk", std::string("RK1\n") + tri);
    put("bike_lod5.rk", std::string("RK1\n") + tri + tri);
    put("bike_lod6.rk", std::string("RK1\n") + tri + tri + tri);
    put("bike_lodx.rk", std::string("RK1\n") + tri); // no number: not a level
    model_set_draw_options(0, 1, 0);
    mesh *m = model_load("@bike.rk");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->next_detail, nullptr);
    EXPECT_FLOAT_EQ(m->next_detail->switch_distance, 32);
    ASSERT_NE(m->next_detail->next_detail, nullptr);
    EXPECT_FLOAT_EQ(m->next_detail->next_detail->switch_distance, 64);
    EXPECT_EQ(m->next_detail->next_detail->next_detail, nullptr);
    struct {
        float d, scale, bias;
        float chosen;
    } cases[] = {
        {0, 1, 0, 0},    {31.9f, 1, 0, 0}, {32, 1, 0, 32}, {63.9f, 1, 0, 32},
        {64, 1, 0, 64},  {1000, 1, 0, 64}, {20, 2, 0, 32}, // a larger scale switches earlier
        {20, 1, 16, 32},                                   // the bias moves every switch closer
        {30, 1, 40, 64}, // a level whose switch falls to 0 or below is always passed
    };
    for (auto &c : cases) {
        model_set_draw_options(0, c.scale, c.bias);
        EXPECT_FLOAT_EQ(model_choose_detail(m, c.d)->switch_distance, c.chosen)
            << c.d << " " << c.scale << " " << c.bias;
    }
    model_set_draw_options(0, 1, 0);
}

// A model whose near levels shine with an environment mesh and whose far
// level has none: the environment pass has something to draw only near.
TEST_F(ModelFile, EnvironmentMeshesByLevel)
{
    const std::string chrome =
        "-1 0.5 0.2 0.4 0.6 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";
    put("fork.rk", std::string("RK1\n") + tri + chrome);
    put("fork_lod4.rk", std::string("RK1\n") + tri + chrome);
    put("fork_lod5.rk", std::string("RK1\n") + tri);
    put("plain.rk", std::string("RK1\n") + tri);
    model_set_draw_options(0, 1, 0);
    mesh *fork = model_load("@fork.rk"), *plain = model_load("@plain.rk");
    ASSERT_NE(fork, nullptr);
    ASSERT_NE(plain, nullptr);
    struct {
        const mesh *m;
        float d;
        int env;
    } cases[] = {
        {fork, 0, 1}, {fork, 20, 1}, {fork, 31.9f, 1}, {fork, 32, 0}, {fork, 500, 0}, {plain, 0, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(model_env_at(c.m, c.d), c.env) << model_name(c.m) << " at " << c.d;
}

TEST_F(ModelFile, CacheGenerationsAndPurge)
{
    std::string path = put("statue.rk", std::string("RK1\n") + tri);
    mesh *m = model_load(path.c_str());
    ASSERT_NE(m, nullptr);
    std::string upper = dir + "/data/STATUE.rk";
    EXPECT_EQ(model_load(upper.c_str()), m);
    EXPECT_NE(strstr(util_console.lines[0], "Warning: case mismatch on '"), nullptr);
    model_next_generation();
    EXPECT_EQ(model_load(path.c_str()), m); // used again: takes the new generation
    model_purge();
    EXPECT_EQ(model_load(path.c_str()), m);
    model_next_generation();
    model_purge(); // not used in this generation: deleted
    mesh *again = model_load(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(model_load((dir + "/data/none.rk").c_str()), nullptr);
}

TEST_F(ModelFile, EnvironmentLookupHasNoNan)
{
    // one vertex with an upward normal, seen from straight above and below
    std::string path = put("e.rk", "RK1\n-1 1 1 1 1 1 0\n0 0 0  0 1 0  0 0\n");
    mesh *m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    float ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, pos[3] = {0, 0, 0};
    struct {
        float eye[3];
        float u, v;
    } cases[] = {
        {{0, 5, 0}, 0.5f, 0.5f},   // seen from above, reflected straight up: the centre
        {{0, -5, 0}, 1.0f, 0.5f},  // from below, reflected straight down: on the rim
        {{-5, 0, 0}, 0.75f, 0.5f}, // horizon: radius 0.25
    };
    for (auto &c : cases) {
        model_env_coords(m, c.eye, pos, ident);
        EXPECT_FALSE(isnan(m->texcoords[0]) || isnan(m->texcoords[1]));
        EXPECT_NEAR(m->texcoords[0], c.u, 1e-5) << c.eye[1];
        EXPECT_NEAR(m->texcoords[1], c.v, 1e-5);
    }
    model_free_meshes(m);
}

TEST_F(ModelFile, PovRayExportExactText)
{
    std::string path = put("p.rk", std::string("RK1\n") + tri);
    mesh *m = model_read(path.c_str());
    ASSERT_NE(m, nullptr);
    std::string out = dir + "/p.pov";
    stream *s = fs_open(out.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(model_write_pov(m, s), 1);
    EXPECT_EQ(fs_close(s), 1);
    FILE *f = fopen(out.c_str(), "rb");
    char buf[2048] = {};
    fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_STREQ(
        buf, "mesh2 {\n"
             "\tvertex_vectors {\n\t\t3\n"
             "\t\t<0.000000,0.000000,0.000000>,\n\t\t<1.000000,0.000000,0.000000>,\n"
             "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
             "\tnormal_vectors {\n\t\t3\n"
             "\t\t<0.000000,1.000000,0.000000>,\n\t\t<0.000000,1.000000,0.000000>,\n"
             "\t\t<0.000000,1.000000,0.000000>\n\t}\n"
             "\tuv_vectors {\n\t\t3\n"
             "\t\t<0.000000,1.000000>,\n\t\t<1.000000,1.000000>,\n\t\t<0.000000,0.000000>\n\t}\n"
             "\tface_indices {\n\t\t1\n\t\t<0,1,2>\n\t}\n"
             "}\n");
    model_free_meshes(m);
}
