// RGBA images kept in memory by name, for the software ground compositor.
#include <stdlib.h>
#include <string.h>

#include "base/scan.h"
#include "base/tex_private.h"
#include "base/util_alloc.h"

// Keeps one heap copy of each named image as an RGBA pyramid, so repeated requests return the same
// pixels. A miss in tex_st.images reads the file, fits it to powers of two, widens RGB to four
// channels and records the result. The table owns recorded pixels: tex_purge frees them when their
// generation is stale, so callers must load the image again in each new generation before purging.
static const char *image_name(const void *m) { return ((const tex_image *)m)->name; }

static tex_image *image_at(int i) { return *(tex_image **)util_array_at(&tex_st.images, i); }

// Reads name by its first token (predictive, PPM, else PNG); 1 or 0.
static int read_any(const char *name, mip_pyramid **pyr, int *w, int *h, int *channels)
{
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    char token[16];
    int ok = 0;
    if (fs_scanf(s, "%15s", token) == 1) {
        if (strcmp(token, "R7") == 0 || strcmp(token, "R6") == 0) {
            *channels = token[1] == '7' ? 4 : 3;
            ok = img_read_pred(token, s, *channels, pyr, w, h);
        } else if (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0) {
            *channels = 3;
            ok = img_read_ppm(token, s, pyr, w, h);
        }
    }
    fs_close(s);
    // The PNG reader takes the name, not the stream, so it is also the fallback when a recognised
    // token's reader fails.
    if (ok || img_read_png(name, pyr, w, h, channels, nullptr))
        return 1;
    img_refused(name, "it is not a PNG, PPM or R6/R7 image"); // unless refused already
    return 0;
}

int tex_load_image(const char *name, mip_pyramid **pixels, int *w, int *h)
{
    tex_tables_ready();
    int drop = tex_st.detail;
    if (name[0] == '!') {
        drop = 0;
        name++;
    }
    // The '!' is already stripped, so both spellings share one entry and the first load fixes its
    // detail.
    int i = tex_cache_find(&tex_st.images, name, image_name);
    if (i >= 0) {
        tex_image *m = image_at(i);
        if (m->generation != 0 && m->generation != tex_st.generation)
            m->generation = tex_st.generation;
        *pixels = m->pixels;
        *w = m->width;
        *h = m->height;
        return 1;
    }
    mip_pyramid *pyr;
    int iw, ih, channels;
    if (!read_any(name, &pyr, &iw, &ih, &channels))
        return 0;
    // tex_fit frees the old pyramid when it returns a new one, so pyr must be reassigned. With
    // drop 1, 300 x 200 halves to 150 x 100, then is resampled to 256 x 128.
    pyr = tex_fit(pyr, &iw, &ih, channels, drop);
    if (channels == 3) {
        mip_pyramid *rgba = img_mip_widen_rgba(pyr, iw, ih);
        free(pyr);
        pyr = rgba;
    }
    tex_image *m = (tex_image *)mem_alloc_or_die(sizeof *m);
    m->width = iw;
    m->height = ih;
    m->channels = 4;
    m->pixels = pyr;
    m->generation = tex_st.generation;
    m->bytes = iw * ih * 4;
    m->name = mem_strdup_or_die(name);
    if (!util_array_append(&tex_st.images, &m)) {
        // not recorded: the caller owns nothing, so keep the buffer alive for it
        free(m->name);
        free(m);
    }
    *pixels = pyr;
    *w = iw;
    *h = ih;
    return 1;
}

const char *tex_image_name(const mip_pyramid *pixels)
{
    tex_tables_ready();
    // Matches by address, so only the level 0 pointer handed out by tex_load_image is found.
    for (int i = 0; i < tex_st.images.count; i++)
        if (image_at(i)->pixels == pixels)
            return image_at(i)->name;
    return nullptr;
}
