// A hidden window with a compatibility GL context under the game's start-up
// state for the tests that draw; they skip cleanly without a display.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/base/gl_window.h"
#include "tests/support/ts_need.h"

// A 4 x 4 texture of one opaque colour, sampled nearest.
inline unsigned int gl_solid_texture(unsigned char r, unsigned char g, unsigned char b)
{
    unsigned char px[16 * 4];
    for (int i = 0; i < 16; i++)
        px[i * 4] = r, px[i * 4 + 1] = g, px[i * 4 + 2] = b, px[i * 4 + 3] = 255;
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return id;
}

struct GlContext : ::testing::Test {
    gl_window gl;
    enum { SIZE = 64 };
    void SetUp() override
    {
        TS_NEED(getenv("DISPLAY"), "no display");
        ASSERT_EQ(gl_window_open(&gl, "test", SIZE, SIZE, 1), "");
    }
    void TearDown() override { gl_window_close(&gl); }
};
