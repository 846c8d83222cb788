// Helpers shared by the track's own files (not for other modules).
#pragma once

#include "base/stream.h"

// Row readers of the object files; a missing file adds nothing.
void track_read_billboards(const char *path);
void track_read_statues(const char *path);
void track_read_flaggers(const char *path);

// The damage rule for numbers: a row of a track file holding a number that
// is not finite, or a position off the terrain, ends the reading of its file
// as a row that does not scan does (the rows before it stay), with a
// warning naming the file.
// 1 when all n numbers are finite.
int track_finite(const float *v, int n);
// 1 when (x, z) lies on the loaded terrain (0 to its world size both ways).
int track_on_terrain(float x, float z);
// Logs "Warning: FILE: WHAT; the rest of the file is not read"; always 0.
int track_refuse_row(const char *file, const char *what);
