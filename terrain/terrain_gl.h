// GL objects of the terrain (private to terrain/). Every GL object the
// terrain owns is made only while a GL context exists, so a name of 0 means
// "never made" and deleting skips it: a headless load and free never touch
// GL.
#pragma once

// 1 when the calling thread has a current GL context.
int terrain_gl_available(void);
// Deletes the count non-zero texture names and zeroes them.
void terrain_gl_delete_textures(unsigned int *names, int count);
// Deletes a framebuffer name when it is not 0.
void terrain_gl_delete_framebuffer(unsigned int name);
