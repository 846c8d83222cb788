// Helpers shared by the track's own files (not for other modules).
#pragma once

#include "base/stream.h"

// Writes folder + "/" + name through "<name>.tmp" with write (1 = all
// written), renaming it into place only when write and the close succeeded.
// 1 on success; 0 with "Can't open '<name>'" or a write error printed.
int track_save_file(const char *folder, const char *name, int (*write)(stream *s));

// Row readers of the object files; a missing file adds nothing.
void track_read_billboards(const char *path);
void track_read_statues(const char *path);
void track_read_flaggers(const char *path);
