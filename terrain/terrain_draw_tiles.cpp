// GL textures of the tile types for drawing the ground before composed
// ground textures exist. When the tiles were loaded as processor images
// (the software compositor), each is uploaded once with its mip levels and
// kept until the image behind it changes (another image, or the same
// address in a later texture load generation).
#include <GL/gl.h>

#include "base/image.h"
#include "base/tex.h"
#include "terrain/terrain_lod.h"

namespace {

struct tile_upload {
    const uint8_t *pixels; // the image uploaded, null = none
    int width, height;
    int generation; // texture load generation of the upload
    unsigned int name;
};
tile_upload uploads[TERRAIN_MAX_TILES];

unsigned int upload(uint8_t *pixels, int w, int h)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    int levels = img_mip_count(w, h);
    for (int k = 0; k < levels; k++) {
        int lw, lh;
        mip_pyramid *level = img_mip_level(pixels, w, h, 4, k, &lw, &lh);
        if (!level)
            break;
        glTexImage2D(GL_TEXTURE_2D, k, GL_RGBA, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return id;
}

} // namespace

unsigned int terrain_tile_texture(const terrain *t, int tile)
{
    if (tile < 0 || tile >= t->tile_count)
        return 0;
    if (t->tile_textures[tile])
        return t->tile_textures[tile];
    uint8_t *px = t->tile_pixels[tile];
    int w = t->tile_width[tile], h = t->tile_height[tile];
    if (!px || !img_size_ok(w, h) || terrain_fan_hook || !tex_gl_available())
        return 0;
    tile_upload &u = uploads[tile];
    if (u.pixels == px && u.width == w && u.height == h && u.generation == tex_generation())
        return u.name;
    if (u.name) {
        GLuint old = u.name;
        glDeleteTextures(1, &old);
    }
    u.pixels = px;
    u.width = w;
    u.height = h;
    u.generation = tex_generation();
    u.name = upload(px, w, h);
    return u.name;
}
