// Seeding the robots' lines: once a track's files are written, the track is
// loaded with the game's own loader, course-following riders ride a few laps
// on the physics, and every skill's lines file is written into the track
// folder, so robots ride a fresh checkout. The result depends only on the
// track, so two builds give the same bytes.
#pragma once

// Seeds the lines files of the track folder `track` (a folder name under
// out_dir) with laps laps of riders riders. Points the file layer at out_dir
// (and away from the user's own folder) for the duration. 1 when all the
// files were written, 0 (with a message on stderr) when not.
int db_seed_track_lines(const char *out_dir, const char *track, int laps, int riders);
