// HUD pictures and the title: the rev counter dial "tach.png", the gear
// digits "shifter.png" (a 3 x 3 atlas, cell g for gear index g, first gear
// in cell 0), the pit board "pitboard.png" and the title picture
// "title.ppm".
#include "tools/databuilder/db_course.h"
#include "tools/databuilder/db_files.h"
#include "tools/databuilder/db_font.h"

#include <math.h>
#include <stdio.h>

static const float DB_PI_H = 3.14159265f;

static int db_png_and_free(db_canvas *c, db_buf *out)
{
    int ok = db_canvas_png_rgba(c, out);
    db_canvas_free(c);
    return ok;
}

// The dial turns its needle clockwise from straight down-left at 0 rpm
// (-135 degrees from up) to +135 degrees at 16000 rpm; marks every 1000 rpm,
// red from 12000.
int db_make_tach_png(db_buf *out, int)
{
    const int S = 256;
    const float c = S / 2.0f;
    db_canvas cv = db_canvas_make(S, S, db_rgba{0, 0, 0, 0});
    db_paint_circle(&cv, c, c, c - 2, db_rgba{0.75f, 0.75f, 0.78f, 1});
    db_paint_circle(&cv, c, c, c - 8, db_rgba{0.06f, 0.06f, 0.08f, 0.92f});
    for (int k = 0; k <= 16; k++) {
        float a = (k / 16.0f * 270 - 135) * DB_PI_H / 180, sx = sinf(a), sy = -cosf(a);
        db_rgba col = k >= 12 ? db_rgb(0.95f, 0.15f, 0.1f) : db_rgb(0.95f, 0.95f, 0.95f);
        float r0 = k % 2 ? c - 26 : c - 34;
        db_paint_line(&cv, c + sx * r0, c + sy * r0, c + sx * (c - 14), c + sy * (c - 14),
                      k % 2 ? 3 : 5, col);
        if (k % 2 == 0) {
            char num[4];
            snprintf(num, sizeof num, "%d", k);
            float r = c - 54, w = db_text_width(num, 3);
            db_text_draw(&cv, num, c + sx * r - w / 2 + 1.5f, c + sy * r - 10.5f, 3, 3, 1.2f, col);
        }
    }
    for (int k = 0; k < 40; k++) { // the red arc of the top range
        float a0 = ((12 + k * 0.1f) / 16 * 270 - 135) * DB_PI_H / 180;
        float a1 = ((12 + (k + 1) * 0.1f) / 16 * 270 - 135) * DB_PI_H / 180;
        db_paint_line(&cv, c + sinf(a0) * (c - 12), c - cosf(a0) * (c - 12),
                      c + sinf(a1) * (c - 12), c - cosf(a1) * (c - 12), 4,
                      db_rgb(0.8f, 0.1f, 0.05f));
    }
    db_text_draw(&cv, "x1000", c - db_text_width("x1000", 2.5f) / 2, c + 56, 2.5f, 2.5f, 1.1f,
                 db_rgba{0.7f, 0.7f, 0.7f, 1});
    db_paint_circle(&cv, c, c, 40, db_rgba{0.15f, 0.15f, 0.17f, 1});
    return db_png_and_free(&cv, out);
}

int db_make_shifter_png(db_buf *out, int)
{
    const int S = 256;
    db_canvas cv = db_canvas_make(S, S, db_rgba{1, 1, 1, 0});
    for (int g = 0; g < 9; g++) {
        char text[2] = {(char)('1' + g), 0};
        if (g > 5)
            continue; // cells past the sixth gear stay empty
        float cx = (g % 3 + 0.5f) * S / 3, cy = (g / 3 + 0.5f) * S / 3;
        float sx = 8, w = db_text_width(text, sx) - sx;
        db_text_draw(&cv, text, cx - w / 2, cy - 3.5f * sx, sx, sx, 1.3f,
                     db_rgba{1, 0.85f, 0.2f, 1});
    }
    return db_png_and_free(&cv, out);
}

// A white board on a pole; the game writes the number, laps and times on
// its right part in black.
int db_make_pitboard_png(db_buf *out, int)
{
    const int S = 256;
    db_canvas cv = db_canvas_make(S, S, db_rgba{0.9f, 0.9f, 0.9f, 0});
    db_paint_line(&cv, 20, 250, 95, 140, 10, db_rgb(0.35f, 0.35f, 0.38f));
    db_paint_rect(&cv, 84, 46, 252, 222, db_rgb(0.1f, 0.1f, 0.12f));
    db_paint_rect(&cv, 90, 52, 246, 216, db_rgb(0.96f, 0.96f, 0.93f));
    return db_png_and_free(&cv, out);
}

