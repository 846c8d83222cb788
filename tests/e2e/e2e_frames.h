// What the player sees, for end-to-end tests: the game window's pixels read
// from the X server (every layer of the frame, menus included) and the
// frames `--record-video` wrote (the view and the HUD, before the menu).
#pragma once

#include <string>
#include <vector>

#include "e2e_run.h"

// RGB pixels, rows from the top.
struct e2e_image {
    int width, height;
    std::vector<unsigned char> rgb;
};

// The window's current picture; 1 when read.
int e2e_grab_window(unsigned long window, e2e_image *out);
// Frames in the run's standard output so far (complete ones only).
int e2e_video_frame_count(const e2e_run *r);
// Recorded frame index (0 first); 1 when it is there and whole.
int e2e_video_frame(const e2e_run *r, int index, e2e_image *out);

// Pixel (x, y) from the top-left corner; 3 bytes.
const unsigned char *e2e_pixel(const e2e_image *img, int x, int y);
// Mean of (r + g + b) / 3 over the rectangle [x0, x1) x [y0, y1), clipped.
double e2e_mean_brightness(const e2e_image *img, int x0, int y0, int x1, int y1);
// How many pixels of the rectangle, clipped, satisfy keep (r, g, b).
template <typename F>
int e2e_count_pixels(const e2e_image *img, int x0, int y0, int x1, int y1, F keep)
{
    int n = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < img->height; y++)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < img->width; x++) {
            const unsigned char *p = e2e_pixel(img, x, y);
            n += keep(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}
// Writes the picture as a PPM file (to look at when a test fails).
void e2e_save_ppm(const e2e_image *img, const std::string &path);
