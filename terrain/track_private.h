// Helpers shared by the track's own files (not for other modules).
#pragma once

#include "base/stream.h"

// Row readers of the object files; a missing file adds nothing.
void track_read_billboards(const char *path);
void track_read_statues(const char *path);
void track_read_flaggers(const char *path);
