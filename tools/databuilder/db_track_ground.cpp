// Track folder files laid on the ground: "tilemap", "shadingx2.ppm",
// "shadows.pgm" and "decals".
#include "tools/databuilder/db_canvas.h"
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_image.h"
#include "tools/databuilder/db_tiles.h"

#include <math.h>
#include <stdlib.h>

void db_course_sun(const db_course *c, float out[3]) {
  const float *s = c->def->sun;
  float l = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (int i = 0; i < 3; i++) out[i] = s[i] / l;
}

// A corner shows grass where the riding surface has faded out.
static int db_corner_grass(const db_course *c, int sx, int sz) {
  return c->track[(size_t)sz * c->side + sx] < 0.5f;
}

int db_make_tilemap(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  for (int tz = 0; tz < c->tiles; tz++)
    for (int tx = 0; tx < c->tiles; tx++) {
      int mask = db_corner_grass(c, 2 * tx, 2 * tz) << 3 | db_corner_grass(c, 2 * tx + 2, 2 * tz) << 2 |
                 db_corner_grass(c, 2 * tx, 2 * tz + 2) << 1 | db_corner_grass(c, 2 * tx + 2, 2 * tz + 2);
      int variant = (db_hash((uint32_t)tx, (uint32_t)tz, 5) >> 8) % 3 == 0;
      db_buf_u8(out, (unsigned)db_tile_for_mask(mask, variant));
    }
  return 1;
}

// In-memory shadow per sample (0 none .. 255 full), by marching from each
// sample toward the sun over the height field, then softened.
static uint8_t *db_course_shadows(const db_course *c) {
  int side = c->side;
  float cell = c->def->cell, sun[3];
  db_course_sun(c, sun);
  float hor = sqrtf(sun[0] * sun[0] + sun[2] * sun[2]);
  float *hard = (float *)calloc((size_t)side * side, sizeof(float));
  uint8_t *s = (uint8_t *)calloc((size_t)side * side, 1);
  if (!hard || !s) exit(1);
  float step = cell * 0.75f, rise = hor > 0 ? sun[1] / hor : 1e9f;
  for (int iz = 0; iz < side; iz++)
    for (int ix = 0; ix < side; ix++) {
      float x = ix * cell, z = iz * cell, h = c->heights[(size_t)iz * side + ix] + 0.2f;
      float dx = hor > 0 ? sun[0] / hor : 0, dz = hor > 0 ? sun[2] / hor : 0;
      for (float t = step; t < 600 && hor > 0; t += step) {
        float px = x + dx * t, pz = z + dz * t;
        if (px < 0 || pz < 0 || px > (side - 1) * cell || pz > (side - 1) * cell) break;
        float ray = h + t * rise;
        if (ray > c->max_height) break;
        if (db_course_height(c, px, pz) > ray) {
          hard[(size_t)iz * side + ix] = 1;
          break;
        }
      }
    }
  for (int iz = 0; iz < side; iz++)
    for (int ix = 0; ix < side; ix++) {
      float sum = 0;
      int n = 0;
      for (int dz = -1; dz <= 1; dz++)
        for (int dx = -1; dx <= 1; dx++) {
          int ax = ix + dx, az = iz + dz;
          if (ax < 0 || az < 0 || ax >= side || az >= side) continue;
          sum += hard[(size_t)az * side + ax], n++;
        }
      s[(size_t)iz * side + ix] = (uint8_t)(sum / n * 150 + 0.5f);  // shadows keep some sky light
    }
  free(hard);
  return s;
}

int db_make_shadows_pgm(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  uint8_t *s = db_course_shadows(c);
  size_t n = (size_t)c->side * c->side;
  for (size_t k = 0; k < n; k++) s[k] = (uint8_t)(255 - s[k]);  // the file keeps it inverted
  int ok = db_pgm(out, s, c->side, c->side);
  free(s);
  return ok;
}

static float db_height_clamped(const db_course *c, int x, int z) {
  x = x < 0 ? 0 : (x >= c->side ? c->side - 1 : x);
  z = z < 0 ? 0 : (z >= c->side ? c->side - 1 : z);
  return c->heights[(size_t)z * c->side + x];
}

