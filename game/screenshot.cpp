// Numbered screenshots of the frame buffer.
#include "game/shell_run.h"

#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/fs.h"
#include "base/image.h"
#include "base/util.h"
#include "platform/wenk.h"

// Reads the frame buffer into memory, writes it as a numbered PNG and prints a console line.
void main_screenshot(void) {
  // Zero means no number has been chosen yet; the file list is consulted then, and later shots
  // just count up from shell.screenshot_next.
  if (shell.screenshot_next == 0)
    shell.screenshot_next = screenshot_first_number(fs_list());
  unsigned n = shell.screenshot_next++;
  int w = shell.frame_width, h = shell.frame_height;
  unsigned char *pixels = w > 0 && h > 0 ? (unsigned char *)malloc((size_t)w * h * 3) : 0;
  char name[64];
  if (pixels) {
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    snprintf(name, sizeof name, "@screenshot%03u.png", n);
    if (!img_write_png_rgb(name, pixels, w, h))
      wenk_log("Can't write \"%s\"\n", name);
    free(pixels);
  }
  snprintf(name, sizeof name, "Saved \"screenshot%03u.png\"", n);
  util_console_print(name);
}
