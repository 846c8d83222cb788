// Folders the file layer reads and writes in tests. The game reads its data
// folder from $QZ_HOME and keeps the player's files in the per-user folder
// $XDG_DATA_HOME + "/Trelvane/"; a test points both at folders of its own
// so that it never reads a stale build or writes into a real home. The
// built game data is what the data builder put in the build's "data".
//
// The kit links nothing of the game: after opening, the caller restarts the
// file layer (fs_shutdown) so that it looks at the new folders.
#pragma once

#include <string>

struct ts_folders {
    std::string home; // $XDG_DATA_HOME: a fresh temporary folder
    std::string user; // home + "/Trelvane": the per-user folder (not made)
    std::string data; // $QZ_HOME: the given folder, or home + "/data"
};

// The built game data folder (the build's "data", else the source tree's
// "build/data"), or "" when the data builder has not run there.
std::string ts_game_data(void);

// Sets $XDG_DATA_HOME to a fresh temporary folder, removed when the test
// ends, and $QZ_HOME to data, or with data null to a fresh empty folder
// "data" inside the home. 1 when made; 0, environment untouched, when the
// data folder could not be made.
int ts_folders_open(ts_folders *f, const char *tag, const char *data);
// ts_folders_open over the built game data; 0 when it is not built.
int ts_folders_open_game(ts_folders *f, const char *tag);
