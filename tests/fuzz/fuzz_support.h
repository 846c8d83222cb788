// What every fuzz target shares: a per-user folder of its own where each
// input's files are written before the real reader opens them by "@" name,
// with the builder's data folder behind it, and the split of one input
// into several files.
//
// An input that carries several files separates them with FUZZ_SPLIT; the
// k-th part becomes the k-th name of the target's list (missing parts: no
// file). The seed maker (fuzz_seeds.cpp) joins the builder's files the same
// way, so the seeds are real data.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

inline const char FUZZ_SPLIT[] = "\n#~fuzz~#\n";

// Sets up the folders once (QZ_HOME from TRELVANE_FUZZ_DATA, else the built
// game data) and the log; the per-user folder, removed at exit.
const std::string &fuzz_user_dir(void);
// The input's parts, split at FUZZ_SPLIT.
std::vector<std::string> fuzz_split(const uint8_t *data, size_t size);
// Writes bytes to the per-user file name ("sub/file"), replacing it.
void fuzz_put(const std::string &name, const std::string &bytes);
// Writes the k-th part to names[k] and removes names past the parts.
void fuzz_put_parts(const std::vector<std::string> &parts, const char *const *names, int count);
// The files of a track folder "fz", in the order of the track target's parts.
extern const char *const fuzz_track_files[];
extern const int fuzz_track_file_count;
// Empties the console ring, so log lines do not pile up across inputs.
void fuzz_quiet(void);
