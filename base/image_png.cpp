// PNG reading and writing through libpng over the file layer's streams.
//
// libpng reports errors by a long jump back into the function that set it
// up; every such function keeps what it must release in one record made
// before the jump point, so a failure at any step frees everything.
//
// Options text of a PNG: the values of its text chunks (before, then after
// the image data) followed by its ".info" side file. "[mip_custom]" images
// hold their own levels in one W x H picture: level 0 the top 2H/3 rows,
// level 1 below it at the left, levels 2, 3, ... stacked in the column that
// starts at x = W/2, from row 2H/3 down.
#include "base/image.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/stream.h"
#include "base/util_alloc.h"
#include "base/util_console.h"
#include "platform/wenk.h"

namespace {

struct png_job {
    const char *name; // the image's name, for its refusal
    char error[200];  // libpng's reason for a failed read
    stream *s;
    png_structp png;
    png_infop info, end;
    unsigned char *pixels; // owned until handed to the caller
    png_bytep *rows;
    int done; // set once the whole image was handed to libpng
};

// Frees everything of a read job, closes its stream and frees the job.
void job_release(png_job *j)
{
    png_destroy_read_struct(&j->png, &j->info, &j->end);
    free(j->rows);
    free(j->pixels);
    if (j->s)
        fs_close(j->s);
    free(j);
}

// libpng's errors end the read through the job's long jump, keeping the
// reason for the refusal line.
void error_fn(png_structp png, png_const_charp message)
{
    png_job *j = (png_job *)png_get_error_ptr(png);
    if (j)
        snprintf(j->error, sizeof j->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void read_fn(png_structp png, png_bytep data, png_size_t n)
{
    stream *s = (stream *)png_get_io_ptr(png);
    if (n > 0x7fffffff || fs_read(s, data, (int)n) != (int)n)
        png_error(png, "the file ends early");
}

void write_fn(png_structp png, png_bytep data, png_size_t n)
{
    stream *s = (stream *)png_get_io_ptr(png);
    if (n > 0x7fffffff || !fs_write(s, data, (int)n))
        png_error(png, "write failed");
}

void flush_fn(png_structp png)
{
    if (!fs_flush((stream *)png_get_io_ptr(png)))
        png_error(png, "flush failed");
}

// Opens name, checks the signature and reads the header; 1 or 0 (with the
// job released and the stream closed).
png_job *read_begin(const char *name)
{
    stream *s = fs_open(name, "rb");
    if (!s)
        return nullptr;
    unsigned char sig[8];
    if (fs_read(s, sig, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        fs_close(s);
        return nullptr;
    }
    png_job *j = (png_job *)mem_alloc_or_die(sizeof *j);
    memset(j, 0, sizeof *j);
    j->name = name;
    j->s = s;
    j->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, j, error_fn, nullptr);
    j->info = j->png ? png_create_info_struct(j->png) : nullptr;
    j->end = j->png ? png_create_info_struct(j->png) : nullptr;
    if (!j->end) {
        job_release(j);
        return nullptr;
    }
    return j;
}

// Appends the values of the text chunks of info to *text.
void append_text(png_job *j, png_infop info, char **text, size_t *len)
{
    png_textp t;
    int n = 0;
    if (!png_get_text(j->png, info, &t, &n))
        return;
    for (int i = 0; i < n; i++) {
        size_t k = t[i].text ? strlen(t[i].text) : 0;
        *text = (char *)mem_realloc_or_die(*text, *len + k + 1);
        memcpy(*text + *len, t[i].text, k);
        *len += k;
        (*text)[*len] = 0;
    }
}

// Appends the whole side file name + ".info" (looked up like the image).
void append_side_file(const char *name, char **text, size_t *len)
{
    size_t n = strlen(name);
    char *side = (char *)mem_alloc_or_die(n + 6);
    memcpy(side, name, n);
    memcpy(side + n, ".info", 6);
    stream *s = fs_open(side, "rb");
    free(side);
    if (!s)
        return;
    char buf[4096];
    int got;
    while ((got = fs_read(s, buf, sizeof buf)) > 0) {
        *text = (char *)mem_realloc_or_die(*text, *len + got + 1);
        memcpy(*text + *len, buf, got);
        *len += got;
        (*text)[*len] = 0;
    }
    fs_close(s);
}

void copy_rect(mip_pyramid *dst, int dw, int dh, const unsigned char *src, int sw, int sh, int sx,
               int sy, int c)
{
    for (int y = 0; y < dh; y++) {
        unsigned char *d = dst + (size_t)y * dw * c;
        if (sy + y >= sh) {
            memset(d, 0, (size_t)dw * c);
            continue;
        }
        int n = sx + dw <= sw ? dw : (sw > sx ? sw - sx : 0);
        memcpy(d, src + ((size_t)(sy + y) * sw + sx) * c, (size_t)n * c);
        memset(d + (size_t)n * c, 0, (size_t)(dw - n) * c);
    }
}

// The levels of a custom-mip picture of w x h copied into a new pyramid.
mip_pyramid *custom_levels(const unsigned char *pic, int w, int h, int c)
{
    int h0 = 2 * h / 3;
    mip_pyramid *pyr = (mip_pyramid *)mem_alloc_or_die(img_mip_bytes(w, h0, c));
    int lw = w, lh = h0, x = 0, y = 0;
    mip_pyramid *dst = pyr;
    for (int k = 0;; k++) {
        copy_rect(dst, lw, lh, pic, w, h, x, y, c);
        if (lw == 1 && lh == 1)
            break;
        if (k == 0)
            y = h0;
        else if (k == 1)
            x = w / 2;
        else
            y += lh;
        dst += (size_t)lw * lh * c;
        lw = lw / 2 > 1 ? lw / 2 : 1;
        lh = lh / 2 > 1 ? lh / 2 : 1;
    }
    return pyr;
}

// libpng transforms that turn any PNG into 8-bit RGB or RGBA; the channels.
int set_rgb_transforms(png_job *j)
{
    png_uint_32 pw, ph;
    int depth, type;
    png_get_IHDR(j->png, j->info, &pw, &ph, &depth, &type, nullptr, nullptr, nullptr);
    int c = (type & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    if (png_get_valid(j->png, j->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(j->png);
        c = 4;
    }
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(j->png);
    if ((type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(j->png);
    if (depth == 16)
        png_set_strip_16(j->png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(j->png);
    return c;
}

// Transforms to one grey sample per pixel (16 bits kept, swapped to host
// order); the bytes per sample.
int set_grey_transforms(png_job *j)
{
    png_uint_32 pw, ph;
    int depth, type;
    png_get_IHDR(j->png, j->info, &pw, &ph, &depth, &type, nullptr, nullptr, nullptr);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (depth == 16)
        png_set_swap(j->png);
#endif
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(j->png); // converted on to grey below
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(j->png);
    if (type & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(j->png);
    if (type & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(j->png, 1, -1, -1);
    return depth == 16 ? 2 : 1;
}

// Reads the header, applies the transforms and the whole image into a new
// buffer of at least alloc_for(w, h) bytes with rows of w * bpp bytes.
// Errors long-jump to the caller.
void read_image(png_job *j, int grey, int *w, int *h, int *bpp)
{
    png_set_read_fn(j->png, j->s, read_fn);
    png_set_sig_bytes(j->png, 8);
    png_read_info(j->png, j->info);
    png_uint_32 pw = png_get_image_width(j->png, j->info),
                ph = png_get_image_height(j->png, j->info);
    // libpng refuses sizes above 2^31 - 1 itself, so both fit an int.
    if (!img_size_usable(j->name, (int)pw, (int)ph))
        png_error(j->png, "too large");
    // The compressed bytes left must be able to hold the rows (each with its
    // filter byte) at deflate's largest expansion.
    int64_t rows = (int64_t)ph * ((int64_t)png_get_rowbytes(j->png, j->info) + 1);
    int64_t most = fs_bytes_left(j->s) * FS_DEFLATE_MOST + 65536;
    if (rows > most) {
        char why[160];
        snprintf(why, sizeof why, "the file ends before its pixels (%lld bytes can't hold %lld)",
                 (long long)fs_bytes_left(j->s), (long long)rows);
        img_refused(j->name, why);
        png_error(j->png, "too short");
    }
    int n = grey ? set_grey_transforms(j) : set_rgb_transforms(j);
    png_set_interlace_handling(j->png); // interlaced files read like the others
    png_read_update_info(j->png, j->info);
    if (png_get_rowbytes(j->png, j->info) != (size_t)pw * n)
        png_error(j->png, "unexpected row layout");
    *w = (int)pw;
    *h = (int)ph;
    *bpp = n;
    size_t bytes = grey ? (size_t)pw * ph * 2 : img_mip_bytes(*w, *h, n);
    j->pixels = (unsigned char *)mem_alloc_or_die(bytes);
    j->rows = (png_bytep *)mem_alloc_or_die(sizeof(png_bytep) * ph);
    for (png_uint_32 y = 0; y < ph; y++)
        j->rows[y] = j->pixels + (size_t)y * pw * n;
    png_read_image(j->png, j->rows);
    png_read_end(j->png, j->end);
}

// A read that libpng gave up: refused with its reason, the job released; 0.
int read_failed(png_job *j)
{
    img_refused(j->name, j->error[0] ? j->error : "it does not read as a PNG");
    job_release(j);
    return 0;
}

// Hands the pixel buffer over and releases the rest of the job.
unsigned char *job_take_pixels(png_job *j)
{
    unsigned char *p = j->pixels;
    j->pixels = nullptr;
    job_release(j);
    return p;
}

} // namespace

int img_read_png(const char *name, mip_pyramid **pixels, int *w, int *h, int *channels,
                 char **options)
{
    png_job *j = read_begin(name);
    if (!j)
        return 0;
    if (setjmp(png_jmpbuf(j->png)))
        return read_failed(j);
    int iw, ih, c;
    read_image(j, 0, &iw, &ih, &c);
    char *text = nullptr;
    size_t len = 0;
    append_text(j, j->info, &text, &len);
    append_text(j, j->end, &text, &len);
    mip_pyramid *pyr = job_take_pixels(j);
    append_side_file(name, &text, &len);

    int max_alpha = text && strstr(text, "[mip_max_alpha]");
    int custom = text && strstr(text, "[mip_custom]");
    if (custom && ih % 3 == 0) {
        mip_pyramid *levels = custom_levels(pyr, iw, ih, c);
        free(pyr);
        pyr = levels;
        ih = 2 * ih / 3;
    } else {
        if (custom) {
            char line[1100];
            snprintf(line, sizeof line, "Warning: Invalid height for custom MIP map in '%.950s'",
                     name);
            util_console_print(line);
        }
        // an invalid custom picture still gets usable levels built from level 0
        img_mip_build(pyr, iw, ih, c, max_alpha ? IMG_MIP_MAX_ALPHA : 0);
    }
    *pixels = pyr;
    *w = iw;
    *h = ih;
    *channels = c;
    if (options)
        *options = text;
    else
        free(text);
    return 1;
}

int img_read_png_grey16(const char *name, uint16_t **samples, int *w, int *h)
{
    png_job *j = read_begin(name);
    if (!j)
        return 0;
    if (setjmp(png_jmpbuf(j->png)))
        return read_failed(j);
    int iw, ih, bytes;
    read_image(j, 1, &iw, &ih, &bytes);
    unsigned char *raw = job_take_pixels(j);
    uint16_t *out = (uint16_t *)raw;
    if (bytes == 1)
        for (size_t i = (size_t)iw * ih; i-- > 0;)
            out[i] = (uint16_t)(raw[i] * 257);
    *samples = out;
    *w = iw;
    *h = ih;
    return 1;
}

// The image a PNG writer hands to libpng: row y at rows[y].
struct png_image_rows {
    png_bytep *rows;
    int w, h, grey16; // grey16: 16-bit grey, else 8-bit RGB
};

// Writes the rows into s as grey 16-bit or RGB 8-bit PNG: 1 when libpng
// wrote the whole image and every write succeeded.
static int write_png_stream(stream *s, void *context)
{
    const png_image_rows *image = (const png_image_rows *)context;
    png_job *j = (png_job *)mem_alloc_or_die(sizeof *j);
    memset(j, 0, sizeof *j);
    j->s = s;
    j->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    j->info = j->png ? png_create_info_struct(j->png) : nullptr;
    if (j->info && !setjmp(png_jmpbuf(j->png))) {
        png_set_write_fn(j->png, j->s, write_fn, flush_fn);
        png_set_IHDR(j->png, j->info, image->w, image->h, image->grey16 ? 16 : 8,
                     image->grey16 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(j->png, j->info, image->rows);
        int transforms = PNG_TRANSFORM_IDENTITY;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (image->grey16)
            transforms = PNG_TRANSFORM_SWAP_ENDIAN;
#endif
        png_write_png(j->png, j->info, transforms, nullptr);
        j->done = 1;
    }
    int ok = j->done;
    png_destroy_write_struct(&j->png, &j->info);
    free(j);
    return ok;
}

// The rows of a 16-bit grey image, top first; null when the size is bad.
static png_bytep *grey16_rows(const uint16_t *samples, int w, int h)
{
    if (!img_size_ok(w, h))
        return nullptr;
    png_bytep *rows = (png_bytep *)mem_alloc_or_die(sizeof(png_bytep) * h);
    for (int y = 0; y < h; y++)
        rows[y] = (png_bytep)(samples + (size_t)y * w);
    return rows;
}

// Saves rows as a PNG under name (fs_save): 1 when written whole; otherwise
// 0, said by the saver, and an existing file of that name is left alone.
static int save_png(const char *name, png_bytep *rows, int w, int h, int grey16)
{
    png_image_rows image = {rows, w, h, grey16};
    return fs_save(name, write_png_stream, &image);
}

int img_write_png_grey16(const char *name, const uint16_t *samples, int w, int h)
{
    png_bytep *rows = grey16_rows(samples, w, h);
    int ok = rows && save_png(name, rows, w, h, 1);
    free(rows);
    return ok;
}

int img_write_png_grey16_stream(stream *s, const uint16_t *samples, int w, int h)
{
    png_bytep *rows = grey16_rows(samples, w, h);
    png_image_rows image = {rows, w, h, 1};
    int ok = rows && write_png_stream(s, &image);
    free(rows);
    return ok;
}

int img_write_png_rgb(const char *name, const unsigned char *pixels, int w, int h)
{
    if (!img_size_ok(w, h)) {
        char line[400];
        snprintf(line, sizeof line, "Can't write '%.200s': %dx%d is too large an image",
                 name[0] == '@' ? name + 1 : name, w, h);
        util_console_print(line);
        return 0;
    }
    png_bytep *rows = (png_bytep *)mem_alloc_or_die(sizeof(png_bytep) * h);
    for (int y = 0; y < h; y++)
        rows[y] = (png_bytep)(pixels + (size_t)(h - 1 - y) * w * 3);
    int ok = save_png(name, rows, w, h, 0);
    free(rows);
    return ok;
}