// The terrain's own lighting of one sample: the normalised sum of the eight
// neighbour triangles' normals, lit by the sun and ambient, darkened by the
// shadow, stored at half intensity.
static void db_shade_sample(const db_course *c, int x, int z, const float sun[3], int shadow, float rgb[3]) {
  static const int nb[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  float cell = c->def->cell;
  float cx = x * cell, cy = db_height_clamped(c, x, z), cz = z * cell;
  float n[3] = {0, 0, 0};
  for (int k = 0; k < 8; k++) {
    const int *a = nb[k], *b = nb[(k + 1) % 8];
    float pa[3] = {(x + a[0]) * cell - cx, db_height_clamped(c, x + a[0], z + a[1]) - cy, (z + a[1]) * cell - cz};
    float pb[3] = {(x + b[0]) * cell - cx, db_height_clamped(c, x + b[0], z + b[1]) - cy, (z + b[1]) * cell - cz};
    // (P(k+1) - C) x (P(k) - C)
    float q[3] = {pb[1] * pa[2] - pb[2] * pa[1], pb[2] * pa[0] - pb[0] * pa[2], pb[0] * pa[1] - pb[1] * pa[0]};
    float l = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (l > 0)
      for (int i = 0; i < 3; i++) n[i] += q[i] / l;
  }
  float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  float d = l > 0 ? (n[0] * sun[0] + n[1] * sun[1] + n[2] * sun[2]) / l : 0;
  d = d < 0 ? 0 : (d > 1 ? 1 : d);
  d *= 1 - shadow / 255.0f;
  for (int i = 0; i < 3; i++) rgb[i] = DB_SUN_COLOR[i] * d + DB_AMBIENT[i];
}

// Shading with a little paint: the riding surface a shade darker and
// warmer where wheels have packed it, the rest with broad mottling.
int db_make_shading_ppm(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  int side = c->side;
  float sun[3];
  db_course_sun(c, sun);
  uint8_t *shadow = db_course_shadows(c);
  uint8_t *rgb = (uint8_t *)malloc((size_t)side * side * 3);
  if (!rgb) return 0;
  for (int z = 0; z < side; z++)
    for (int x = 0; x < side; x++) {
      size_t k = (size_t)z * side + x;
      float lit[3];
      db_shade_sample(c, x, z, sun, shadow[k], lit);
      float mottle = (db_fbm(x / 24.0f, z / 24.0f, 77, 3, 0) - 0.5f) * 0.12f;
      float packed = c->track[k] * 0.08f;
      for (int i = 0; i < 3; i++) {
        float v = lit[i] * (1 + mottle - packed * (i == 0 ? 0.5f : 1.0f)) * 0.5f * 255.0f;
        long b = lroundf(v);
        rgb[k * 3 + i] = (uint8_t)(b < 0 ? 0 : (b > 255 ? 255 : b));
      }
    }
  int ok = db_ppm(out, rgb, side, side);
  free(rgb);
  free(shadow);
  return ok;
}

// Decals: a painted finish line across the loop and tyre ruts laid along the
// course where riders brake and turn.
int db_make_decals(db_buf *out, int track) {
  const db_course *c = db_course_get(track);
  if (!c) return 0;
  const db_path *loop = &c->paths[DB_PATH_LOOP];
  const db_sample *f = db_path_at(loop, DB_FINISH_S);
  float across = atan2f(-f->tx, -f->tz);
  db_buf_printf(out, "[%f %f] %f %f %f %s\n", f->x, f->z, across, 1.5f, 2 * f->half_width / 1.5f,
                "@decal-finish.png");
  for (float s = 40; s < loop->length - 40; s += 55) {
    const db_sample *q = db_path_at(loop, s);
    uint32_t h = db_hash((uint32_t)s, (uint32_t)track, 9);
    float off = ((h & 255) / 255.0f - 0.5f) * q->half_width;
    float x = q->x - q->tz * off, z = q->z + q->tx * off;
    float along = atan2f(-q->tz, q->tx);
    db_buf_printf(out, "[%f %f] %f %f %f %s\n", x, z, along, 6.0f, 5.0f, "@decal-ruts.png");
  }
  return 1;
}
