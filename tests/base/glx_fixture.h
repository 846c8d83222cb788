// A hidden window with a compatibility GL context for the tests that draw;
// they skip cleanly without a display.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/glx.h"
#include "base/tex.h"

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
