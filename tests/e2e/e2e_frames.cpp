// Reading the game's pictures: the window through the X server and the
// frames of `--record-video` ("P6\n%d %d\n255\n" and the rows, top first).
#include "e2e_frames.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

// A window that went away (the program ended) fails the grab, not the test.
static int ignore_x_error(Display *, XErrorEvent *) { return 0; }

int e2e_grab_window(unsigned long window, e2e_image *out)
{
    Display *d = XOpenDisplay(0);
    if (!d)
        return 0;
    XSetErrorHandler(ignore_x_error);
    XWindowAttributes a;
    XImage *im = 0;
    if (XGetWindowAttributes(d, window, &a) && a.width > 0 && a.height > 0)
        im = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (im) {
        out->width = a.width;
        out->height = a.height;
        out->rgb.resize((size_t)a.width * a.height * 3);
        // Masks of a TrueColor visual: each channel's bits widened to 8.
        unsigned long masks[3] = {im->red_mask, im->green_mask, im->blue_mask};
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width; x++) {
                unsigned long p = XGetPixel(im, x, y);
                for (int c = 0; c < 3; c++) {
                    unsigned long m = masks[c];
                    int shift = 0;
                    while (m && !(m & 1))
                        m >>= 1, shift++;
                    unsigned long v = m ? ((p >> shift) & m) * 255 / m : 0;
                    out->rgb[((size_t)y * a.width + x) * 3 + c] = (unsigned char)v;
                }
            }
        XDestroyImage(im);
    }
    XCloseDisplay(d);
    return im != 0;
}

// Reads one header; its pixel bytes follow at the stream's position.
static int read_header(FILE *f, int *w, int *h)
{
    int max = 0;
    return fscanf(f, "P6 %d %d %d", w, h, &max) == 3 && max == 255 && fgetc(f) == '\n' && *w > 0 &&
           *h > 0;
}

// Walks the frames up to index; 1 with the file at that frame's pixels.
static int seek_frame(FILE *f, int index, int *w, int *h, int *count)
{
    *count = 0;
    for (;;) {
        if (!read_header(f, w, h))
            return 0;
        long bytes = (long)*w * *h * 3;
        long at = ftell(f);
        if (fseek(f, 0, SEEK_END) != 0 || ftell(f) - at < bytes)
            return 0;
        if (*count == index)
            return fseek(f, at, SEEK_SET) == 0;
        (*count)++;
        if (fseek(f, at + bytes, SEEK_SET) != 0)
            return 0;
    }
}

int e2e_video_frame_count(const e2e_run *r)
{
    FILE *f = fopen(r->out_path.c_str(), "rb");
    if (!f)
        return 0;
    int w, h, count;
    seek_frame(f, -1, &w, &h, &count);
    fclose(f);
    return count;
}

int e2e_video_frame(const e2e_run *r, int index, e2e_image *out)
{
    FILE *f = fopen(r->out_path.c_str(), "rb");
    if (!f)
        return 0;
    int w, h, count;
    int ok = seek_frame(f, index, &w, &h, &count);
    if (ok) {
        out->width = w;
        out->height = h;
        out->rgb.resize((size_t)w * h * 3);
        ok = fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
    }
    fclose(f);
    return ok;
}

const unsigned char *e2e_pixel(const e2e_image *img, int x, int y)
{
    return &img->rgb[((size_t)y * img->width + x) * 3];
}

double e2e_mean_brightness(const e2e_image *img, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    int n = e2e_count_pixels(img, x0, y0, x1, y1, [&](int r, int g, int b) {
        sum += (r + g + b) / 3.0;
        return true;
    });
    return n ? sum / n : 0;
}

void e2e_save_ppm(const e2e_image *img, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
    fwrite(img->rgb.data(), 1, img->rgb.size(), f);
    fclose(f);
}
