// A hidden window with a compatibility GL context for the tests that draw;
// they skip cleanly without a display.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/glx.h"
#include "base/tex.h"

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
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    enum { SIZE = 64 };
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("test", 0, 0, SIZE, SIZE, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        glx_load_extensions();
        tex_set_gl_available(1);
        glViewport(0, 0, SIZE, SIZE);
    }
    void TearDown() override
    {
        tex_set_gl_available(0);
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};
