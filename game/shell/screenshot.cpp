// Numbered screenshots of the frame buffer.
#include "game/shell/screenshot.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/fs.h"
#include "base/image.h"
#include "base/util_console.h"
#include "game/shell/shell_run.h"
#include "platform/wenk.h"

unsigned screenshot_first_number(const char *const *names)
{
    unsigned best = 0;
    for (int i = 0; names && names[i]; i++) {
        unsigned n;
        // The scan counts the number whatever the extension is.
        if (strncmp(names[i], "screenshot", 10) == 0 &&
            sscanf(names[i], "screenshot%u.ppm", &n) == 1 && n > best)
            best = n;
    }
    return best + 1;
}

// Reads the frame buffer into "@screenshot%03u.png": 1 written; 0 not
// written, said by the saver with the reason; -1 no frame to read.
static int screenshot_write(unsigned n)
{
    int w = shell.frame_width, h = shell.frame_height;
    unsigned char *pixels = w > 0 && h > 0 ? (unsigned char *)malloc((size_t)w * h * 3) : 0;
    if (!pixels)
        return -1;
    char name[64];
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    snprintf(name, sizeof name, "@screenshot%03u.png", n);
    int ok = img_write_png_rgb(name, pixels, w, h);
    free(pixels);
    return ok;
}

// The number is used up either way, so a failed shot never hides behind the
// next one's name.
void main_screenshot(void)
{
    if (shell.screenshot_next == 0)
        shell.screenshot_next = screenshot_first_number(fs_list());
    unsigned n = shell.screenshot_next++;
    int written = screenshot_write(n);
    if (written == 0)
        return;
    char text[64];
    snprintf(text, sizeof text,
             written > 0 ? "Saved \"screenshot%03u.png\"" : "Can't save \"screenshot%03u.png\"", n);
    util_console_print(text);
}
