// Texture creation on the test display's driver: every level of the
// pyramid uploaded, wrap modes from the name.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "glx_fixture.h"
#include "tests/support/ts_file.h"
#include "tests/support/ts_temp.h"

#ifndef GL_CLAMP_TO_EDGE
// Headers that stop at OpenGL 1.1 lack this constant, which arrived with 1.2.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

using TexGl = GlContext;

// The pyramid of a 64x16 RGBA image holds 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 1367 texels, so px
// has 5468 bytes. Only level sizes are compared, not their contents.
TEST_F(TexGl, UploadsEveryLevelOfThePyramid)
{
    std::vector<unsigned char> px(img_mip_bytes(64, 16, 4), 200);
    uint32_t id = tex_create(px.data(), 64, 16, 4, 0, 0);
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    // Each side halves until it reaches 1 and then stays there, so the short side stops shrinking
    // two levels before the long one.
    int sizes[][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int k = 0; k < 7; k++) {
        GLint w = 0, h = 0;
        // GL reports width 0 for a level that was not uploaded, so a gap in the pyramid fails
        // here.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, sizes[k][0]) << k;
        EXPECT_EQ(h, sizes[k][1]) << k;
    }
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(TexGl, WrapModesFromTheName)
{
    std::string dir = ts_temp_dir("texgl");
    struct {
        const char *name;
        GLint s, t;
    } cases[] = {
        {"rail-hrepeat.ppm", GL_REPEAT, GL_CLAMP_TO_EDGE},
        {"pole-vrepeat.ppm", GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"dirt-repeat.ppm", GL_REPEAT, GL_REPEAT},
        {"sign.ppm", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    for (auto &c : cases) {
        std::string path = dir + "/" + c.name;
        // A 2x2 PPM needs 2 * 2 * 3 = 12 body bytes, hence the twelve letters.
        ASSERT_TRUE(ts_write_file(path, "P6\n2 2\n255\nabcdefghijkl"));
        uint32_t id = tex_load(path.c_str());
        ASSERT_NE(id, 0u);
        glBindTexture(GL_TEXTURE_2D, id);
        GLint s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, c.s) << c.name;
        EXPECT_EQ(t, c.t) << c.name;
    }
}
