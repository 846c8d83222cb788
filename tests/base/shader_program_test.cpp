// The built-in programs on the test display's driver (Mesa under Xvfb).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "base/model.h"
#include "base/shader.h"
#include "base/stream.h"
#include "glx_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

namespace {

// Gives each test a current GL context and an empty shader_state, and skips the test where the
// driver lacks vertex or fragment shaders. The tests build the programs themselves with
// shader_init_programs and then read shader_state directly.
struct ShaderPrograms : GlContext {
    void SetUp() override
    {
        GlContext::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the driver information is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!glx_info.vertex_shader || !glx_info.fragment_shader)
            GTEST_SKIP() << "driver without GLSL";
        // handles of an earlier test's context mean nothing in this one
        shader_state = shader_slots{{0}, {0}, {0}, 0, 0, -1, -1};
    }
};

} // namespace

TEST_F(ShaderPrograms, AllFiveBuildAndSwitchesCount)
{
    ASSERT_EQ(shader_init_programs(), 1);
    for (int slot = 1; slot < SHADER_SLOTS; slot++)
        EXPECT_NE(shader_state.program[slot], 0u) << shader_program_name(slot);
    // Slot 0 stands for the fixed-function pipeline and never gets a program.
    EXPECT_EQ(shader_state.program[0], 0u);
    // Counting starts here, so the numbers below do not depend on what the build did.
    shader_state.switches = 0;
    // Selecting the current slot again is not a switch: two calls count once.
    shader_use(3);
    shader_use(3);
    EXPECT_EQ(shader_state.switches, 1);
    // Slot 6 is refused: both the current slot and the count stay as they were.
    shader_use(6);
    EXPECT_EQ(shader_state.current, 3);
    EXPECT_EQ(shader_state.switches, 1);
    shader_use(0);
    EXPECT_EQ(shader_state.switches, 2);
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Setting the matrix must leave slot 0 selected. The location was reset to -1 in SetUp, so a
    // value of 0 or more shows that the uniform was found.
    shader_set_envmat(m);
    EXPECT_EQ(shader_state.current, 0);
    EXPECT_GE(shader_state.envmat_env, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderPrograms, FailedBuildEmptiesEverySlot)
{
    ASSERT_EQ(shader_init_programs(), 1);
    // The vertex source is valid and only the fragment source fails to compile. One failed build
    // has to empty all slots, including those built successfully before it.
    EXPECT_EQ(shader_build_program(1, 1, 1, shader_vertex_source(1),
                                   "#version 110\nvoid main() { oops }\n", "broken"),
              0);
    for (int slot = 0; slot < SHADER_SLOTS; slot++) {
        EXPECT_EQ(shader_state.program[slot], 0u);
        EXPECT_EQ(shader_state.vertex[slot], 0u);
        EXPECT_EQ(shader_state.fragment[slot], 0u);
    }
    shader_use(2); // an empty slot selects the fixed-function pipeline
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    shader_use(0);
}

// The environment pass draws the same picture through the "env" program as
// through the processor's texture coordinates: a finely divided dome in front
// of the camera, a smooth environment image, pixels compared.
TEST_F(ShaderPrograms, EnvironmentShaderMatchesProcessorPath)
{
    ASSERT_EQ(shader_init_programs(), 1);
    const int N = 48;
    // The last two header numbers are the vertex and triangle counts: 49 * 49 = 2401 and 2 * 48 *
    // 48 = 4608. They must agree with the lines the two loops write.
    std::string rk = "RK1\n-1 1 1 1 1 " + std::to_string((N + 1) * (N + 1)) + " " +
                     std::to_string(2 * N * N) + "\n";
    char line[200];
    for (int j = 0; j <= N; j++)
        for (int i = 0; i <= N; i++) {
            float x = 2.0f * i / N - 1, y = 2.0f * j / N - 1, r2 = x * x + y * y;
            // Inside the unit circle the vertices lie on a sphere, where the position is also the
            // normal. Outside it the surface is flat at z = 0, and x and y are divided by their
            // length to keep the normal at unit length.
            float z = r2 < 1 ? sqrtf(1 - r2) : 0;
            float nx = r2 < 1 ? x : x / sqrtf(r2), ny = r2 < 1 ? y : y / sqrtf(r2);
            snprintf(line, sizeof line, "%f %f %f %f %f %f 0 0\n", x, y, z, nx, ny, z);
            rk += line;
        }
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++) {
            // The first corner of a grid cell; the next row starts N + 1 vertices later. For j =
            // 1, i = 0 the triangles are 49 50 99 and 49 99 98.
            int a = j * (N + 1) + i;
            snprintf(line, sizeof line, "%d %d %d\n%d %d %d\n", a, a + 1, a + N + 2, a, a + N + 2,
                     a + N + 1);
            rk += line;
        }
    std::string dir = ts_temp_dir("env");
    std::string path = dir + "/dome.rk";
    ASSERT_TRUE(ts_write_file(path, rk));
    // read as the fixed-function path would: arrays, no display list, so both
    // passes below draw the same arrays
    int fragment_flag = glx_info.fragment_shader;
    glx_info.fragment_shader = 0;
    mesh *dome = model_read(path.c_str());
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // flag cleared.
    glx_info.fragment_shader = fragment_flag;
    ASSERT_NE(dome, nullptr);
    ASSERT_EQ(dome->display_list, 0u);

    // environment image: red across u, green across v
    const int S = 64;
    // The buffer has room for all mip levels. The loops fill only the first, and img_mip_build_rgb
    // derives the others from it.
    std::vector<unsigned char> env(img_mip_bytes(S, S, 3));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            unsigned char *p = &env[(y * S + x) * 3];
            p[0] = (unsigned char)(x * 255 / (S - 1));
            p[1] = (unsigned char)(y * 255 / (S - 1));
            p[2] = 128;
        }
    img_mip_build_rgb(env.data(), S, S);
    uint32_t tex = tex_create(env.data(), S, S, 3, 0, 0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2, 1.2, -1.2, 1.2, 0.1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // pos repeats the translation in the modelview matrix, and the eye is at the origin, so the
    // reflection is computed for the place where the dome is drawn.
    float eye[3] = {0, 0, 0}, pos[3] = {0, 0, -5}, ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    model_set_camera(eye);
    std::vector<unsigned char> picture[2];
    for (int pass = 0; pass < 2; pass++) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        int fragment = glx_info.fragment_shader;
        if (pass == 0) {
            // With the flag cleared the draw takes the processor path even though the driver has
            // shaders; it is set back right after the draw.
            glx_info.fragment_shader = 0; // the processor computes the coordinates
            model_draw_env_rigid(dome, eye, pos, ident);
            glx_info.fragment_shader = fragment;
        } else {
            shader_set_envmat(ident);
            shader_use(SHADER_ENV);
            model_draw_env_rigid(dome, eye, pos, ident);
            shader_use(SHADER_FIXED);
        }
        picture[pass].resize(SIZE * SIZE * 4);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, picture[pass].data());
    }
    long diff = 0, lit = 0;
    for (int i = 0; i < SIZE * SIZE; i++) {
        const unsigned char *a = &picture[0][i * 4], *b = &picture[1][i * 4];
        // Blue is 128 all over the image and 0 in the background, so it marks the covered pixels.
        lit += a[2] > 0;
        for (int k = 0; k < 3; k++)
            diff += abs(a[k] - b[k]);
    }
    // Two black pictures would also match. The 2 x 2 square in a 2.4 x 2.4 view covers about 69%
    // of the pixels, so more than half must be lit.
    EXPECT_GT(lit, SIZE * SIZE / 2);
    // A mean over all colour channels, which lets single pixels differ by more through
    // interpolation and rounding.
    EXPECT_LT((double)diff / (SIZE * SIZE * 3), 4.0);
    model_free_meshes(dome);
}
