// Track folder files that describe the ground: "desc", "terrain.hf" with its
// 16-bit "terrain.png", and "map.png" (the HUD's map of the course).
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_image.h"

#include <math.h>
#include <stdlib.h>

int db_make_desc(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  db_buf_printf(out, "%s\n%s", c->def->long_name, c->def->blurb);
  return 1;
}

// The header only; the samples come from "terrain.png", which keeps the
// height file a few bytes and lets image tools show the terrain.
int db_make_terrain_hf(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  db_buf_printf(out, "%d %f %f %f\n", c->def->levels, c->def->cell, c->min_height, c->max_height);
  return 1;
}

// Sample v of height h: (h - min) / (max - min) * 65535 rounded, so that the
// reader's min + (max - min) * v / 65535 comes back within 1/65535 of range.
int db_make_terrain_png(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  size_t n = (size_t)c->side * c->side;
  uint16_t *v = (uint16_t *)malloc(n * sizeof *v);
  if (!v) return 0;
  float scale = 1.0f / (c->max_height - c->min_height);
  for (size_t k = 0; k < n; k++) {
    float t = (c->heights[k] - c->min_height) * scale * 65535.0f + 0.5f;
    v[k] = (uint16_t)(t < 0 ? 0 : (t > 65535 ? 65535 : t));
  }
  int ok = db_png_grey16(out, v, c->side, c->side);
  free(v);
  return ok;
}

// The map: a 256 x 256 RGBA picture of the whole field, the course in light
// sand on a transparent ground, with a dark outline so it reads over the view.
int db_make_map_png(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  enum { W = 256 };
  uint8_t *px = (uint8_t *)calloc((size_t)W * W, 4);
  if (!px) return 0;
  for (int y = 0; y < W; y++)
    for (int x = 0; x < W; x++) {
      int sx = x * (c->side - 1) / (W - 1), sz = y * (c->side - 1) / (W - 1);
      float on = 0, near = 0;
      for (int dz = -3; dz <= 3; dz++)
        for (int dx = -3; dx <= 3; dx++) {
          int ax = sx + dx, az = sz + dz;
          if (ax < 0 || az < 0 || ax >= c->side || az >= c->side) continue;
          float t = c->track[(size_t)az * c->side + ax];
          if (t > near) near = t;
          if (abs(dx) <= 1 && abs(dz) <= 1 && t > on) on = t;
        }
      uint8_t *p = px + ((size_t)y * W + x) * 4;
      if (on > 0.5f) {
        p[0] = 235, p[1] = 215, p[2] = 170, p[3] = 255;
      } else if (near > 0.5f) {
        p[0] = 30, p[1] = 25, p[2] = 20, p[3] = 200;
      }
    }
  int ok = db_png_rgba(out, px, W, W);
  free(px);
  return ok;
}
