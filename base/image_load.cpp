// Any RGBA image by name: PNG first, else the predictive format.
#include <stdlib.h>
#include <string.h>

#include "base/image.h"
#include "base/scan.h"
#include "base/stream.h"

// The predictive form of name; a file of neither form is refused (a format's
// own refusal, logged first, stays the one logged).
static int read_pred_rgba(const char *name, mip_pyramid **pixels, int *w, int *h)
{
    stream *s = fs_open(name, "rb");
    if (!s)
        return 0;
    char magic[16];
    int ok = fs_scanf(s, "%15s", magic) == 1 &&
             (strcmp(magic, "R6") == 0 || strcmp(magic, "R7") == 0) &&
             img_read_pred(magic, s, 4, pixels, w, h);
    fs_close(s);
    if (!ok)
        img_refused(name, "it is not a PNG or R6/R7 image");
    return ok;
}

int img_load_rgba(const char *name, mip_pyramid **pixels, int *w, int *h)
{
    mip_pyramid *pyr;
    int channels;
    if (img_read_png(name, &pyr, w, h, &channels, nullptr)) {
        if (channels == 3) {
            mip_pyramid *rgba = img_mip_widen_rgba(pyr, *w, *h);
            free(pyr);
            pyr = rgba;
        }
        *pixels = pyr;
        return 1;
    }
    return read_pred_rgba(name, pixels, w, h);
}
