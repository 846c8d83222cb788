// Temporary folders for tests. Each is made as "trelvane_<tag>_XXXXXX" under
// $TMPDIR (an absolute path) or /tmp and removed, with everything in it, when
// its owner ends: the running test (after its TearDown, and also when it
// failed or an assertion left SetUp early), else the test suite being set up,
// else the program. Fixtures therefore make folders and forget them. Only the
// process that made a folder removes it, so a forked child that exits never
// takes its parent's folders along.
//
// Scopes end through the kit's GoogleTest main (ts_main.cpp); programs
// without it (the fuzz targets) still lose every folder at exit.
#pragma once

#include <string>

// A new empty folder, removed when the running test ends. A folder that
// cannot be made ends the program with a message: a test must never fall
// back on a shared folder, nor write from the root for an empty path.
std::string ts_temp_dir(const char *tag);
// A new empty folder that lives until the program exits, for fixtures that
// share one folder across tests; fails as ts_temp_dir does.
std::string ts_temp_dir_kept(const char *tag);

// Removes path and everything below it without following links, opening
// closed folders first; 1 when nothing is left.
int ts_remove_tree(const char *path);

// Removes the folders owned by the scope that ends: the test (test_level 2),
// the test suite (1) or the program (0), the narrower ones with it.
// Called by the kit's main.
void ts_temp_end_scope(int test_level);
// The scope level a folder made now belongs to (2 in a test, 1 in a suite's
// set-up, 0 outside); the kit's main provides it, 0 without it.
extern int (*ts_temp_scope_level)(void);