// The title: a rider in the air over a tabletop under a bright sky, and the
// game's name.
int db_make_title_ppm(db_buf *out, int)
{
    const int S = 512;
    db_canvas cv = db_canvas_make(S, S, db_rgb(0, 0, 0));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float t = y / (float)S;
            db_rgba sky = db_mix(db_rgb(0.2f, 0.4f, 0.8f), db_rgb(0.8f, 0.88f, 0.96f),
                                 t * 1.4f > 1 ? 1 : t * 1.4f);
            float cloud = db_fbm(x / 90.0f, y / 40.0f, 17, 4, 0);
            if (cloud > 0.55f && y < 300)
                sky = db_mix(sky, db_rgb(1, 1, 1), (cloud - 0.55f) * 2.5f);
            cv.px[y * S + x] = sky;
        }
    db_paint_circle(&cv, 410, 90, 30, db_rgba{1, 0.97f, 0.85f, 0.5f});
    db_paint_circle(&cv, 410, 90, 18, db_rgb(1, 1, 0.95f));
    // hills and the jump
    for (int x = 0; x < S; x++) {
        float h = 330 + 25 * sinf(x * 0.012f) + 12 * sinf(x * 0.031f + 1);
        db_paint_rect(&cv, (float)x, h, x + 1.0f, (float)S, db_rgb(0.28f, 0.45f, 0.2f));
    }
    float jump[10] = {0, 420, 150, 360, 300, 360, 360, 420, 0, 512};
    float ramp[] = {0, 512, 0, 430, 140, 372, 310, 372, 420, 440, 512, 440, 512, 512};
    db_paint_polygon(&cv, ramp, 7, db_rgb(0.5f, 0.36f, 0.22f));
    (void)jump;
    // the bike: two wheels, frame and rider, tipped nose up
    db_rgba black = db_rgb(0.06f, 0.06f, 0.07f), red = db_rgb(0.85f, 0.12f, 0.08f);
    float bx = 330, by = 240;
    db_paint_circle(&cv, bx - 48, by + 30, 26, black);
    db_paint_circle(&cv, bx - 48, by + 30, 14, db_rgb(0.6f, 0.6f, 0.62f));
    db_paint_circle(&cv, bx + 52, by - 2, 26, black);
    db_paint_circle(&cv, bx + 52, by - 2, 14, db_rgb(0.6f, 0.6f, 0.62f));
    float body[] = {bx - 40, by + 12, bx + 10, by - 4,  bx + 38, by - 30,
                    bx + 46, by - 18, bx + 20, by + 14, bx - 30, by + 30};
    db_paint_polygon(&cv, body, 6, red);
    db_paint_line(&cv, bx + 44, by - 26, bx + 52, by - 2, 5, db_rgb(0.8f, 0.8f, 0.82f)); // fork
    db_paint_line(&cv, bx - 10, by + 4, bx - 48, by + 30, 6, db_rgb(0.3f, 0.3f, 0.32f)); // swingarm
    db_paint_line(&cv, bx - 8, by - 8, bx + 2, by - 50, 14,
                  db_rgb(0.1f, 0.3f, 0.8f));                                // rider's back
    db_paint_circle(&cv, bx + 8, by - 62, 13, db_rgb(0.95f, 0.95f, 0.95f)); // helmet
    db_paint_line(&cv, bx + 2, by - 44, bx + 36, by - 36, 8, db_rgb(0.1f, 0.3f, 0.8f));   // arms
    db_paint_line(&cv, bx - 8, by - 6, bx + 10, by + 10, 10, db_rgb(0.15f, 0.15f, 0.2f)); // leg
    // the name, shadowed
    const char *name = "TRELVANE";
    float sx = 9, w = db_text_width(name, sx) - sx;
    db_text_draw(&cv, name, (S - w) / 2 + 4, 64 + 4, sx, sx, 1.3f, db_rgba{0, 0, 0, 0.5f});
    db_text_draw(&cv, name, (S - w) / 2, 64, sx, sx, 1.3f, db_rgb(1, 0.85f, 0.15f));
    int ok = db_canvas_ppm(&cv, out);
    db_canvas_free(&cv);
    return ok;
}
