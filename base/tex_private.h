// State shared by the texture manager's files: the three tables and the
// global counters.
#pragma once

#include "base/stream.h"
#include "base/tex.h"
#include "base/util_array.h"

struct tex_state {
    int ready;               // tables set up
    growable_array textures; // texture *
    growable_array images;   // tex_image *
    growable_array anims;    // tex_anim *
    int32_t generation;      // current load generation, 0 before the first race
    long total;              // bytes uploaded in this generation
    int detail;              // top levels dropped from large images
    int gl;                  // a GL context is current
    uint32_t next_headless;  // next stand-in id without GL
};

extern tex_state tex_st;

// Sets the tables up on first use.
void tex_tables_ready(void);
// Index of the cached entry for name in a table of records whose name is
// found by name_of: exact bytes first, else ignoring ASCII case (then the
// case-mismatch warning is printed); -1 when none.
int tex_cache_find(const growable_array *table, const char *name,
                   const char *(*name_of)(const void *));
// 1 when v is a power of two.
int tex_is_pow2(int v);
// Replaces every level of the bound texture id with a pyramid of the same
// size (animations); no GL call without a context.
void tex_replace_levels(uint32_t id, const mip_pyramid *pyr, int w, int h, int channels);
// Reads the body of a ".seq" file after its "ANIM1" token and creates its
// texture with the frame size in *w, *h; the id, or 0 (with a message) when
// the file is not sound.
uint32_t tex_anim_read(stream *s, int repeat, int *w, int *h);
// Frees an animation and what it owns.
void tex_anim_free(tex_anim *a);
