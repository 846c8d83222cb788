// GL object deletion for the terrain, guarded so headless runs never call GL.
// Extension functions are the probe's (base/glx.h): one lookup for the run.
#include "terrain/terrain_gl.h"

#include <GL/gl.h>

#include "base/glx.h"
#include "base/tex.h"

int terrain_gl_available(void) { return tex_gl_available(); }

// Names are zeroed even without a context, so a second call on the same array deletes nothing.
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

// The name comes by value, so the caller must zero its own copy or keep a dead name.
void terrain_gl_delete_framebuffer(unsigned int name)
{
    if (!name || !terrain_gl_available())
        return;
    if (glx_gl.DeleteFramebuffersEXT) {
        GLuint id = name;
        glx_gl.DeleteFramebuffersEXT(1, &id);
    }
}

int terrain_gl_has_extension(const char *name)
{
    // Must come first: without a current context glGetString has no valid string to return.
    if (!terrain_gl_available())
        return 0;
    return glx_has_extension((const char *)glGetString(GL_EXTENSIONS), name);
}

unsigned int terrain_gl_create_framebuffer(void)
{
    if (!terrain_gl_has_extension("GL_EXT_framebuffer_object"))
        return 0;
    // The extension string alone isn't enough, as the entry point can still be null.
    if (!glx_gl.GenFramebuffersEXT)
        return 0;
    GLuint id = 0;
    glx_gl.GenFramebuffersEXT(1, &id);
    return id;
}

void terrain_gl_generate_mipmap(void)
{
    // Acts on whatever is bound to GL_TEXTURE_2D, so bind first.
    if (glx_gl.GenerateMipmapEXT)
        glx_gl.GenerateMipmapEXT(GL_TEXTURE_2D);
}
