// Screenshot numbering: new screenshots continue after the highest number
// among the data files.
#include "game/loop.h"

#include <stdio.h>
#include <string.h>

unsigned screenshot_first_number(const char *const *names) {
  unsigned best = 0;
  for (int i = 0; names && names[i]; i++) {
    unsigned n;
    // The scan counts the number whatever the extension is.
    if (strncmp(names[i], "screenshot", 10) == 0 && sscanf(names[i], "screenshot%u.ppm", &n) == 1 && n > best)
      best = n;
  }
  return best + 1;
}
