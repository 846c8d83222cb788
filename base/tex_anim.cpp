// Animated textures: ".seq" files and stepping them with the race clock.
//
// ".seq" (text with inline binary frames): the token "ANIM1"; then
// "L F duration loop" (L steps, F frames, race ticks per step, loop flag);
// then L frame indices; then F frames, each the token "R7" directly followed
// by a predictive RGBA image body, or the token "PNG" and on the rest of the
// line the "@" data name of a PNG file. All frames share frame 0's width,
// height and channel count. Counts must be positive and bounded, the
// duration positive and every index name one of the F frames.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/scan.h"
#include "base/tex_private.h"
#include "base/util_alloc.h"
#include "base/util_console.h"

static void say(const char *format, const char *arg, int n)
{
    char line[1000];
    if (arg)
        snprintf(line, sizeof line, format, arg);
    else
        snprintf(line, sizeof line, format, n);
    util_console_print(line);
}

void tex_anim_free(tex_anim *a)
{
    if (!a)
        return;
    for (int i = 0; a->frames && i < a->frame_count; i++)
        free(a->frames[i].pixels);
    free(a->frames);
    free(a->sequence);
    free(a);
}

// A frame's PNG name: the rest of the line without surrounding white space.
// Only data names are accepted, so a file cannot point outside the data
// folders.
static int read_png_frame(stream *s, tex_anim_frame *f)
{
    char line[1024];
    if (!fs_gets(s, line, sizeof line)) {
        util_console_print("EOF while reading .seq");
        return 0;
    }
    char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = strlen(p);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\n' || p[n - 1] == '\r'))
        p[--n] = 0;
    if (!fs_data_name_check(p, ".seq frame") ||
        !img_read_png(p, &f->pixels, &f->width, &f->height, &f->channels, nullptr)) {
        say("Can't read %.900s", p, 0);
        return 0;
    }
    return 1;
}

static int read_frame(stream *s, tex_anim_frame *f, int index)
{
    char token[16];
    if (fs_scanf(s, "%15s", token) != 1) {
        say("Error reading .seq frame %d", nullptr, index);
        return 0;
    }
    if (strcmp(token, "PNG") == 0)
        return read_png_frame(s, f);
    f->channels = 4;
    if (strcmp(token, "R7") != 0 || !img_read_pred("R7", s, 4, &f->pixels, &f->width, &f->height)) {
        say("Error reading .seq frame %d", nullptr, index);
        return 0;
    }
    return 1;
}

static int read_header(stream *s, tex_anim *a)
{
    if (fs_scanf(s, "%d %d %d %d", &a->length, &a->frame_count, &a->duration, &a->loop) != 4 ||
        a->length <= 0 || a->frame_count <= 0 || a->length > TEX_SEQ_MAX_LENGTH ||
        a->frame_count > TEX_SEQ_MAX_FRAMES || a->duration <= 0) {
        util_console_print("Error reading .seq header");
        return 0;
    }
    a->loop = a->loop != 0;
    a->sequence = (int32_t *)mem_alloc_or_die(sizeof(int32_t) * a->length);
    for (int i = 0; i < a->length; i++)
        if (fs_scanf(s, "%d ", &a->sequence[i]) != 1 || a->sequence[i] < 0 ||
            a->sequence[i] >= a->frame_count) {
            util_console_print("Error reading .seq sequence");
            return 0;
        }
    return 1;
}

static int read_frames(stream *s, tex_anim *a)
{
    a->frames = (tex_anim_frame *)mem_alloc_or_die(sizeof(tex_anim_frame) * a->frame_count);
    memset(a->frames, 0, sizeof(tex_anim_frame) * a->frame_count);
    for (int i = 0; i < a->frame_count; i++) {
        tex_anim_frame *f = &a->frames[i];
        if (!read_frame(s, f, i))
            return 0;
        if (f->width != a->frames[0].width || f->height != a->frames[0].height) {
            util_console_print("Width/height mismatch reading .seq");
            return 0;
        }
        if (f->channels != a->frames[0].channels) {
            util_console_print("Depth mismatch reading .seq");
            return 0;
        }
    }
    return 1;
}

uint32_t tex_anim_read(stream *s, int repeat, int *w, int *h)
{
    tex_tables_ready();
    tex_anim *a = (tex_anim *)mem_alloc_or_die(sizeof *a);
    memset(a, 0, sizeof *a);
    if (!read_header(s, a) || !read_frames(s, a)) {
        tex_anim_free(a);
        return 0;
    }
    a->shown = a->sequence[0];
    const tex_anim_frame *f = &a->frames[a->shown];
    a->id = tex_create(f->pixels, f->width, f->height, f->channels, repeat & 1, (repeat & 2) != 0);
    *w = f->width;
    *h = f->height;
    uint32_t id = a->id;
    if (!util_array_append(&tex_st.anims, &a))
        tex_anim_free(a); // the texture stays, without animation
    return id;
}

static tex_anim *anim_of(uint32_t id)
{
    tex_tables_ready();
    for (int i = 0; i < tex_st.anims.count; i++) {
        tex_anim *a = *(tex_anim **)util_array_at(&tex_st.anims, i);
        if (a->id == id)
            return a;
    }
    return nullptr;
}

void tex_animate(int tick)
{
    tex_tables_ready();
    if (tick < 0)
        return;
    for (int i = 0; i < tex_st.anims.count; i++) {
        tex_anim *a = *(tex_anim **)util_array_at(&tex_st.anims, i);
        if (a->paused)
            continue;
        int step = (tick > a->start ? tick - a->start : 0) / a->duration;
        step = a->loop ? step % a->length : (step < a->length ? step : a->length - 1);
        int frame = a->sequence[step];
        if (frame == a->shown)
            continue;
        const tex_anim_frame *f = &a->frames[frame];
        tex_replace_levels(a->id, f->pixels, f->width, f->height, f->channels);
        a->shown = frame;
    }
}

void tex_anim_restart(uint32_t id, int tick)
{
    tex_anim *a = anim_of(id);
    if (a) {
        a->paused = 0;
        a->start = tick;
    }
}

void tex_anim_pause(uint32_t id)
{
    tex_anim *a = anim_of(id);
    if (a)
        a->paused = 1;
}

int tex_anim_shown(uint32_t id)
{
    tex_anim *a = anim_of(id);
    return a ? a->shown : -1;
}
