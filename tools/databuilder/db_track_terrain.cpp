// Track folder files that describe the course: "desc" and "map.png" (the
// HUD's map of the course).
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_image.h"

#include <math.h>
#include <stdlib.h>

int db_make_desc(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    db_buf_printf(out, "%s\n%s", c->def->long_name, c->def->blurb);
    return 1;
}

// The map: a 256 x 256 RGBA picture of the whole field, the course in light
// sand with a dark outline on a faint dark ground, so it reads over the view.
int db_make_map_png(db_buf *out, int track)
{
    const db_course *c = db_course_get(track);
    if (!c)
        return 0;
    enum { W = 256 };
    uint8_t *px = (uint8_t *)calloc((size_t)W * W, 4);
    if (!px)
        return 0;
    for (int y = 0; y < W; y++)
        for (int x = 0; x < W; x++) {
            int sx = x * (c->side - 1) / (W - 1), sz = y * (c->side - 1) / (W - 1);
            float on = 0, near = 0;
            for (int dz = -3; dz <= 3; dz++)
                for (int dx = -3; dx <= 3; dx++) {
                    int ax = sx + dx, az = sz + dz;
                    if (ax < 0 || az < 0 || ax >= c->side || az >= c->side)
                        continue;
                    float t = c->track[(size_t)az * c->side + ax];
                    if (t > near)
                        near = t;
                    if (abs(dx) <= 1 && abs(dz) <= 1 && t > on)
                        on = t;
                }
            uint8_t *p = px + ((size_t)y * W + x) * 4;
            if (on > 0.5f) {
                p[0] = 235, p[1] = 215, p[2] = 170, p[3] = 255;
            } else if (near > 0.5f) {
                p[0] = 30, p[1] = 25, p[2] = 20, p[3] = 200;
            } else {
                p[0] = 10, p[1] = 14, p[2] = 10, p[3] = 56;
            }
        }
    int ok = db_png_rgba(out, px, W, W);
    free(px);
    return ok;
}
