// Text textures: the number plates painted with the digit fonts.
#include <GL/gl.h>
#include <stdlib.h>
#include <string.h>

#include "base/font.h"
#include "base/tex_private.h"
#include "base/util_alloc.h"

// Transparent white on the outermost rows and columns of every level, so the
// clamped plate fades out at its edge.
static void clear_edges(mip_pyramid *pyr, int w, int h)
{
    // The hidden colour is white, not black, so linear filtering towards the edge does not darken
    // it.
    static const unsigned char clear[4] = {255, 255, 255, 0};
    for (int k = 0;; k++) {
        int lw, lh;
        mip_pyramid *lv = img_mip_level(pyr, w, h, 4, k, &lw, &lh);
        if (!lv)
            break;
        // A level one or two pixels wide or high becomes wholly transparent, as every pixel lies
        // on an edge.
        for (int x = 0; x < lw; x++) {
            memcpy(lv + (size_t)x * 4, clear, 4);
            memcpy(lv + ((size_t)(lh - 1) * lw + x) * 4, clear, 4);
        }
        for (int y = 0; y < lh; y++) {
            memcpy(lv + (size_t)y * lw * 4, clear, 4);
            memcpy(lv + ((size_t)y * lw + lw - 1) * 4, clear, 4);
        }
    }
}

uint32_t tex_make_text(const char *text, int w, int h, const uint8_t background[3],
                       const uint8_t digit[3])
{
    if (!img_size_ok(w, h))
        return 0;
    size_t bytes = img_mip_bytes(w, h, 4);
    mip_pyramid *pyr = (mip_pyramid *)mem_alloc_or_die(bytes);
    for (size_t i = 0; i < bytes; i += 4) {
        pyr[i] = pyr[i + 1] = pyr[i + 2] = 255;
        pyr[i + 3] = 0;
    }
    text_render_to_image(pyr, w, h, 1, 1, 1, 1, text);
    // Uses each channel as a blend weight, 0 giving digit and 255 background: with digit 0 and
    // background 200, 128 becomes 100. Alpha is untouched. Only level 0 is coloured, so this must
    // precede building the lower levels.
    for (size_t i = 0; i < (size_t)w * h * 4; i += 4)
        for (int c = 0; c < 3; c++)
            pyr[i + c] = (uint8_t)(digit[c] + (background[c] - digit[c]) * (pyr[i + c] / 255.0f));
    img_mip_build_rgba(pyr, w, h);
    // Comes after the build, which would otherwise derive lower levels from the cleared edge.
    clear_edges(pyr, w, h);
    uint32_t id = tex_create(pyr, w, h, 4, 0, 0);
    free(pyr);
    return id;
}

void tex_free_text(uint32_t id, int w, int h)
{
    // Plates have no record in the texture table, so tex_purge never reaches them; the caller must
    // keep the id and pass the creation size.
    if (!id || !img_size_ok(w, h))
        return;
    if (tex_st.gl) {
        GLuint gl_id = id;
        glDeleteTextures(1, &gl_id);
    }
    tex_st.total -= (long)img_mip_bytes(w, h, 4);
}
