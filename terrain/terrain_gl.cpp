// GL object deletion for the terrain, guarded so headless runs never call GL.
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include "terrain/terrain_gl.h"

int terrain_gl_available(void)
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

void terrain_gl_delete_textures(unsigned int *names, int count)
{
    for (int i = 0; i < count; i++) {
        if (names[i]) {
            GLuint id = names[i];
            glDeleteTextures(1, &id);
            names[i] = 0;
        }
    }
}

void terrain_gl_delete_framebuffer(unsigned int name)
{
    if (!name)
        return;
    typedef void (*delete_fn)(GLsizei, const GLuint *);
    delete_fn del = (delete_fn)SDL_GL_GetProcAddress("glDeleteFramebuffersEXT");
    if (del) {
        GLuint id = name;
        del(1, &id);
    }
}
