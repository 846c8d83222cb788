// Image files: PNG with its text chunks and ".info" side file (parts: the
// image, the side file), and the PPM, PGM and "R6"/"R7" readers on the same
// bytes.
#include <stdlib.h>

#include "base/fs.h"
#include "base/image.h"
#include "base/stream.h"
#include "tests/fuzz/fuzz_support.h"

static const char *const names[] = {"fuzz.png", "fuzz.png.info"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_user_dir();
    fuzz_put_parts(fuzz_split(data, size), names, 2);
    mip_pyramid *pyr = nullptr;
    uint16_t *grey16 = nullptr;
    unsigned char *grey = nullptr;
    char *options = nullptr;
    int w, h, c;
    if (img_read_png("@fuzz.png", &pyr, &w, &h, &c, &options))
        free(pyr);
    free(options);
    if (img_read_png_grey16("@fuzz.png", &grey16, &w, &h))
        free(grey16);
    if (img_load_rgba("@fuzz.png", &pyr, &w, &h))
        free(pyr);
    stream *s = fs_open("@fuzz.png", "rb");
    if (s) {
        if (img_read_rgb_stream(s, &pyr, &w, &h))
            free(pyr);
        fs_close(s);
    }
    s = fs_open("@fuzz.png", "rb");
    if (s) {
        if (img_read_pgm(s, &grey, &w, &h))
            free(grey);
        fs_close(s);
    }
    fuzz_quiet();
    return 0;
}
