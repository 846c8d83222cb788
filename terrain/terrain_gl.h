// GL objects of the terrain (private to terrain/). Every GL object the
// terrain owns is made only while a GL context exists, so a name of 0 means
// "never made". Without a context (see tex_gl_available) GL is never called:
// names are only forgotten.
#pragma once

// 1 when the calling thread has a current GL context.
int terrain_gl_available(void);
// Deletes the count non-zero texture names and zeroes them.
void terrain_gl_delete_textures(unsigned int *names, int count);
// Deletes a framebuffer name when it is not 0.
void terrain_gl_delete_framebuffer(unsigned int name);
// 1 when the GL extension string holds name as a whole word.
int terrain_gl_has_extension(const char *name);
// A new framebuffer object name, or 0 without GL or framebuffer objects.
unsigned int terrain_gl_create_framebuffer(void);
// Generates the mip levels of the bound 2D texture (framebuffer objects).
void terrain_gl_generate_mipmap(void);
