// PNG and PNM encoding of generated images into byte buffers. RGB PNGs go
// through the game's own image writer, so its writer and reader check each
// other on real data; it takes a file name, so it writes into a private
// temporary folder that is read back.
#include "tools/databuilder/db_image.h"

#include "base/image.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*db_file_writer)(const char *path, const void *data, int w, int h);

static int db_write_rgb(const char *path, const void *data, int w, int h)
{
    return img_write_png_rgb(path, (const unsigned char *)data, w, h);
}

// Runs a file writer into a fresh temporary folder and appends the file's
// bytes to out. 1 on success.
static int db_through_file(db_buf *out, db_file_writer write, const void *data, int w, int h)
{
    char dir[] = "/tmp/trelvane-databuilder-XXXXXX";
    if (!mkdtemp(dir))
        return 0;
    char path[64];
    snprintf(path, sizeof path, "%s/image.png", dir);
    int ok = write(path, data, w, h);
    FILE *f = ok ? fopen(path, "rb") : 0;
    if (f) {
        char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            db_buf_put(out, block, n);
        ok = !ferror(f);
        fclose(f);
    } else {
        ok = 0;
    }
    unlink(path);
    rmdir(dir);
    return ok;
}

static void db_png_write_cb(png_structp png, png_bytep data, png_size_t n)
{
    db_buf_put((db_buf *)png_get_io_ptr(png), data, n);
}
static void db_png_flush_cb(png_structp) {}

// Own encoder for what the game has no writer for (alpha, 8-bit grey):
// channels 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA, 8 bits each.
static int db_png_encode(db_buf *out, const uint8_t *px, int w, int h, int channels, int depth)
{
    static const int types[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                 PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : 0);
        return 0;
    }
    png_set_write_fn(png, out, db_png_write_cb, db_png_flush_cb);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, depth, types[channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    size_t stride = (size_t)w * channels * (depth / 8);
    for (int y = 0; y < h; y++)
        png_write_row(png, (png_const_bytep)(px + stride * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

int db_png_rgba(db_buf *out, const uint8_t *px, int w, int h)
{
    return db_png_encode(out, px, w, h, 4, 8);
}
// The game's RGB writer takes rows bottom first (frame-buffer order).
int db_png_rgb(db_buf *out, const uint8_t *px, int w, int h)
{
    size_t stride = (size_t)w * 3;
    uint8_t *flipped = (uint8_t *)malloc(stride * h);
    if (!flipped)
        return 0;
    for (int y = 0; y < h; y++)
        memcpy(flipped + stride * (h - 1 - y), px + stride * y, stride);
    int ok = db_through_file(out, db_write_rgb, flipped, w, h);
    free(flipped);
    return ok;
}


int db_ppm(db_buf *out, const uint8_t *rgb, int w, int h)
{
    db_buf_printf(out, "P6\n%d %d\n255\n", w, h);
    db_buf_put(out, rgb, (size_t)w * h * 3);
    return 1;
}

int db_pgm(db_buf *out, const uint8_t *grey, int w, int h)
{
    db_buf_printf(out, "P5\n%d %d\n255\n", w, h);
    db_buf_put(out, grey, (size_t)w * h);
    return 1;
}
