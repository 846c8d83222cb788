// Texture manager and animated textures.
//
// Three tables, each cached by name: GL textures (texture), RGBA images kept
// in memory for the software ground compositor (tex_image), and animated
// textures read from ".seq" files (tex_anim). Every entry carries the load
// generation of its last use; race set-up starts a new generation and
// tex_purge then deletes what the new race did not use. Entries of
// generation 0 (made before the first race: fonts, HUD images) are permanent.
//
// A name beginning with "!" loads at full detail (the "!" is not part of the
// cache key); a name containing "-repeat.", "-hrepeat." or "-vrepeat."
// repeats in both, the horizontal or the vertical direction; all others
// clamp. Images are uploaded level by level from their own mip pyramids.
//
// Without a GL context (data builder, simulation tests) loading still works:
// until the GL probe (glx_load_extensions, run inside the game's first
// frame) sets tex_set_gl_available(1), textures get stand-in ids (from TEX_HEADLESS_ID_BASE up) and all
// bookkeeping (names, generations, byte totals, animations) runs without any
// GL call. Main thread only.
#pragma once

#include <stdint.h>

#include "base/image.h"

enum {
    TEX_REPEAT = 65536,                // repeat flag carried in width / height arguments
    TEX_HEADLESS_ID_BASE = 0x70000000, // first stand-in id without GL
    TEX_SEQ_MAX_LENGTH = 65536,        // most steps of a ".seq" sequence
    TEX_SEQ_MAX_FRAMES = 1024,         // most frames of a ".seq" file
};

struct texture {
    uint32_t id;        // GL texture name (or stand-in id without GL)
    int32_t generation; // load generation of the last use; 0 = permanent
    int32_t bytes;      // bytes uploaded for it (all levels)
    char *options;      // PNG options text or null, owned
    char *name;         // as requested, without a leading "!", owned
};

struct tex_image {
    int32_t width, height;
    int32_t channels;    // always 4
    mip_pyramid *pixels; // RGBA pyramid, owned
    int32_t generation;
    int32_t bytes; // width * height * 4
    char *name;    // owned
};

struct tex_anim_frame {
    int32_t width, height, channels;
    mip_pyramid *pixels; // owned
};

struct tex_anim {
    uint32_t id;            // the texture whose levels are replaced
    int32_t length;         // L, steps of the sequence
    int32_t shown;          // frame currently in the texture
    int32_t duration;       // race ticks (1/128 s) per step, > 0
    int32_t loop;           // 1: repeat the sequence, 0: stop on its last step
    int32_t start;          // race tick at which step 0 began
    int32_t paused;         // 1: no updates
    int32_t frame_count;    // F
    tex_anim_frame *frames; // F frames, owned
    int32_t *sequence;      // L frame indices, each 0..F-1, owned
};

// --- set-up ---
// Whether a GL context is current; set by the game shell once it has one.
void tex_set_gl_available(int on);
int tex_gl_available(void);
// Top levels dropped from large images (the texture detail setting).
void tex_set_detail(int levels);
// Starts a new load generation and sets the texture byte total to 0.
void tex_next_generation(void);
int tex_generation(void);
// Bytes uploaded in the current generation (including reused textures).
long tex_memory_total(void);

// --- loading ---
// The texture for a name (cached, else read); its id, or 0 when it cannot be read.
uint32_t tex_load(const char *name);
// The in-memory RGBA image for a name: 1 with its pyramid (owned by the
// manager), width and height, or 0.
int tex_load_image(const char *name, mip_pyramid **pixels, int *w, int *h);

// --- creating ---
// Uploads every level of a pyramid (3 or 4 channels); the new id.
uint32_t tex_create(const mip_pyramid *pyr, int w, int h, int channels, int repeat_h, int repeat_v);
// As tex_create with TEX_REPEAT carried in w and h.
uint32_t tex_create_flags(const mip_pyramid *pyr, int w, int h, int channels);
// Fits the image (level dropping, power-of-two resampling) and creates the
// texture; the caller keeps its pyramid. TEX_REPEAT may be set in w and h.
uint32_t tex_upload(const mip_pyramid *pyr, int w, int h, int channels, int drop);
// The same fitting for in-memory images: the old buffer when nothing
// changes, else a new one (the old one freed) with *w and *h updated.
mip_pyramid *tex_fit(mip_pyramid *pyr, int *w, int *h, int channels, int drop);
// A clamped texture showing text painted with the digit fonts; background
// replaces the white fill and digit the black ink (3 bytes R, G, B each).
uint32_t tex_make_text(const char *text, int w, int h, const uint8_t background[3],
                       const uint8_t digit[3]);
// Deletes a texture tex_make_text made at w x h (0 is none) and takes its
// bytes from the texture memory total.
void tex_free_text(uint32_t id, int w, int h);

// --- queries ---
// Name of the texture with that id, or null.
const char *tex_name(uint32_t id);
// Options text of the texture with that id, or null.
const char *tex_options(uint32_t id);
// Name of the in-memory image whose pixel buffer is exactly pixels, or null.
const char *tex_image_name(const mip_pyramid *pixels);

// Repeat flags a name asks for: bit 0 horizontal, bit 1 vertical.
int tex_repeat_of(const char *name);
// Frame index currently shown by the animation of texture id, or -1.
int tex_anim_shown(uint32_t id);

// --- animation (per frame) ---
// Shows the current step of every animation that is not paused.
void tex_animate(int tick);
// Unpauses the animation of texture id and starts it at tick (none: nothing).
void tex_anim_restart(uint32_t id, int tick);
// Pauses the animation of texture id (none: nothing).
void tex_anim_pause(uint32_t id);

// --- purging ---
// Deletes every texture, image and animation the current generation did not use.
void tex_purge(void);
