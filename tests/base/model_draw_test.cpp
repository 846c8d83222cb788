// Which meshes the two drawing passes draw, counted in the view's render
// statistics as the game wires them, on the test display's driver.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

#include "base/model.h"
#include "glx_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"
#include "view/scene.h"

namespace {

std::string mesh_text(float shininess, int triangles)
{
    std::string t = std::to_string(shininess) + " 1 1 1 1 3 " + std::to_string(triangles) +
                    "\n"
                    "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n";
    for (int i = 0; i < triangles; i++)
        t += "0 1 2\n";
    return t;
}

} // namespace

using ModelDraw = GlContext;

TEST_F(ModelDraw, PassesPickTheirMeshes)
{
    std::string dir = ts_temp_dir("draw");
    // triangle counts tell the meshes apart: lit 1, self-lit 2, env 4 and 8
    struct {
        std::string file;
        int lit, env;
    } cases[] = {
        {mesh_text(32, 1) + mesh_text(-2, 2) + mesh_text(-1, 4) + mesh_text(-1, 8), 3, 12},
        {mesh_text(-1, 4) + mesh_text(32, 1), 0, 4}, // env first: the lit pass stops at once
    };
    float eye[3] = {0, 0, 0}, pos[3] = {0, 0, -5}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    model_set_camera(eye);
    int n = 0;
    for (auto &c : cases) {
        std::string path = dir + "/m" + std::to_string(n++) + ".rk";
        ASSERT_TRUE(ts_write_file(path, "RK1\n" + c.file));
        mesh *m = model_read(path.c_str());
        ASSERT_NE(m, nullptr);
        scene_stats.model_triangles = 0;
        model_draw_lit_rigid(m, eye, pos, rot);
        EXPECT_EQ(scene_stats.model_triangles, c.lit);
        scene_stats.model_triangles = 0;
        model_draw_env_rigid(m, eye, pos, rot);
        EXPECT_EQ(scene_stats.model_triangles, c.env);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        model_free_meshes(m);
    }
}
