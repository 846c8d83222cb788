// Creating GL textures from pyramids, and fitting images to what is uploaded:
// dropping top levels of large images and resampling other sizes to powers
// of two.
#include <GL/gl.h>
#include <stdlib.h>
#include <string.h>

#include "base/tex_private.h"
#include "base/util_alloc.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

int tex_is_pow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

static int next_pow2(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Border colour of an RGB image: the fullest bin of an 8 x 8 x 8 histogram of
// its edge pixels, each channel quantised as v * 7 / 255.
static void rgb_border(const mip_pyramid *pyr, int w, int h, float out[4])
{
    static int bins[512];
    memset(bins, 0, sizeof bins);
    auto count = [&](int x, int y) {
        const unsigned char *p = pyr + ((size_t)y * w + x) * 3;
        bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int x = 0; x < w; x++) {
        count(x, 0);
        count(x, h - 1);
    }
    for (int y = 0; y < h; y++) {
        count(0, y);
        count(w - 1, y);
    }
    int best = 0;
    for (int i = 1; i < 512; i++)
        if (bins[i] > bins[best])
            best = i;
    out[0] = (float)(best / 64) / 7.0f;
    out[1] = (float)(best / 8 % 8) / 7.0f;
    out[2] = (float)(best % 8) / 7.0f;
    out[3] = 0;
}

// Uploads (or, with replace, replaces) every level, level 0 first; the bytes.
static long upload_levels(const mip_pyramid *pyr, int w, int h, int channels, int replace)
{
    GLenum fmt = channels == 4 ? GL_RGBA : GL_RGB;
    long bytes = 0;
    for (int k = 0;; k++) {
        int lw, lh;
        const mip_pyramid *lv = img_mip_level((mip_pyramid *)pyr, w, h, channels, k, &lw, &lh);
        if (!lv)
            break;
        if (tex_st.gl) {
            if (replace)
                glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, lw, lh, fmt, GL_UNSIGNED_BYTE, lv);
            else
                glTexImage2D(GL_TEXTURE_2D, k, channels, lw, lh, 0, fmt, GL_UNSIGNED_BYTE, lv);
        }
        bytes += (long)lw * lh * channels;
    }
    return bytes;
}

uint32_t tex_create(const mip_pyramid *pyr, int w, int h, int channels, int repeat_h, int repeat_v)
{
    tex_tables_ready();
    if (!tex_st.gl) {
        tex_st.total += upload_levels(pyr, w, h, channels, 0);
        return tex_st.next_headless++;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // clear errors left by earlier calls, so the check below sees only the wrap modes
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_h ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_v ? GL_REPEAT : GL_CLAMP);
    if (!repeat_h)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!repeat_v)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // a driver that refuses clamp-to-edge gets no mipmap blending either
    GLint min = glGetError() != GL_NO_ERROR ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    float border[4] = {0, 0, 0, 0};
    if (channels == 3)
        rgb_border(pyr, w, h, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    tex_st.total += upload_levels(pyr, w, h, channels, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

uint32_t tex_create_flags(const mip_pyramid *pyr, int w, int h, int channels)
{
    return tex_create(pyr, w & ~TEX_REPEAT, h & ~TEX_REPEAT, channels, (w & TEX_REPEAT) != 0,
                      (h & TEX_REPEAT) != 0);
}

void tex_replace_levels(uint32_t id, const mip_pyramid *pyr, int w, int h, int channels)
{
    if (!tex_st.gl)
        return;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload_levels(pyr, w, h, channels, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Level-dropped start of pyr and its size: up to drop levels while both
// sides exceed 128.
static const mip_pyramid *drop_levels(const mip_pyramid *pyr, int *w, int *h, int channels,
                                      int drop)
{
    for (int i = 0; i<drop && * w> 128 && *h > 128; i++) {
        pyr += (size_t)*w * *h * channels;
        *w /= 2;
        *h /= 2;
    }
    return pyr;
}

// A new pyramid of the next powers of two by nearest sampling, levels built.
static mip_pyramid *resample(const mip_pyramid *src, int w, int h, int channels, int *nw, int *nh)
{
    int W = next_pow2(w), H = next_pow2(h);
    mip_pyramid *out = (mip_pyramid *)mem_alloc_or_die(img_mip_bytes(W, H, channels));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            memcpy(out + ((size_t)y * W + x) * channels,
                   src + ((size_t)((int64_t)y * h / H) * w + (int64_t)x * w / W) * channels,
                   channels);
    img_mip_build(out, W, H, channels, 0);
    *nw = W;
    *nh = H;
    return out;
}

uint32_t tex_upload(const mip_pyramid *pyr, int w, int h, int channels, int drop)
{
    int rh = (w & TEX_REPEAT) != 0, rv = (h & TEX_REPEAT) != 0;
    w &= ~TEX_REPEAT;
    h &= ~TEX_REPEAT;
    const mip_pyramid *p = drop_levels(pyr, &w, &h, channels, drop);
    if (tex_is_pow2(w) && tex_is_pow2(h))
        return tex_create(p, w, h, channels, rh, rv);
    int W, H;
    mip_pyramid *r = resample(p, w, h, channels, &W, &H);
    uint32_t id = tex_create(r, W, H, channels, rh, rv);
    free(r);
    return id;
}

mip_pyramid *tex_fit(mip_pyramid *pyr, int *w, int *h, int channels, int drop)
{
    int lw = *w, lh = *h;
    const mip_pyramid *p = drop_levels(pyr, &lw, &lh, channels, drop);
    mip_pyramid *out;
    if (tex_is_pow2(lw) && tex_is_pow2(lh)) {
        if (p == pyr)
            return pyr;
        size_t n = img_mip_bytes(lw, lh, channels);
        out = (mip_pyramid *)mem_alloc_or_die(n);
        memcpy(out, p, n);
    } else {
        out = resample(p, lw, lh, channels, &lw, &lh);
    }
    free(pyr);
    *w = lw;
    *h = lh;
    return out;
}
