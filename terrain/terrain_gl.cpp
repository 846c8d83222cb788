// GL object deletion for the terrain, guarded so headless runs never call GL.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <string.h>

#include "base/tex.h"
#include "terrain/terrain_gl.h"

int terrain_gl_available(void)
{
    return tex_gl_available();
}

void terrain_gl_delete_textures(unsigned int *names, int count)
{
    int gl = terrain_gl_available();
    for (int i = 0; i < count; i++) {
        if (names[i] && gl) {
            GLuint id = names[i];
            glDeleteTextures(1, &id);
        }
        names[i] = 0;
    }
}

void terrain_gl_delete_framebuffer(unsigned int name)
{
    if (!name || !terrain_gl_available())
        return;
    typedef void (*delete_fn)(GLsizei, const GLuint *);
    delete_fn del = (delete_fn)SDL_GL_GetProcAddress("glDeleteFramebuffersEXT");
    if (del) {
        GLuint id = name;
        del(1, &id);
    }
}

int terrain_gl_has_extension(const char *name)
{
    if (!terrain_gl_available())
        return 0;
    const char *all = (const char *)glGetString(GL_EXTENSIONS);
    size_t n = strlen(name);
    for (const char *p = all; p && (p = strstr(p, name)) != nullptr; p += n) {
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0))
            return 1;
    }
    return 0;
}

unsigned int terrain_gl_create_framebuffer(void)
{
    if (!terrain_gl_has_extension("GL_EXT_framebuffer_object"))
        return 0;
    typedef void (*gen_fn)(GLsizei, GLuint *);
    gen_fn gen = (gen_fn)SDL_GL_GetProcAddress("glGenFramebuffersEXT");
    if (!gen)
        return 0;
    GLuint id = 0;
    gen(1, &id);
    return id;
}

void terrain_gl_generate_mipmap(void)
{
    typedef void (*mip_fn)(GLenum);
    mip_fn mip = (mip_fn)SDL_GL_GetProcAddress("glGenerateMipmapEXT");
    if (mip)
        mip(GL_TEXTURE_2D);
}
