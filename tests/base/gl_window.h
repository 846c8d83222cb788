// A window with a current GL context for the tests and benchmarks that draw:
// double-buffered with a 16-bit depth buffer, the extensions probed as
// start-up probes them, and the game's own start-up GL state (culling on).
#pragma once

#include <SDL.h>

#include <string>

#include "base/glx.h"
#include "base/glx_state.h"
#include "base/model.h"
#include "base/tex.h"

struct gl_window {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
};

// "" once the w x h window (hidden when asked) is open and current; else
// what failed.
inline std::string gl_window_open(gl_window *g, const char *title, int w, int h, int hidden)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return std::string("SDL_Init: ") + SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : 0);
    g->window = SDL_CreateWindow(title, 0, 0, w, h, flags);
    if (!g->window)
        return std::string("SDL_CreateWindow: ") + SDL_GetError();
    g->context = SDL_GL_CreateContext(g->window);
    if (!g->context)
        return std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    glx_load_extensions();
    glx_startup_state(0);
    tex_set_gl_available(1);
    // What this window loads lives in a generation of its own, so closing
    // it can forget the GL names that die with its context.
    tex_next_generation();
    model_next_generation();
    glViewport(0, 0, w, h);
    return "";
}

inline void gl_window_close(gl_window *g)
{
    // Cached textures and display lists are names in this context only: a
    // later window must load them again rather than draw with dead names.
    if (g->context) {
        tex_next_generation();
        model_next_generation();
        tex_purge();
        model_purge();
    }
    tex_set_gl_available(0);
    if (g->context)
        SDL_GL_DeleteContext(g->context);
    if (g->window)
        SDL_DestroyWindow(g->window);
    *g = gl_window{};
    SDL_Quit();
}
