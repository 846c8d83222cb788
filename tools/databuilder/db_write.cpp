// Writing output files: parent folders first, then a temporary file that a
// rename puts in place, so a failed build never leaves a half-written file.
#include "tools/databuilder/db.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int db_make_parents(const char *path) {
  char buf[1024];
  size_t n = strlen(path);
  if (n >= sizeof buf) return 0;
  memcpy(buf, path, n + 1);
  for (size_t i = 1; i < n; i++) {
    if (buf[i] != '/') continue;
    buf[i] = 0;
    if (mkdir(buf, 0777) != 0 && errno != EEXIST) {
      fprintf(stderr, "databuilder: can't create folder '%s': %s\n", buf, strerror(errno));
      return 0;
    }
    buf[i] = '/';
  }
  return 1;
}

int db_write_file(const char *path, const void *bytes, size_t len) {
  char tmp[1100];
  if (snprintf(tmp, sizeof tmp, "%s.tmp", path) >= (int)sizeof tmp) return 0;
  if (!db_make_parents(path)) return 0;
  FILE *f = fopen(tmp, "wb");
  if (!f) {
    fprintf(stderr, "databuilder: can't write '%s': %s\n", tmp, strerror(errno));
    return 0;
  }
  int ok = fwrite(bytes, 1, len, f) == len;
  ok = (fclose(f) == 0) && ok;
  if (ok && rename(tmp, path) != 0) ok = 0;
  if (!ok) {
    fprintf(stderr, "databuilder: writing '%s' failed\n", path);
    remove(tmp);
  }
  return ok;
}
