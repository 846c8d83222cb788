// PNG and PNM encoding of generated images into byte buffers.
#include "tools/databuilder/db_image.h"

#include <png.h>
#include <stdio.h>

static void db_png_write_cb(png_structp png, png_bytep data, png_size_t n) {
  db_buf_put((db_buf *)png_get_io_ptr(png), data, n);
}
static void db_png_flush_cb(png_structp) {}

// channels 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA; depth 8 or 16 (16: samples
// are big-endian pairs as PNG stores them).
static int db_png_encode(db_buf *out, const uint8_t *px, int w, int h, int channels, int depth) {
  static const int types[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGBA};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : 0);
    return 0;
  }
  png_set_write_fn(png, out, db_png_write_cb, db_png_flush_cb);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, depth, types[channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  size_t stride = (size_t)w * channels * (depth / 8);
  for (int y = 0; y < h; y++) png_write_row(png, (png_const_bytep)(px + stride * y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

int db_png_rgba(db_buf *out, const uint8_t *px, int w, int h) { return db_png_encode(out, px, w, h, 4, 8); }
int db_png_rgb(db_buf *out, const uint8_t *px, int w, int h) { return db_png_encode(out, px, w, h, 3, 8); }
int db_png_grey(db_buf *out, const uint8_t *px, int w, int h) { return db_png_encode(out, px, w, h, 1, 8); }

int db_png_grey16(db_buf *out, const uint16_t *v, int w, int h) {
  db_buf be = {};
  for (size_t i = 0; i < (size_t)w * h; i++) {
    db_buf_u8(&be, v[i] >> 8);
    db_buf_u8(&be, v[i] & 255);
  }
  int ok = db_png_encode(out, be.bytes, w, h, 1, 16);
  db_buf_free(&be);
  return ok;
}

int db_ppm(db_buf *out, const uint8_t *rgb, int w, int h) {
  db_buf_printf(out, "P6\n%d %d\n255\n", w, h);
  db_buf_put(out, rgb, (size_t)w * h * 3);
  return 1;
}

int db_pgm(db_buf *out, const uint8_t *grey, int w, int h) {
  db_buf_printf(out, "P5\n%d %d\n255\n", w, h);
  db_buf_put(out, grey, (size_t)w * h);
  return 1;
}
